#include <quendel/document.hpp>

#include "document/file_replacement.hpp"
#include "document/node_path.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMEntity.hpp>
#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMLSSerializerFilter.hpp>
#include <xercesc/dom/DOMLocator.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNotation.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/XMLNotationDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace quendel {

namespace {

using xercesc::DOMNode;

// Whether `text` holds a character that XML 1.0 cannot carry; sets `offset` to the first.
// Sets `whitespace` to whether the text is of spaces, tabs and line ends alone.
bool findUnwritable(const XMLCh* text, std::size_t& offset, bool& whitespace) {
  whitespace = true;
  if (text == nullptr) return false;
  for (std::size_t i = 0; text[i] != 0; ++i) {
    const XMLCh c = text[i];
    if (c != 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) whitespace = false;
    if (c < 0x20) {
      if (c != 0x09 && c != 0x0A && c != 0x0D) return offset = i, true;
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      if (text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return offset = i, true;
      ++i;
    } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
      return offset = i, true;
    }
  }
  return false;
}

std::string hexUnit(XMLCh c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Returns whether `text` is whitespace alone.
bool checkText(const DOMNode* node, const XMLCh* text, const char* part) {
  std::size_t offset = 0;
  bool whitespace = true;
  if (findUnwritable(text, offset, whitespace)) {
    const XMLCh c = text[offset];
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    throw SerialiseError(detail::pathOf(node),
                         std::string(part) + " holds " + (surrogate ? "the lone surrogate " : "") +
                             hexUnit(c) + " at position " + std::to_string(offset) +
                             ", which XML 1.0 cannot carry");
  }
  return whitespace;
}

// --- The document type ------------------------------------------------------------------------
//
// The DOM keeps a document type's internal subset only as the text the parser made of its
// declarations, and that text is not escaped: a quote inside a literal ends it early, so that
// `<!NOTATION n SYSTEM '"><!ENTITY y SYSTEM "file:///...">'>` comes out as a notation and an
// external entity. (The toolkit's parser writes entity declarations again, escaped and with a
// parameter entity's '%', and attribute defaults escaped, but a DOM may come from elsewhere.) The
// subset is therefore written only when it reads back as the declarations the DOM still holds: it
// is parsed again on its own, and its notations, its general entities and the defaulted attributes
// of every element of the document must be those of the DOM. An external entity is never written.

std::string narrowText(const XMLCh* text) {
  return text != nullptr ? platform::toNarrow(std::u16string(text)) : std::string();
}

std::u16string wide(const XMLCh* text) { return text != nullptr ? text : u""; }

// What a declaration of the subset says, as far as the DOM can confirm it.
struct External {
  std::u16string publicId;
  std::u16string systemId;
  std::u16string notation;
  bool operator==(const External& other) const {
    return publicId == other.publicId && systemId == other.systemId && notation == other.notation;
  }
};

// A subset that cannot be written as it stands.
struct Unfaithful {
  std::string message;
};

// Parses `<!DOCTYPE name [subset]><name/>` and records the declarations. Nothing is read but
// these bytes; every error ends the parse.
class SubsetReader final : public xercesc::XercesDOMParser {
 public:
  SubsetReader() {
    getScanner()->setErrorReporter(this);
    getScanner()->setEntityHandler(this);
    security_.setEntityExpansionLimit(ParseOptions().maxEntityExpansions);
    setSecurityManager(&security_);
    setDoNamespaces(false);
    setValidationScheme(Val_Never);
    setLoadExternalDTD(false);
    setDisableDefaultEntityResolution(true);
    setCreateEntityReferenceNodes(false);
  }

  void error(const unsigned int, const XMLCh* const, const xercesc::XMLErrorReporter::ErrTypes type,
             const XMLCh* const text, const XMLCh* const, const XMLCh* const, const XMLFileLoc,
             const XMLFileLoc) override {
    if (type == xercesc::XMLErrorReporter::ErrType_Warning) return;
    throw Unfaithful{"the document type's internal subset would not read back as written (" +
                     narrowText(text) + ")"};
  }
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    throw Unfaithful{"the document type's internal subset refers to the external resource \"" +
                     narrowText(resource->getSystemId()) + "\", which is not written"};
  }

  void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isParameterEntity,
                  const bool isIgnored) override {
    if (entity.isExternal() || entity.isUnparsed()) {
      throw Unfaithful{"the document type declares the external entity \"" +
                       narrowText(entity.getName()) + "\" (\"" + narrowText(entity.getSystemId()) +
                       "\"), which is not written"};
    }
    // The DOM keeps no parameter entity: the subset's text is all there is of one, and what it
    // declares when used shows in the declarations compared.
    if (isParameterEntity) return;
    if (!isIgnored) entities.emplace(wide(entity.getName()), External{});
    xercesc::XercesDOMParser::entityDecl(entity, isParameterEntity, isIgnored);
  }

  void notationDecl(const xercesc::XMLNotationDecl& notation, const bool isIgnored) override {
    if (!isIgnored) {
      notations.emplace(wide(notation.getName()),
                        External{wide(notation.getPublicId()), wide(notation.getSystemId()), {}});
    }
    xercesc::XercesDOMParser::notationDecl(notation, isIgnored);
  }

