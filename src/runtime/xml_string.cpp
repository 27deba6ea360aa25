#include <quendel/xml_string.hpp>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <utility>

namespace quendel {
namespace {

using xercesc::XMLPlatformUtils;
using xercesc::XMLString;

// The manager is read at every call: it belongs to the current initialisation of the parser.
XMLCh* copyOf(const XMLCh* text) {
  return text == nullptr ? nullptr : XMLString::replicate(text, XMLPlatformUtils::fgMemoryManager);
}

// A handle without a string orders as the empty string, so it is compared as that string.
const XMLCh* orEmpty(const XMLCh* text) {
  static constexpr XMLCh kEmpty[] = {0};
  return text == nullptr ? kEmpty : text;
}

}  // namespace

XMLStr::XMLStr(const std::u16string& text) : text_(copyOf(text.c_str())) {}

XMLStr::XMLStr(const XMLCh* text) : text_(copyOf(text)) {}

XMLStr::XMLStr(const XMLStr& other) : text_(copyOf(other.text_)) {}

XMLStr::XMLStr(XMLStr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

XMLStr::~XMLStr() { release(); }

XMLStr& XMLStr::operator=(const XMLStr& other) {
  if (this != &other) *this = other.text_;
  return *this;
}

XMLStr& XMLStr::operator=(XMLStr&& other) noexcept {
  if (this != &other) {
    release();
    text_ = std::exchange(other.text_, nullptr);
  }
  return *this;
}

XMLStr& XMLStr::operator=(const XMLCh* text) {
  // Copy before releasing: `text` may point into the string this handle holds.
  XMLCh* copy = copyOf(text);
  release();
  text_ = copy;
  return *this;
}

bool XMLStr::operator==(const XMLStr& other) const { return XMLString::equals(text_, other.text_); }

bool XMLStr::operator!=(const XMLStr& other) const { return !(*this == other); }

bool XMLStr::operator<(const XMLStr& other) const {
  // Never a null argument: compareString then returns the other string's length cut to int,
  // which is negative from 2^31 code units on, so each handle would order before the other.
  return XMLString::compareString(orEmpty(text_), orEmpty(other.text_)) < 0;
}

XMLStr::operator std::u16string() const {
  return text_ == nullptr ? std::u16string() : std::u16string(text_);
}

XMLStr::operator XMLCh*() const { return text_; }

void XMLStr::release() noexcept {
  if (text_ != nullptr) {
    XMLString::release(&text_, XMLPlatformUtils::fgMemoryManager);
    text_ = nullptr;
  }
}

}  // namespace quendel
