// Linking the nodes a parse makes into their parent without Xerces-C's cross casts. Xerces-C's DOM
// reaches a node's links through dynamic_cast to the interface that exposes them (several casts per
// appended node, each walking the class hierarchy and comparing type names), which is most of the
// time a parse spends building the tree. The parser knows the concrete type of every node it makes,
// and the type of any other child follows from its node type. Internal to the library.
//
// The links are those of Xerces-C 3.2's DOM; with another release QUENDEL_LINKS_DIRECTLY is 0 and
// the parser lets Xerces-C link every node.
#pragma once

#include <xercesc/util/XercesVersion.hpp>

#if XERCES_VERSION_MAJOR == 3 && XERCES_VERSION_MINOR == 2
#define QUENDEL_LINKS_DIRECTLY 1
#else
#define QUENDEL_LINKS_DIRECTLY 0
#endif

#if QUENDEL_LINKS_DIRECTLY

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>
#include <xercesc/dom/impl/DOMCDATASectionImpl.hpp>
#include <xercesc/dom/impl/DOMCasts.hpp>
#include <xercesc/dom/impl/DOMChildNode.hpp>
#include <xercesc/dom/impl/DOMCommentImpl.hpp>
#include <xercesc/dom/impl/DOMElementImpl.hpp>
#include <xercesc/dom/impl/DOMEntityReferenceImpl.hpp>
#include <xercesc/dom/impl/DOMNodeImpl.hpp>
#include <xercesc/dom/impl/DOMParentNode.hpp>
#include <xercesc/dom/impl/DOMProcessingInstructionImpl.hpp>
#include <xercesc/dom/impl/DOMTextImpl.hpp>

namespace quendel::detail {

// The sibling links of `node`, a child in a tree the parser is building.
inline xercesc::DOMChildNode& siblingLinks(xercesc::DOMNode* node) {
  using xercesc::DOMNode;
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
      return static_cast<xercesc::DOMElementImpl*>(node)->fChild;
    case DOMNode::TEXT_NODE:
      return static_cast<xercesc::DOMTextImpl*>(node)->fChild;
    case DOMNode::COMMENT_NODE:
      return static_cast<xercesc::DOMCommentImpl*>(node)->fChild;
    case DOMNode::CDATA_SECTION_NODE:
      return *static_cast<xercesc::DOMCDATASectionImpl*>(node)->getChildNodeImpl();
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      return *static_cast<xercesc::DOMProcessingInstructionImpl*>(node)->getChildNodeImpl();
    case DOMNode::ENTITY_REFERENCE_NODE:
      return *static_cast<xercesc::DOMEntityReferenceImpl*>(node)->getChildNodeImpl();
    default:
      return *xercesc::castToChildImpl(node);
  }
}

// Appends `child`, which has no parent, as the last child of `owner`, whose child list is
// `children`; `childNode` and `childLinks` are the child's own parts. What Xerces-C's
// DOMParentNode::appendChildFast does: the first child's previous sibling is the last child.
inline void appendLast(xercesc::DOMParentNode& children, xercesc::DOMNode* owner,
                       xercesc::DOMNode* child, xercesc::DOMNodeImpl& childNode,
                       xercesc::DOMChildNode& childLinks) {
  childNode.fOwnerNode = owner;
  childNode.isOwned(true);
  if (children.fFirstChild != nullptr) {
    xercesc::DOMChildNode& first = siblingLinks(children.fFirstChild);
    xercesc::DOMNode* last = first.previousSibling;
    siblingLinks(last).nextSibling = child;
    childLinks.previousSibling = last;
    first.previousSibling = child;
  } else {
    children.fFirstChild = child;
    childNode.isFirstChild(true);
    childLinks.previousSibling = child;
  }
}

inline void appendLast(xercesc::DOMElementImpl* parent, xercesc::DOMElementImpl* child) {
  appendLast(parent->fParent, parent, child, child->fNode, child->fChild);
}

inline void appendLast(xercesc::DOMElementImpl* parent, xercesc::DOMTextImpl* child) {
  appendLast(parent->fParent, parent, child, child->fNode, child->fChild);
}

}  // namespace quendel::detail

#endif  // QUENDEL_LINKS_DIRECTLY