  void attDef(const xercesc::DTDElementDecl& element, const xercesc::DTDAttDef& attribute,
              const bool ignoring) override {
    const xercesc::XMLAttDef::DefAttTypes type = attribute.getDefaultType();
    if (!ignoring && (type == xercesc::XMLAttDef::Default || type == xercesc::XMLAttDef::Fixed)) {
      defaults[wide(element.getFullName())].emplace(wide(attribute.getFullName()),
                                                    wide(attribute.getValue()));
    }
    xercesc::XercesDOMParser::attDef(element, attribute, ignoring);
  }

  std::map<std::u16string, External> entities;
  std::map<std::u16string, External> notations;
  // Element name -> attribute name -> default value.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> defaults;

 private:
  xercesc::SecurityManager security_;
};

std::map<std::u16string, External> declarationsOf(const xercesc::DOMNamedNodeMap* nodes,
                                                  bool entities) {
  std::map<std::u16string, External> out;
  for (XMLSize_t i = 0; nodes != nullptr && i < nodes->getLength(); ++i) {
    const DOMNode* node = nodes->item(i);
    if (entities) {
      const auto* entity = static_cast<const xercesc::DOMEntity*>(node);
      out.emplace(wide(node->getNodeName()),
                  External{wide(entity->getPublicId()), wide(entity->getSystemId()),
                           wide(entity->getNotationName())});
    } else {
      const auto* notation = static_cast<const xercesc::DOMNotation*>(node);
      out.emplace(wide(node->getNodeName()),
                  External{wide(notation->getPublicId()), wide(notation->getSystemId()), {}});
    }
  }
  return out;
}

// Whether the attributes that `element` has by default are those `declared` gives it.
bool sameDefaults(const DOMNode* element,
                  const std::map<std::u16string, std::u16string>* declared) {
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
    const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
    if (attribute->getSpecified()) continue;
    if (declared == nullptr) return false;
    const auto found = declared->find(wide(attribute->getName()));
    if (found == declared->end() || found->second != wide(attribute->getValue())) return false;
  }
  if (declared == nullptr) return true;
  for (const auto& [name, value] : *declared) {
    const xercesc::DOMNode* attribute =
        attributes != nullptr ? attributes->getNamedItem(name.c_str()) : nullptr;
    if (attribute == nullptr) return false;
  }
  return true;
}

std::string withoutAddedCommentSpaces(const std::string& subset);

void checkDocumentType(const xercesc::DOMDocumentType* type) {
  checkText(type, type->getName(), "the document type's name");
  checkText(type, type->getPublicId(), "the document type's public id");
  checkText(type, type->getSystemId(), "the document type's system id");
  checkText(type, type->getInternalSubset(), "the document type's internal subset");
  // Written between double quotes, which nothing can escape.
  const std::u16string publicId = wide(type->getPublicId());
  const std::u16string systemId = wide(type->getSystemId());
  if (publicId.find(u'"') != std::u16string::npos || systemId.find(u'"') != std::u16string::npos) {
    throw SerialiseError(detail::pathOf(type),
                         "the document type's public or system id holds a '\"', which it cannot "
                         "be written with");
  }
  const XMLCh* subset = type->getInternalSubset();
  if (subset == nullptr || subset[0] == 0) return;
  try {
    SubsetReader reader;
    const std::string name = narrowText(type->getName());
    const std::string bytes = "<!DOCTYPE " + name + " [" + narrowText(subset) + "]><" + name + "/>";
    const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(bytes.data()),
                                           bytes.size(), u"internal subset");
    reader.parse(input);
    if (reader.notations != declarationsOf(type->getNotations(), false)) {
      throw Unfaithful{
          "the document type's internal subset would not read back as written (its "
          "notations differ)"};
    }
    std::map<std::u16string, External> entities = declarationsOf(type->getEntities(), true);
    for (auto& [entityName, entity] : entities) {
      if (!entity.systemId.empty() || !entity.publicId.empty() || !entity.notation.empty()) {
        throw Unfaithful{"the document type declares the external entity \"" +
                         platform::toNarrow(entityName) + "\" (\"" +
                         platform::toNarrow(entity.systemId) + "\"), which is not written"};
      }
    }
    if (reader.entities != entities) {
      throw Unfaithful{
          "the document type's internal subset would not read back as written (its "
          "entities differ)"};
    }
    // Defaults that differ show on the elements that have them.
    const DOMNode* root = type->getOwnerDocument();
    for (const DOMNode* node = root != nullptr ? root->getFirstChild() : nullptr;
         node != nullptr;) {
      if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
        const auto found = reader.defaults.find(wide(node->getNodeName()));
        if (!sameDefaults(node, found != reader.defaults.end() ? &found->second : nullptr)) {
          throw Unfaithful{
              "the document type's internal subset would not read back as written "
              "(the attributes it gives " +
              detail::pathOf(node) + " by default differ)"};
        }
      }
      if (node->getFirstChild() != nullptr) {
        node = node->getFirstChild();
        continue;
      }
      while (node != root && node->getNextSibling() == nullptr) node = node->getParentNode();
      node = node == root ? nullptr : node->getNextSibling();
    }
    // A DOM holds an entity's value after its character references were replaced. Xerces-C's own
    // parser writes it so: "&#38;#60;b/>" (text) comes out as "&#60;b/>" and reads back as
    // markup, a carriage return from "&#13;" reads back as a line feed. This library's parser
    // writes each entity declaration again with its value escaped. Read again by that parser,
    // the subset must give the text it was read from (but for the space the parser adds around
    // each comment again), which holds for a subset of either parser only when its values read
    // back as they are.
    ParseOptions again;
    again.allowEntityDeclarations = true;
    DocumentPtr reread;
    try {
      reread = parseDocument(bytes, "internal subset", again);
    } catch (const ParseError& error) {
      throw Unfaithful{"the document type's internal subset would not read back as written (" +
                       std::string(error.what()) + ")"};
    }
    const xercesc::DOMDocumentType* rereadType = reread->getDoctype();
    if (rereadType == nullptr || withoutAddedCommentSpaces(narrowText(
                                     rereadType->getInternalSubset())) != narrowText(subset)) {
      throw Unfaithful{
          "the document type's internal subset would not read back as written (its "
          "declarations read back as other text)"};
    }
  } catch (const Unfaithful& failure) {
    throw SerialiseError(detail::pathOf(type), failure.message);
  }
}

