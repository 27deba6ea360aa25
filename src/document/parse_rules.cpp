/*
 * Holds one parse to its limits and decides what each reported problem does to it. begin clears
 * the state of the previous document, after which the parser's callbacks feed in sizes,
 * declarations and errors. Refusals and errors of well-formedness throw at once, while validation
 * errors are stored with a pointer to their element. Their paths are worked out by resolveAll or
 * throwInvalid, so the nodes must stay alive until then.
 */
#include "document/parse_rules.hpp"

#include "document/node_path.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quendel::detail {

namespace {

std::string narrow(const XMLCh* text) {
  return text == nullptr ? std::string() : platform::toNarrow(std::u16string(text));
}

std::string positioned(const std::string& systemId, std::uint64_t line, std::uint64_t column,
                       const std::string& message) {
  if (line == 0) return systemId + ": " + message;
  return systemId + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

}  // namespace

void ParseRules::begin(const std::string& systemId, std::size_t bytes,
                       const std::size_t* growingSize) {
  // Only the addresses of the name and of the growing size are kept, so both must stay valid while
  // the parse can still use them.
  systemId_ = &systemId;
  bytes_ = bytes;
  growingSize_ = growingSize;
  made_ = 0;
  invalid_.clear();
  unlisted_ = 0;
  unplaced_ = 0;
}

// For a document of 1000 bytes and a maxAddedSize of 5000, the parse may make 7000 in total.
void ParseRules::refuseAdded(std::size_t bytes) const {
  refuse("entity references or attribute defaults add more than allowed: the document of " +
         std::to_string(bytes) + " bytes may make twice its size and the limit of " +
         std::to_string(options_.maxAddedSize) + " more");
}

// Called once either limit is known to be exceeded, so when the depth is within bounds the
// attribute count must be the cause.
void ParseRules::refuseStartTag(std::size_t depth, std::size_t attributeCount) const {
  if (depth > options_.maxDepth) {
    refuse("the elements nest deeper than the limit of " + std::to_string(options_.maxDepth));
  }
  refuse("the element has " + std::to_string(attributeCount) +
         " attributes, more than the limit of " + std::to_string(options_.maxAttributes));
}

void ParseRules::error(unsigned int code, const XMLCh* domain,
                       xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* text, XMLFileLoc line,
                       XMLFileLoc column, const xercesc::DOMNode* within) {
  // The expansion limit comes as a warning, after which the parser would go on without
  // expanding: a document silently shortened.
  const bool expansionLimit = code == xercesc::XMLErrs::EntityExpansionLimitExceeded &&
                              xercesc::XMLString::equals(domain, xercesc::XMLUni::fgXMLErrDomain);
  // Has to come before the test that drops warnings, or the limit would pass unnoticed.
  if (expansionLimit) {
    throw ParseError(ParseError::Kind::LimitExceeded, *systemId_, line, column,
                     "more than " + std::to_string(options_.maxEntityExpansions) +
                         " entity references expanded (" + narrow(text) + ")");
  }
  if (type == xercesc::XMLErrorReporter::ErrType_Warning) return;
  // Validation errors (of structure and of datatypes) are the errors that are not fatal.
  const bool validity = xercesc::XMLString::equals(domain, xercesc::XMLUni::fgValidityDomain) ||
                        (validating_ && type == xercesc::XMLErrorReporter::ErrType_Error);
  // Without validation, even an error that is not fatal ends the parse here, unless it comes from
  // the validity domain.
  if (!validity) {
    throw ParseError(ParseError::Kind::NotWellFormed, *systemId_, line, column, narrow(text));
  }
  // Past 100 entries errors are only counted, which bounds the memory a thoroughly invalid
  // document can take.
  if (invalid_.size() == kListedInvalidities) {
    ++unlisted_;
    return;
  }
  Invalidity entry;
  entry.line = line;
  entry.column = column;
  entry.within = within;
  entry.message = narrow(text);
  invalid_.push_back(std::move(entry));
}

// The scanner can report a start tag's errors before its node exists, so they were stored against
// the parent. With three errors stored and unplaced_ at 2, only the third moves to the new
// element; unplaced_ then becomes 3, and a later tag leaves it alone.
void ParseRules::placeUnplaced(const xercesc::DOMNode* element) {
  for (std::size_t i = unplaced_; i < invalid_.size(); ++i) invalid_[i].within = element;
  unplaced_ = invalid_.size();
}

void ParseRules::refuseResource(const xercesc::XMLResourceIdentifier& resource) const {
  refuse("the external resource \"" + narrow(resource.getSystemId()) +
         "\" is refused: nothing is read but the document");
}

void ParseRules::doctype(const XMLCh* systemId, bool hasExternalSubset) const {
  // Either sign of an external subset is enough: a system identifier that is not empty, or the
  // scanner's flag.
  if ((systemId != nullptr && systemId[0] != 0) || hasExternalSubset) {
    refuse("the document type names the external DTD \"" + narrow(systemId) +
           "\", which is refused: nothing is read but the document");
  }
}

void ParseRules::entity(const xercesc::DTDEntityDecl& entity) {
  if (!options_.allowEntityDeclarations) {
    refuse("the entity declaration \"" + narrow(entity.getName()) +
           "\" is refused (entity declarations are not allowed)");
  }
  // Tested even when declarations are allowed: that option admits internal entities only.
  if (entity.isExternal() || entity.isUnparsed()) {
    refuse("the external entity \"" + narrow(entity.getName()) + "\" (\"" +
           narrow(entity.getSystemId()) + "\") is refused: nothing is read but the document");
  }
  made(entity.getValueLen() + 1);  // the entity's value, kept as long as the parse
}

void ParseRules::end(const xercesc::XMLReader* reader) const {
  // Without a current reader there is nothing to check.
  if (reader != nullptr && reader->charsLeftInBuffer() != 0) {
    throw ParseError(ParseError::Kind::NotWellFormed, *systemId_, reader->getLineNumber(),
                     reader->getColumnNumber(),
                     "a NUL character after the document element (XML allows none)");
  }
}

void ParseRules::refuse(const std::string& message) const {
  // The position is wherever the scanner stands at the call, so a refusal has to be raised from
  // within the callback it concerns.
  const xercesc::Locator* locator = scanner_.getLocator();
  throw ParseError(ParseError::Kind::LimitExceeded, *systemId_, locator->getLineNumber(),
                   locator->getColumnNumber(), message);
}

void ParseRules::resolve(Invalidity& entry) {
  // A path already taken is kept, so a second call never touches `within`, whose tree may be gone
  // by then.
  if (entry.resolved) return;
  entry.path = entry.within != nullptr ? pathOf(entry.within) : "/";
  entry.resolved = true;
}

void ParseRules::resolveAll() {
  for (Invalidity& entry : invalid_) resolve(entry);
}

// At least one error must be stored, since front() is read below; callers check invalid() first.
void ParseRules::throwInvalid() {
  resolveAll();
  std::string message;
  for (const Invalidity& entry : invalid_) {
    const std::string text = entry.path + ": " + entry.message;
    // The first error goes in without its position, because the ParseError constructor puts that
    // before the whole message. Each later one starts a new line with its own.
    message +=
        message.empty() ? text : "\n" + positioned(*systemId_, entry.line, entry.column, text);
  }
  // With 105 errors, 100 are listed and this adds "…and 5 more".
  if (unlisted_ != 0) message += "\n\u2026and " + std::to_string(unlisted_) + " more";
  throw ParseError(ParseError::Kind::Invalid, *systemId_, invalid_.front().line,
                   invalid_.front().column, message);
}

}  // namespace quendel::detail
