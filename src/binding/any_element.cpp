#include <quendel/members.hpp>

#include "binding/names.hpp"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <string>
#include <vector>

namespace quendel {
namespace {

using xercesc::DOMAttr;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNamedNodeMap;
using xercesc::DOMNode;
using xercesc::XMLString;

DOMDocument* ownerOf(DOMNode* node) {
  return node->getNodeType() == DOMNode::DOCUMENT_NODE ? static_cast<DOMDocument*>(node)
                                                       : node->getOwnerDocument();
}

XMLSize_t attributeCount(const DOMNode* element) {
  const DOMNamedNodeMap* attributes = element->getAttributes();
  return attributes != nullptr ? attributes->getLength() : 0;
}

// A new element of `document` named as `from`, without attributes or children.
DOMElement* emptyCopy(const DOMElement* from, DOMDocument* document) {
  if (from->getLocalName() == nullptr) return document->createElement(from->getNodeName());
  return document->createElementNS(from->getNamespaceURI(), from->getNodeName());
}

// Whether the namespace declaration `attribute` says what is already in scope at `at`.
bool isRedundant(const DOMNode* attribute, const DOMNode* at) {
  const XMLCh* prefix = detail::declaredPrefix(attribute);
  return prefix != nullptr &&
         XMLString::equals(detail::namespaceInScope(at, prefix), attribute->getNodeValue());
}

void addAttribute(DOMElement* to, const DOMNode* attribute) {
  DOMDocument* document = to->getOwnerDocument();
  auto* copy = static_cast<DOMAttr*>(document->importNode(attribute, true));
  if (attribute->getLocalName() == nullptr) {
    to->setAttributeNode(copy);
  } else {
    to->setAttributeNodeNS(copy);
  }
}

// Copies the attributes of `from` to `to`, leaving out the namespace declarations that are
// already in scope at `scope` (none left out when null).
void copyAttributes(const DOMElement* from, DOMElement* to, const DOMNode* scope) {
  const DOMNamedNodeMap* attributes = from->getAttributes();
  const XMLSize_t count = attributeCount(from);
  for (XMLSize_t i = 0; i < count; ++i) {
    const DOMNode* attribute = attributes->item(i);
    if (scope != nullptr && isRedundant(attribute, scope)) continue;
    addAttribute(to, attribute);
  }
}

// Appends copies of the children of `from`, and of theirs, to `to`, walking the tree without
// recursion. An entity reference is replaced by copies of its children.
void copyChildren(const DOMNode* from, DOMNode* to) {
  DOMDocument* document = to->getOwnerDocument();
  DOMNode* container = to;  // where the copy of `node` goes
  const DOMNode* node = from->getFirstChild();
  while (node != nullptr) {
    const short type = node->getNodeType();
    DOMNode* copy = nullptr;
    if (type != DOMNode::ENTITY_REFERENCE_NODE) {
      copy = type == DOMNode::ELEMENT_NODE
                 ? emptyCopy(static_cast<const DOMElement*>(node), document)
                 : document->importNode(node, false);
      container->appendChild(copy);
      if (type == DOMNode::ELEMENT_NODE) {
        copyAttributes(static_cast<const DOMElement*>(node), static_cast<DOMElement*>(copy),
                       nullptr);
      }
    }
    if (const DOMNode* child = node->getFirstChild()) {
      if (copy != nullptr) container = copy;
      node = child;
      continue;
    }
    for (;;) {
      if (const DOMNode* next = node->getNextSibling()) {
        node = next;
        break;
      }
      node = node->getParentNode();
      if (node == from) {
        node = nullptr;
        break;
      }
      if (node->getNodeType() != DOMNode::ENTITY_REFERENCE_NODE) {
        container = container->getParentNode();
      }
    }
  }
}

// Adds to `to` the namespace declarations in scope at `from` from its ancestors that `to` does
// not make itself, nearest first, so that prefixes in its content keep their meaning.
void addScope(const DOMElement* from, DOMElement* to) {
  if (from->getLocalName() == nullptr) return;  // no namespaces: xmlns is an ordinary name
  for (const DOMNode* at = from->getParentNode();
       at != nullptr && at->getNodeType() == DOMNode::ELEMENT_NODE; at = at->getParentNode()) {
    const DOMNamedNodeMap* attributes = at->getAttributes();
    const XMLSize_t count = attributeCount(at);
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* attribute = attributes->item(i);
      const XMLCh* prefix = detail::declaredPrefix(attribute);
      if (prefix == nullptr) continue;
      bool made = false;  // by `to` itself or a nearer ancestor
      const DOMNamedNodeMap* own = to->getAttributes();
      const XMLSize_t ownCount = attributeCount(to);
      for (XMLSize_t j = 0; j < ownCount && !made; ++j) {
        const XMLCh* declared = detail::declaredPrefix(own->item(j));
        made = declared != nullptr && XMLString::equals(declared, prefix);
      }
      if (!made) addAttribute(to, attribute);
    }
  }
  // Unprefixed names inside keep their namespace (or none) under any new parent.
  if (!to->hasAttributeNS(detail::kXmlnsNamespace, u"xmlns")) {
    const XMLCh* defaultNamespace = detail::namespaceInScope(from, nullptr);
    to->setAttributeNS(detail::kXmlnsNamespace, u"xmlns",
                       defaultNamespace != nullptr ? defaultNamespace : u"");
  }
}

// The attributes of `element` that are not namespace declarations.
XMLSize_t contentAttributes(const DOMNode* element) {
  const DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t count = attributeCount(element);
  XMLSize_t content = 0;
  for (XMLSize_t i = 0; i < count; ++i) {
    if (!detail::isNamespaceDeclaration(attributes->item(i))) ++content;
  }
  return content;
}

// Node equality as DOM Level 3 defines it, for one node without its children, except that
// namespace declarations do not count: a copy carries those in scope where it was taken, which
// differ from place to place while every name keeps its namespace.
bool sameNode(const DOMNode* a, const DOMNode* b) {
  if (a->getNodeType() != b->getNodeType() ||
      !XMLString::equals(a->getNodeName(), b->getNodeName()) ||
      !XMLString::equals(a->getLocalName(), b->getLocalName()) ||
      !XMLString::equals(a->getNamespaceURI(), b->getNamespaceURI()) ||
      !XMLString::equals(a->getPrefix(), b->getPrefix()) ||
      !XMLString::equals(a->getNodeValue(), b->getNodeValue())) {
    return false;
  }
  if (a->getNodeType() != DOMNode::ELEMENT_NODE) return true;
  if (contentAttributes(a) != contentAttributes(b)) return false;
  const DOMNamedNodeMap* mine = a->getAttributes();
  const DOMNamedNodeMap* theirs = b->getAttributes();
  const XMLSize_t count = attributeCount(a);
  for (XMLSize_t i = 0; i < count; ++i) {
    const DOMNode* attribute = mine->item(i);
    if (detail::isNamespaceDeclaration(attribute)) continue;
    const DOMNode* other =
        attribute->getLocalName() == nullptr
            ? theirs->getNamedItem(attribute->getNodeName())
            : theirs->getNamedItemNS(attribute->getNamespaceURI(), attribute->getLocalName());
    if (other == nullptr || !XMLString::equals(attribute->getNodeValue(), other->getNodeValue())) {
      return false;
    }
  }
  return true;
}

// The trees under `a` and `b` walked side by side, without recursion.
bool sameTree(const DOMNode* a, const DOMNode* b) {
  const DOMNode* x = a;
  const DOMNode* y = b;
  for (;;) {
    if (!sameNode(x, y)) return false;
    const DOMNode* childX = x->getFirstChild();
    const DOMNode* childY = y->getFirstChild();
    if ((childX == nullptr) != (childY == nullptr)) return false;
    if (childX != nullptr) {
      x = childX;
      y = childY;
      continue;
    }
    for (;;) {
      if (x == a) return true;
      const DOMNode* nextX = x->getNextSibling();
      const DOMNode* nextY = y->getNextSibling();
      if ((nextX == nullptr) != (nextY == nullptr)) return false;
      if (nextX != nullptr) {
        x = nextX;
        y = nextY;
        break;
      }
      x = x->getParentNode();
      y = y->getParentNode();
    }
  }
}

// The parser's memory manager, through which the private documents allocate. While one is being
// created on a thread it also notes the blocks that are taken and not yet given back: Xerces-C's
// document constructor leaks two of them when a later allocation of its own fails, and those are
// freed here.
class CreationMemory final : public xercesc::MemoryManager {
 public:
  struct Record {
    static constexpr std::size_t kCapacity = 32;  // a document takes 5 blocks to start
    void* blocks[kCapacity];
    std::size_t count = 0;
    bool overflowed = false;
  };