// The serialiser recurses once per level (about 150 bytes of stack each); deeper trees are
// refused before it starts, so that a thread with a 1 MiB stack still has room to spare.
constexpr std::size_t maxSerialisedDepth = 4096;

// `subset` (an internal subset as the parser wrote it) with the space that the parser adds on
// either side of each comment taken off again. Literals (always in double quotes there) and
// processing instructions are passed over whole.
std::string withoutAddedCommentSpaces(const std::string& subset) {
  std::string out;
  out.reserve(subset.size());
  for (std::size_t i = 0; i < subset.size();) {
    const auto skipTo = [&](std::size_t from, const char* end) {
      const std::size_t found = subset.find(end, from);
      return found == std::string::npos ? subset.size() : found + std::strlen(end);
    };
    std::size_t next = i + 1;
    if (subset[i] == '"') {
      next = skipTo(i + 1, "\"");
    } else if (subset.compare(i, 2, "<?") == 0) {
      next = skipTo(i + 2, "?>");
    } else if (subset.compare(i, 4, "<!--") == 0) {
      next = skipTo(i + 4, "-->");
      const std::size_t close = subset.find("-->", i + 4);
      if (close != std::string::npos && close >= i + 6 && subset[i + 4] == ' ' &&
          subset[close - 1] == ' ') {
        out += "<!--";
        out.append(subset, i + 5, close - 1 - (i + 5));
        out += "-->";
        i = next;
        continue;
      }
    }
    out.append(subset, i, next - i);
    i = next;
  }
  return out;
}

// --- Pretty printing -----------------------------------------------------------------------------
//
// Xerces-C's pretty printer puts a line break and indentation before every child element, and
// before the end tag, in content that holds text too: `<p>a <b>b</b> c</p>` would read back with
// more text, and grow again at every cycle. Inside an element that holds text and other nodes
// (mixed content) nothing is added: a filter, which the serialiser consults before each node,
// turns pretty printing off for the nodes inside such an element and on again outside.

// Turns pretty printing off for the nodes inside mixed content and on again outside. Xerces-C
// writes the end tags that follow the last node of such content before the filter is asked again,
// so those of elements outside it come glued together; the filter puts their line breaks back
// when it sees the next node outside (or the write ends). It edits the bytes already written: the
// serialiser hands them to the target as it goes.
//
// It also puts right the comments of a document type's internal subset: the parser writes each as
// "<!-- " + text + " -->", one space more on either side at every cycle. The serialiser does not
// show the document type to a filter, so the filter mends its text when it sees the next node
// (the document element always follows it).
class LayoutFilter final : public xercesc::DOMLSSerializerFilter {
 public:
  // `pretty`: whether the serialiser pretty-prints; `subset`: the internal subset as the
  // serialiser writes it, and `mended` as it is to be written (both empty: nothing to mend).
  LayoutFilter(xercesc::DOMConfiguration* config, bool pretty, std::vector<const DOMNode*> mixed,
               const DOMNode* root, std::string& out, std::string subset, std::string mended)
      : config_(config),
        pretty_(pretty),
        mixed_(std::move(mixed)),
        root_(root),
        out_(out),
        subset_("[" + std::move(subset) + "]>"),
        mended_("[" + std::move(mended) + "]>"),
        subsetMended_(subset_ == mended_) {
    std::sort(mixed_.begin(), mixed_.end());
  }
  FilterAction acceptNode(const DOMNode* node) const override {
    try {
      return layOut(node);
    } catch (...) {
      // Kept for the caller, as the target keeps its own, whatever the serialiser does with it.
      failure_ = std::current_exception();
      throw;
    }
  }
  ShowType getWhatToShow() const override {
    return xercesc::DOMNodeFilter::SHOW_ELEMENT | xercesc::DOMNodeFilter::SHOW_TEXT |
           xercesc::DOMNodeFilter::SHOW_CDATA_SECTION | xercesc::DOMNodeFilter::SHOW_COMMENT |
           xercesc::DOMNodeFilter::SHOW_PROCESSING_INSTRUCTION |
           xercesc::DOMNodeFilter::SHOW_ENTITY_REFERENCE;
  }
  // After the write: the end tags that closed it.
  void finish() const {
    if (pretty_ && last_ != nullptr && lastInside_) breakEndTags(nullptr);
  }

