// Facet checks and the pattern facet's regular expressions (Xerces-C's, in XML Schema mode).
#include <quendel/facets.hpp>

#include "datatypes/lexical.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/regx/RangeToken.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>
#include <xercesc/util/regx/Token.hpp>

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quendel {

std::size_t countCharacters(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

void checkLength(std::string_view shown, std::size_t actual, std::size_t length) {
  if (actual != length) throw ValueError(shown, "of length " + std::to_string(length), "length");
}

void checkMinLength(std::string_view shown, std::size_t actual, std::size_t minLength) {
  if (actual < minLength) {
    throw ValueError(shown, "at least " + std::to_string(minLength) + " long", "minLength");
  }
}

void checkMaxLength(std::string_view shown, std::size_t actual, std::size_t maxLength) {
  if (actual > maxLength) {
    throw ValueError(shown, "at most " + std::to_string(maxLength) + " long", "maxLength");
  }
}

void checkTotalDigits(const Decimal& value, std::size_t totalDigits) {
  if (value.totalDigits() > totalDigits) {
    throw ValueError(format(value), "of at most " + std::to_string(totalDigits) + " digits",
                     "totalDigits");
  }
}

void checkFractionDigits(const Decimal& value, std::size_t fractionDigits) {
  if (value.fractionDigits() > fractionDigits) {
    throw ValueError(format(value),
                     "of at most " + std::to_string(fractionDigits) + " fraction digits",
                     "fractionDigits");
  }
}

void detail::throwBoundError(const std::string& value, const char* relation,
                             const std::string& bound, const char* facet) {
  throw ValueError(value, std::string(relation) + " " + bound, facet);
}

void detail::throwEnumerationError(const std::string& value, const std::string& allowed) {
  throw ValueError(value, "one of " + allowed, "enumeration");
}

namespace {

// The text of a parser exception, for a message.
std::string messageOf(const xercesc::XMLException& error) {
  const XMLCh* message = error.getMessage();
  return message == nullptr ? std::string() : platform::toNarrow(std::u16string(message));
}

std::u16string wideText(std::string_view text) {
  return platform::toUtf16(text.data(), text.size());
}

constexpr std::size_t kMaxPatternDepth = 256;

// A block of pattern memory starts with this header. While a pattern is being compiled on a
// thread, the blocks allocated there are linked into that compile's list, so that what a failed
// compile leaves behind can be freed: RegularExpression's constructor frees its half-built
// expression when an allocation fails, but not an operation whose entry in its operation vector
// could not be made (OpFactory). Outside a compile, prev and next are null.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
};

thread_local BlockHeader* compiling = nullptr;  // the list of this thread's compile, if any

// The memory of compiled patterns: the C++ heap, through a manager that is never destroyed, so
// that a Pattern may outlive the parser's own memory manager (a static one in a program that
// terminates the parser before exit) and still be destroyed safely.
// Exceptions thrown from a compile (a syntax error) carry their message out of it, so their
// memory is never linked into a compile's list.
class ExceptionMemory final : public xercesc::MemoryManager {
 public:
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
  void* allocate(XMLSize_t size) override { return ::operator new(size); }
  void deallocate(void* p) override { ::operator delete(p); }
};

class PatternMemory final : public xercesc::MemoryManager {
 public:
  xercesc::MemoryManager* getExceptionMemoryManager() override { return &exceptions_; }
  // std::bad_alloc rather than the parser manager's OutOfMemoryException: RegularExpression's
  // constructor frees its half-built expression on any exception but that one.
  void* allocate(XMLSize_t size) override {
    auto* header = static_cast<BlockHeader*>(::operator new(sizeof(BlockHeader) + size));
    if (compiling != nullptr) {
      header->prev = compiling;
      header->next = compiling->next;
      compiling->next->prev = header;
      compiling->next = header;
    } else {
      header->prev = header->next = nullptr;
    }
    return header + 1;
  }
  void deallocate(void* p) override {
    if (p == nullptr) return;
    BlockHeader* const header = static_cast<BlockHeader*>(p) - 1;
    if (header->prev != nullptr) {
      header->prev->next = header->next;
      header->next->prev = header->prev;
    }
    ::operator delete(header);
  }

 private:
  ExceptionMemory exceptions_;
};

xercesc::MemoryManager* patternMemory() {
  static PatternMemory* const memory = new PatternMemory;  // never destroyed, see above
  return memory;
}

// The blocks of one compile on this thread: kept by keep(), freed by the destructor otherwise.
class CompileScope {
 public:
  CompileScope() { compiling = &list_; }
  ~CompileScope() {
    compiling = nullptr;
    while (list_.next != &list_) {
      BlockHeader* const block = list_.next;
      list_.next = block->next;
      ::operator delete(block);
    }
  }
  CompileScope(const CompileScope&) = delete;
  CompileScope& operator=(const CompileScope&) = delete;

  // The compile succeeded: its blocks belong to the expression from now on.
  void keep() noexcept {
    for (BlockHeader* block = list_.next; block != &list_;) {
      BlockHeader* const next = block->next;
      block->prev = block->next = nullptr;
      block = next;
    }
    list_.prev = list_.next = &list_;
  }

 private:
  BlockHeader list_{&list_, &list_};
};

// A RegularExpression whose character classes have their lookup maps built before it is shared.
// Matching builds each class's map on its first use (RangeToken::createMap) without a lock, so
// two threads matching with one expression would race there (and one map would leak).
class PreparedExpression final : public xercesc::RegularExpression {
 public:
  using RegularExpression::RegularExpression;

  void buildClassMaps() {
    std::vector<xercesc::Token*> pending{fTokenTree};
    while (!pending.empty()) {
      xercesc::Token* const token = pending.back();
      pending.pop_back();
      if (token == nullptr) continue;
      const auto type = token->getTokenType();
      if (type == xercesc::Token::T_RANGE || type == xercesc::Token::T_NRANGE) {
        static_cast<xercesc::RangeToken*>(token)->createMap();
      }
      for (XMLSize_t i = 0; i < token->size(); ++i) pending.push_back(token->getChild(i));
    }
    if (fFirstChar != nullptr) fFirstChar->createMap();
  }
};

}  // namespace

Pattern::Pattern(std::string_view regex) : source_(regex) {
  // The expression's character classes come from tables the parser builds at initialisation.
  if (xercesc::XMLPlatformUtils::fgMemoryManager == nullptr) {
    throw std::logic_error("quendel: a Pattern needs the parser initialised");
  }
  xercesc::MemoryManager* const memory = patternMemory();
  if (!datatypes::isUtf8(regex) || regex.find('\0') != std::string_view::npos) {
    throw ValueError(regex, "an XML Schema regular expression", "not UTF-8 text");
  }
  // Xerces-C parses and compiles an expression recursively, a level of the stack per group:
  // deep nesting would overflow the stack. Brackets (groups, classes and class subtractions)
  // are counted without telling escaped or literal ones apart, which only ever counts more.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < regex.size(); ++i) {
    const char c = regex[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(' || c == '[') {
      if (++depth > kMaxPatternDepth) {
        throw ValueError(regex, "an XML Schema regular expression",
                         "nested deeper than " + std::to_string(kMaxPatternDepth) + " levels");
      }
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
  const std::u16string wide = wideText(regex);
  try {
    // "X": XML Schema's dialect, the match anchored at both ends.
    std::unique_ptr<PreparedExpression> compiled;
    {
      CompileScope scope;
      compiled.reset(new (memory) PreparedExpression(wide.c_str(), u"X", memory));
      scope.keep();
    }
    compiled->buildClassMaps();
    regex_ = std::shared_ptr<const xercesc::RegularExpression>(std::move(compiled));
  } catch (const xercesc::XMLException& error) {
    throw ValueError(regex, "an XML Schema regular expression", messageOf(error));
  } catch (const xercesc::OutOfMemoryException&) {
    throw std::bad_alloc();  // the expression's memory is the C++ heap's
  }
}

bool Pattern::matches(std::string_view text) const {
  const std::u16string wide = wideText(text);
  try {
    return regex_->matches(wide.c_str(), 0, wide.size(), patternMemory());
  } catch (const xercesc::XMLException& error) {
    throw ValueError(text, "matched by \"" + source_ + "\"", messageOf(error));
  } catch (const xercesc::OutOfMemoryException&) {
    throw std::bad_alloc();
  }
}

void Pattern::check(std::string_view text) const {
  if (!matches(text)) throw ValueError(text, "matched by \"" + source_ + "\"", "pattern");
}

}  // namespace quendel