  void* allocate(XMLSize_t size) override {
    void* block = manager()->allocate(size);
    if (Record* record = recording) {
      if (record->count < Record::kCapacity) {
        record->blocks[record->count++] = block;
      } else {
        record->overflowed = true;
      }
    }
    return block;
  }
  void deallocate(void* block) override {
    if (Record* record = recording) {
      for (std::size_t i = 0; i < record->count; ++i) {
        if (record->blocks[i] == block) {
          record->blocks[i] = record->blocks[--record->count];
          break;
        }
      }
    }
    manager()->deallocate(block);
  }
  xercesc::MemoryManager* getExceptionMemoryManager() override {
    return manager()->getExceptionMemoryManager();
  }

  // An empty document that allocates through this manager.
  DOMDocument* newDocument() {
    Record record;
    recording = &record;
    try {
      DOMDocument* document = xercesc::DOMImplementation::getImplementation()->createDocument(this);
      recording = nullptr;
      return document;
    } catch (...) {
      recording = nullptr;
      // Nothing else can reach the blocks of a constructor that threw.
      if (!record.overflowed) {
        for (std::size_t i = 0; i < record.count; ++i) manager()->deallocate(record.blocks[i]);
      }
      throw;
    }
  }

 private:
  static xercesc::MemoryManager* manager() { return xercesc::XMLPlatformUtils::fgMemoryManager; }
  static thread_local Record* recording;
};

thread_local CreationMemory::Record* CreationMemory::recording = nullptr;

CreationMemory& creationMemory() {
  static CreationMemory memory;
  return memory;
}

// A new document holding a copy of `element` as its document element.
DocumentPtr copyIntoOwnDocument(const DOMElement* element) {
  DocumentPtr document(creationMemory().newDocument());
  DOMElement* root = emptyCopy(element, document.get());
  document->appendChild(root);
  copyAttributes(element, root, nullptr);
  addScope(element, root);
  copyChildren(element, root);
  return document;
}

}  // namespace