  // The first exception that left acceptNode, if any.
  mutable std::exception_ptr failure_;

 private:
  FilterAction layOut(const DOMNode* node) const {
    if (!subsetMended_) mendSubset();
    if (!pretty_) return FILTER_ACCEPT;
    const bool inside = insideAt(node);
    if (last_ != nullptr && lastInside_ && !inside) breakEndTags(node->getParentNode());
    // Looking the parameter up by name costs more than the rest: set only on a change.
    if (last_ == nullptr || inside != lastInside_) {
      config_->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, !inside);
    }
    last_ = node;
    lastInside_ = inside;
    return FILTER_ACCEPT;
  }
  // Replaces the internal subset just written, when it is: then the bytes end with it and at
  // most the line break after it.
  void mendSubset() const {
    const std::size_t at = out_.rfind(subset_);
    if (at == std::string::npos ||
        out_.find_first_not_of(" \n", at + subset_.size()) != std::string::npos) {
      return;
    }
    out_.replace(at, subset_.size(), mended_);
    subsetMended_ = true;
  }

  bool isMixed(const DOMNode* node) const {
    return std::binary_search(mixed_.begin(), mixed_.end(), node);
  }
  // isInside(node), from the levels open above it: the serialiser goes through the nodes in
  // document order, so that a node is the first child of the last node seen (a level opens), or
  // the next sibling of the last node seen at an open level (those below it are closed). Walking
  // up from every node would cost more than the serialiser's own work: getParentNode casts.
  bool insideAt(const DOMNode* node) const {
    if (last_ != nullptr && last_->getFirstChild() == node) {
      levels_.push_back({node, lastInside_ || isMixed(last_)});
    } else {
      while (!levels_.empty() && levels_.back().current->getNextSibling() != node) {
        levels_.pop_back();
      }
      if (levels_.empty()) {
        levels_.push_back({node, isInside(node)});
      } else {
        levels_.back().current = node;
      }
    }
    return levels_.back().inside;
  }
  bool isInside(const DOMNode* node) const {
    for (const DOMNode* at = node->getParentNode(); at != nullptr; at = at->getParentNode()) {
      if (isMixed(at)) return true;
      if (at == root_) break;
    }
    return false;
  }
  // The indentation level that Xerces-C gives `element`: its element ancestors from `root_` down.
  std::size_t levelOf(const DOMNode* element) const {
    std::size_t level = 0;
    for (const DOMNode* at = element; at != root_; at = at->getParentNode()) {
      const DOMNode* parent = at->getParentNode();
      if (parent == nullptr || parent->getNodeType() != DOMNode::ELEMENT_NODE) break;
      ++level;
    }
    return level;
  }
  // The end tags from the parent of the last node seen up to (not including) `stop` were written
  // together; each of an element outside mixed content gets its line and indentation.
  void breakEndTags(const DOMNode* stop) const {
    std::vector<const DOMNode*> closed;
    for (const DOMNode* at = last_->getParentNode();
         at != nullptr && at != stop && at->getNodeType() == DOMNode::ELEMENT_NODE;
         at = at->getParentNode()) {
      closed.push_back(at);
      if (at == root_) break;
    }
    // The outermost is outside mixed content (the next node is, beside it): when it holds mixed
    // content itself, so do the others, and no end tag gets a line of its own.
    if (closed.empty() || isMixed(closed.back())) return;
    std::string written;
    for (const DOMNode* element : closed)
      written += "</" + narrowText(element->getNodeName()) + ">";
    if (out_.size() < written.size() ||
        out_.compare(out_.size() - written.size(), written.size(), written) != 0) {
      return;  // not as expected: left as the serialiser wrote it
    }
    std::string tail;
    for (const DOMNode* element : closed) {
      if (!isMixed(element) && !isInside(element)) {
        tail += '\n';
        tail.append(2 * levelOf(element), ' ');
      }
      tail += "</" + narrowText(element->getNodeName()) + ">";
    }
    out_.replace(out_.size() - written.size(), written.size(), tail);
  }

  xercesc::DOMConfiguration* config_;
  bool pretty_;
  std::vector<const DOMNode*> mixed_;
  const DOMNode* root_;
  std::string& out_;
  std::string subset_;
  std::string mended_;
  mutable bool subsetMended_;
  struct Level {
    const DOMNode* current;  // the node of the level seen last
    bool inside;             // whether the nodes of the level are inside mixed content
  };
  mutable std::vector<Level> levels_;
  mutable const DOMNode* last_ = nullptr;
  mutable bool lastInside_ = false;
};

// --- Namespace bindings --------------------------------------------------------------------------
//
// Xerces-C's serialiser declares the namespace of each element and attribute that the namespace
// declarations it has written so far do not bind, but it does not see declarations made with DOM
// Level 1 calls (setAttribute("xmlns:p", ...)), and on one element it neither notices that two
// names need one prefix for two namespaces nor that a declaration contradicts the element's own
// prefix: it writes a second xmlns:p (which does not parse), drops or rewrites the program's
// declaration, or leaves a Level 1 prefix unbound. The walk below follows the bindings a reader
// of the output would see and refuses what cannot be written so that it reads back with the same
// names in the same namespaces.

struct Binding {
  std::u16string_view prefix;  // "" for the default namespace
  std::u16string_view uri;     // "" undeclares the default namespace
  bool visible;                // whether Xerces-C's serialiser knows it (not a Level 1 attribute)
  bool implicit;               // declared by the serialiser, not by an attribute of the DOM
  // A namespace string found equal to `uri`: names in one namespace share the document's pooled
  // string, so that the next one is matched by its address.
  const XMLCh* seen = nullptr;
};

std::u16string_view view(const XMLCh* text) {
  return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

std::string quoted(std::u16string_view text) {
  return "\"" + platform::toNarrow(std::u16string(text)) + "\"";
}

class NamespaceScope {
 public:
  // Called on going down to the children of the node just checked, at `depth`: they see its
  // bindings.
  void descend(std::size_t depth) {
    if (marks_.size() <= depth) marks_.resize(depth + 1);
    marks_[depth] = bindings_.size();
  }
  // Called for each node at `depth`: the bindings of its previous siblings are out of scope.
  void visit(std::size_t depth) { bindings_.resize(depth < marks_.size() ? marks_[depth] : 0); }

  void checkElement(const DOMNode* node) {
    const std::size_t here = bindings_.size();
    const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    // The element's own declarations first: they are in scope for its name and attributes.
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* attribute = attributes->item(i);
      std::u16string_view prefix;
      bool visible = false;
      if (!declaration(attribute, prefix, visible)) continue;
      const std::u16string_view uri = view(attribute->getNodeValue());
      for (std::size_t b = here; b < bindings_.size(); ++b) {
        if (bindings_[b].prefix == prefix) {
          refuse(attribute,
                 "the attribute declares the prefix " + quoted(prefix) + " a second time");
        }
      }
      const bool reservedPrefix = prefix == u"xmlns" || prefix == u"xml";
      if ((reservedPrefix && !(prefix == u"xml" && uri == view(xercesc::XMLUni::fgXMLURIName))) ||
          (!reservedPrefix && (uri == view(xercesc::XMLUni::fgXMLURIName) ||
                               uri == view(xercesc::XMLUni::fgXMLNSURIName)))) {
        refuse(attribute, "the attribute binds a reserved prefix or namespace, which XML forbids");
      }
      if (uri.empty() && !prefix.empty()) {
        refuse(attribute, "the attribute undeclares the prefix " + quoted(prefix) +
                              ", which XML 1.0 cannot write");
      }
      bindings_.push_back({prefix, uri, visible, false});
    }
    const std::size_t declared = bindings_.size();

    const XMLCh* localName = node->getLocalName();
    if (localName != nullptr) {
      const XMLCh* uri = node->getNamespaceURI();
      const std::u16string_view prefix = view(node->getPrefix());
      if ((uri != nullptr && uri[0] != 0) || !prefix.empty()) {
        need(node, node, prefix, uri, here, declared, "the element");
      } else if (const Binding* bound = find(u"", bindings_.size());
                 bound != nullptr && !bound->uri.empty()) {
        // In no namespace below a default one: the serialiser writes xmlns="" when it knows
        // the default namespace, and only then.
        if (onElement(bound, here)) {
          refuse(node, "the element is in no namespace but declares the default namespace " +
                           quoted(bound->uri));
        }
        if (findVisible(u"", bindings_.size()) != bound) {
          refuse(node, "the element is in no namespace below the default namespace " +
                           quoted(bound->uri) +
                           ", declared with a DOM Level 1 attribute, which the serialiser does "
                           "not undeclare");
        }
        bindings_.push_back({u"", u"", true, true});
      }
    } else {
      checkLevel1(node, node, view(node->getNodeName()), "the element");
    }
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* attribute = attributes->item(i);
      std::u16string_view ignoredPrefix;
      bool ignoredVisible = false;
      if (declaration(attribute, ignoredPrefix, ignoredVisible)) continue;
      if (attribute->getLocalName() == nullptr) {
        checkLevel1(node, attribute, view(attribute->getNodeName()), "the attribute");
        continue;
      }
      const std::u16string_view uri = view(attribute->getNamespaceURI());
      if (uri.empty()) continue;
      const std::u16string_view prefix = view(attribute->getPrefix());
      if (prefix == u"xml") continue;
      if (prefix.empty()) {
        refuse(attribute, "the attribute is in the namespace " + quoted(uri) +
                              " without a prefix, so it would read back in no namespace");
      }
      need(node, attribute, prefix, attribute->getNamespaceURI(), here, declared, "the attribute");
    }
  }

 private:
  // Whether `attribute` declares a namespace; if so its prefix ("" for the default).
  static bool declaration(const DOMNode* attribute, std::u16string_view& prefix, bool& visible) {
    const XMLCh* text = attribute->getNodeName();
    if (text == nullptr || text[0] != u'x') return false;
    const std::u16string_view name(text);
    if (name.size() < 5 || name.compare(0, 5, u"xmlns") != 0) return false;
    if (name.size() == 5) {
      prefix = u"";
    } else if (name[5] == u':') {
      prefix = name.substr(6);
    } else {
      return false;
    }
    visible = attribute->getLocalName() != nullptr;
    return true;
  }

  Binding* find(std::u16string_view prefix, std::size_t end) {
    for (std::size_t b = end; b > 0; --b) {
      if (bindings_[b - 1].prefix == prefix) return &bindings_[b - 1];
    }
    return nullptr;
  }
  const Binding* findVisible(std::u16string_view prefix, std::size_t end) const {
    for (std::size_t b = end; b > 0; --b) {
      if (bindings_[b - 1].visible && bindings_[b - 1].prefix == prefix) return &bindings_[b - 1];
    }
    return nullptr;
  }
  bool onElement(const Binding* binding, std::size_t here) const {
    return static_cast<std::size_t>(binding - bindings_.data()) >= here;
  }

  // A name of `element` in `uri` with `prefix`: the prefix must be bound to the namespace for a
  // reader, where the serialiser adds a declaration of its own when it does not know one.
  void need(const DOMNode* element, const DOMNode* named, std::u16string_view prefix,
            const XMLCh* pooled, std::size_t here, std::size_t declared, const char* what) {
    Binding* bound = find(prefix, bindings_.size());
    if (bound != nullptr && bound->visible && bound->seen == pooled) return;
    const auto prefixWords = [&] {
      return prefix.empty() ? std::string("the default namespace") : "the prefix " + quoted(prefix);
    };
    const std::u16string_view uri = view(pooled);
    if (bound != nullptr && bound->uri == uri) {
      if (bound->visible) {
        bound->seen = pooled;
        return;
      }
      const Binding* known = findVisible(prefix, bindings_.size());
      if (known != nullptr && known->uri == uri) return;
      // The serialiser declares it again: harmless above the element, a duplicate on it.
      if (onElement(bound, here)) {
        refuse(named, std::string(what) + " needs " + prefixWords() + " bound to " + quoted(uri) +
                          ", declared on " + detail::pathOf(element) +
                          " with a DOM Level 1 attribute that the serialiser would write twice");
      }
      bindings_.push_back({prefix, uri, true, true});
      return;
    }
    if (bound != nullptr && onElement(bound, here)) {
      const bool byAttribute = static_cast<std::size_t>(bound - bindings_.data()) < declared;
      refuse(named, std::string(what) + " is in the namespace " + quoted(uri) + " with " +
                        prefixWords() + ", which " +
                        (byAttribute ? "a namespace declaration of " : "another name of ") +
                        detail::pathOf(element) + " binds to " + quoted(bound->uri));
    }
    // The serialiser declares the namespace only where its own declarations do not bind the
    // prefix to it already: one hidden by a Level 1 attribute in between stays hidden.
    if (bound != nullptr && !bound->visible) {
      const Binding* known = findVisible(prefix, bindings_.size());
      if (known != nullptr && known->uri == uri) {
        refuse(named, std::string(what) + " is in the namespace " + quoted(uri) + " with " +
                          prefixWords() + ", which a DOM Level 1 attribute above " +
                          detail::pathOf(element) + " binds to " + quoted(bound->uri) +
                          ", unseen by the serialiser");
      }
    }
    bindings_.push_back({prefix, uri, true, true});
  }

  // A Level 1 qualified name: its prefix is whatever a reader finds bound in scope.
  void checkLevel1(const DOMNode* element, const DOMNode* named, std::u16string_view name,
                   const char* what) {
    const std::size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos) return;
    const std::u16string_view prefix = name.substr(0, colon);
    if (prefix == u"xml") return;
    const Binding* bound = find(prefix, bindings_.size());
    if (bound == nullptr) {
      refuse(named, std::string(what) + " has the prefix " + quoted(prefix) +
                        ", which no namespace declaration in scope at " + detail::pathOf(element) +
                        " binds");
    }
  }

  [[noreturn]] static void refuse(const DOMNode* node, const std::string& message) {
    throw SerialiseError(detail::pathOf(node), message);
  }

  std::vector<Binding> bindings_;
  std::vector<std::size_t> marks_;
};