AnyElement::AnyElement() noexcept = default;

AnyElement::AnyElement(const DOMElement* element) : document_(copyIntoOwnDocument(element)) {}

AnyElement::AnyElement(const AnyElement& other)
    : document_(other.document_ ? copyIntoOwnDocument(other.element()) : nullptr) {}

AnyElement::AnyElement(AnyElement&& other) noexcept = default;

AnyElement& AnyElement::operator=(const AnyElement& other) {
  if (this != &other) document_ = other.document_ ? copyIntoOwnDocument(other.element()) : nullptr;
  return *this;
}

AnyElement& AnyElement::operator=(AnyElement&& other) noexcept = default;

AnyElement::~AnyElement() = default;

const DOMElement* AnyElement::element() const noexcept {
  return document_ ? document_->getDocumentElement() : nullptr;
}

bool AnyElement::operator==(const AnyElement& other) const {
  const DOMElement* mine = element();
  const DOMElement* theirs = other.element();
  if (mine == nullptr || theirs == nullptr) return mine == theirs;
  return sameTree(mine, theirs);
}

void appendCopy(DOMNode* parent, const AnyElement& value) {
  const DOMElement* element = value.element();
  if (element == nullptr) return;
  DOMElement* copy = emptyCopy(element, ownerOf(parent));
  copyAttributes(element, copy, parent);
  copyChildren(element, copy);
  parent->appendChild(copy);
}

void writeContent(DOMElement* element, const AnyElement& value) {
  const DOMElement* held = value.element();
  if (held == nullptr) return;
  // The element keeps its own name: a declaration of its own prefix (the default one for an
  // unprefixed name) would change its namespace, so it goes to the copied children instead.
  const bool ownBinding = element->getLocalName() != nullptr;
  const DOMNode* ownPrefixDeclaration = nullptr;
  const DOMNamedNodeMap* attributes = held->getAttributes();
  const XMLSize_t count = attributeCount(held);
  for (XMLSize_t i = 0; i < count; ++i) {
    const DOMNode* attribute = attributes->item(i);
    if (isRedundant(attribute, element)) continue;
    const XMLCh* prefix = detail::declaredPrefix(attribute);
    if (ownBinding && prefix != nullptr && XMLString::equals(prefix, element->getPrefix())) {
      ownPrefixDeclaration = attribute;
      continue;
    }
    addAttribute(element, attribute);
  }
  DOMNode* before = element->getLastChild();
  copyChildren(held, element);
  if (ownPrefixDeclaration == nullptr) return;
  for (DOMNode* child = before != nullptr ? before->getNextSibling() : element->getFirstChild();
       child != nullptr; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE &&
        !isRedundant(ownPrefixDeclaration, child)) {
      addAttribute(static_cast<DOMElement*>(child), ownPrefixDeclaration);
    }
  }
}

}  // namespace quendel