// What the children of an element seen so far hold.
enum Holds : unsigned char { kNothing = 0, kText = 1, kSpace = 2, kElement = 4, kMarkup = 8 };

// Content that pretty printing would change: text beside other nodes, or whitespace beside a
// comment or processing instruction (Xerces-C keeps whitespace before such a node and adds its
// own line and indentation, again at every cycle; beside elements alone it does not).
bool isMixed(unsigned char holds) {
  return ((holds & kText) != 0 && (holds & (kElement | kMarkup)) != 0) ||
         ((holds & kSpace) != 0 && (holds & kMarkup) != 0);
}

// Every name and text under `root`, the namespace bindings of its names (see NamespaceScope) and
// the depth of the tree, checked without recursion. The elements with mixed content (see isMixed)
// go to `mixed`.
void checkWritable(const DOMNode* root, std::vector<const DOMNode*>& mixed) {
  const DOMNode* node = root;
  std::size_t depth = 0;
  std::vector<unsigned char> holds(1, kNothing);  // per level: what its nodes are
  NamespaceScope scope;
  while (node != nullptr) {
    const short type = node->getNodeType();
    scope.visit(depth);
    if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) {
      holds[depth] |= checkText(node, node->getNodeValue(),
                                type == DOMNode::TEXT_NODE ? "the text" : "a CDATA section")
                          ? kSpace
                          : kText;
    } else if (type == DOMNode::COMMENT_NODE || type == DOMNode::PROCESSING_INSTRUCTION_NODE) {
      holds[depth] |= kMarkup;
    } else {
      holds[depth] |= kElement;
    }
    switch (type) {
      case DOMNode::ELEMENT_NODE: {
        checkText(node, node->getNodeName(), "the element name");
        const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
        for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
          const DOMNode* attribute = attributes->item(i);
          checkText(attribute, attribute->getNodeName(), "the attribute name");
          checkText(attribute, attribute->getNodeValue(), "the attribute value");
        }
        scope.checkElement(node);
        break;
      }
      case DOMNode::COMMENT_NODE:
        checkText(node, node->getNodeValue(), "a comment");
        break;
      case DOMNode::PROCESSING_INSTRUCTION_NODE:
        checkText(node, node->getNodeName(), "a processing instruction's target");
        checkText(node, node->getNodeValue(), "a processing instruction");
        break;
      case DOMNode::DOCUMENT_TYPE_NODE:
        checkDocumentType(static_cast<const xercesc::DOMDocumentType*>(node));
        break;
      default:
        break;
    }
    if (node->getFirstChild() != nullptr) {
      if (++depth > maxSerialisedDepth) {
        throw SerialiseError(detail::pathOf(node->getFirstChild()),
                             "the elements nest deeper than " + std::to_string(maxSerialisedDepth) +
                                 " levels, more than the serialiser can write");
      }
      if (holds.size() <= depth) holds.push_back(kNothing);
      holds[depth] = kNothing;
      scope.descend(depth);
      node = node->getFirstChild();
      continue;
    }
    while (node != root && node->getNextSibling() == nullptr) {
      node = node->getParentNode();
      if (isMixed(holds[depth])) mixed.push_back(node);
      --depth;
    }
    node = node == root ? nullptr : node->getNextSibling();
  }
}

// Appends the serialiser's bytes to a string.
class StringTarget final : public xercesc::XMLFormatTarget {
 public:
  explicit StringTarget(std::string& out) : out_(out) {}
  void writeChars(const XMLByte* const bytes, const XMLSize_t count,
                  xercesc::XMLFormatter* const) override {
    try {
      out_.append(reinterpret_cast<const char*>(bytes), count);
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
  }
  void flush() override {}
  const std::exception_ptr& failure() const noexcept { return failure_; }

 private:
  std::string& out_;
  std::exception_ptr failure_;
};

// Keeps the first error the serialiser reports and stops it there.
class FirstError final : public xercesc::DOMErrorHandler {
 public:
  bool handleError(const xercesc::DOMError& error) override {
    if (error.getSeverity() == xercesc::DOMError::DOM_SEVERITY_WARNING) return true;
    if (!failed_) {
      failed_ = true;
      const XMLCh* text = error.getMessage();
      if (text != nullptr) message_ = platform::toNarrow(std::u16string(text));
      node_ = error.getLocation() != nullptr ? error.getLocation()->getRelatedNode() : nullptr;
    }
    return false;
  }
  bool failed() const noexcept { return failed_; }
  const std::string& message() const noexcept { return message_; }
  const DOMNode* node() const noexcept { return node_; }

 private:
  bool failed_ = false;
  std::string message_;
  const DOMNode* node_ = nullptr;
};

struct SerializerReleaser {
  void operator()(xercesc::DOMLSSerializer* s) const noexcept { s->release(); }
};
struct OutputReleaser {
  void operator()(xercesc::DOMLSOutput* o) const noexcept { o->release(); }
};

xercesc::DOMImplementation* implementation() {
  return xercesc::DOMImplementation::getImplementation();
}

[[noreturn]] void throwSystemError(int error, const std::string& path, const char* step) {
  throw std::system_error(error, std::generic_category(), "cannot replace " + path + ": " + step);
}

}  // namespace

SerialiseError::SerialiseError(std::string path, const std::string& message)
    : std::runtime_error((path.empty() ? std::string() : path + ": ") + message),
      path_(std::move(path)) {}

DocumentPtr newDocument(const XMLCh* namespaceURI, const XMLCh* qualifiedName) {
  if (namespaceURI != nullptr && namespaceURI[0] == 0) namespaceURI = nullptr;
  return DocumentPtr(implementation()->createDocument(namespaceURI, qualifiedName, nullptr));
}

std::string serialiseDocument(const DOMNode* node, const SerialiseOptions& options) {
  std::vector<const DOMNode*> mixed;
  checkWritable(node, mixed);
  std::unique_ptr<xercesc::DOMLSSerializer, SerializerReleaser> serializer(
      implementation()->createLSSerializer());
  xercesc::DOMConfiguration* config = serializer->getDomConfig();
  std::string bytes;
  std::optional<LayoutFilter> filter;
  std::string subset;
  std::string mended;
  if (const xercesc::DOMDocumentType* type =
          node->getNodeType() == DOMNode::DOCUMENT_NODE
              ? static_cast<const xercesc::DOMDocument*>(node)->getDoctype()
              : nullptr) {
    subset = narrowText(type->getInternalSubset());
    mended = withoutAddedCommentSpaces(subset);
  }
  if ((options.pretty && !mixed.empty()) || subset != mended) {
    filter.emplace(config, options.pretty, std::move(mixed), node, bytes, std::move(subset),
                   std::move(mended));
    serializer->setFilter(&*filter);
  }
  FirstError errors;
  config->setParameter(xercesc::XMLUni::fgDOMErrorHandler, &errors);
  config->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, options.pretty);
  if (options.pretty) config->setParameter(xercesc::XMLUni::fgDOMWRTXercesPrettyPrint, false);
  config->setParameter(xercesc::XMLUni::fgDOMXMLDeclaration, options.declaration);
  static const XMLCh newline[] = u"\n";
  serializer->setNewLine(newline);
  std::unique_ptr<xercesc::DOMLSOutput, OutputReleaser> output(implementation()->createLSOutput());
  static const XMLCh utf8[] = u"UTF-8";
  output->setEncoding(utf8);
  StringTarget target(bytes);
  output->setByteStream(&target);
  bool written = false;
  try {
    written = serializer->write(node, output.get());
  } catch (const xercesc::DOMLSException& error) {
    // What the checks above do not foresee still comes as the library's own error.
    if (target.failure()) std::rethrow_exception(target.failure());
    if (filter && filter->failure_) std::rethrow_exception(filter->failure_);
    throw SerialiseError(detail::pathOf(node),
                         "the serialiser failed: " + narrowText(error.getMessage()));
  }
  if (target.failure()) std::rethrow_exception(target.failure());
  if (filter && filter->failure_) std::rethrow_exception(filter->failure_);
  if (filter && written) filter->finish();
  if (!written || errors.failed()) {
    const DOMNode* where = errors.node() != nullptr ? errors.node() : node;
    throw SerialiseError(detail::pathOf(where),
                         errors.message().empty() ? "the serialiser failed" : errors.message());
  }
  // Xerces-C declares every document standalone="no", which says nothing without a DTD.
  constexpr std::string_view xercesDeclaration =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>";
  if (bytes.compare(0, xercesDeclaration.size(), xercesDeclaration) == 0) {
    bytes.replace(0, xercesDeclaration.size(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  }
  if (options.pretty) {
    if (!options.declaration && !bytes.empty() && bytes.front() == '\n') bytes.erase(0, 1);
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  }
  return bytes;
}

void writeDocumentFile(const DOMNode* node, const std::string& path,
                       const SerialiseOptions& options) {
  replaceFile(path, serialiseDocument(node, options));
}

void replaceFile(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat old {};
  const mode_t mode =
      ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : detail::newFileMode();
  // Everything that allocates comes before the temporary file exists.
  std::string temporary = detail::temporaryName(directory, name);
  const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) throwSystemError(errno, path, "cannot create a temporary file");
  int error = 0;
  const char* step = nullptr;
  if (::fchmod(fd, mode) != 0) {
    error = errno;
    step = "cannot set the permissions of the temporary file";
  }
  {
    const detail::FileSizeSignalBlock block;
    for (std::size_t done = 0; step == nullptr && done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        step = "cannot write the temporary file";
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
  }
  if (step == nullptr && ::fsync(fd) != 0) {
    error = errno;
    step = "cannot flush the temporary file";
  }
  if (::close(fd) != 0 && step == nullptr) {
    error = errno;
    step = "cannot close the temporary file";
  }
  if (step == nullptr && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    step = "cannot rename the temporary file over it";
  }
  if (step != nullptr) {
    ::unlink(temporary.c_str());
    throwSystemError(error, path, step);
  }
  // The rename is made durable where the file system allows; it has happened either way, so a
  // failure here is not reported as a failed replacement.
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace quendel
