// Builds the model from Xerces-C's schema components (XSModel): Xerces resolves includes,
// imports, groups, attribute groups and type derivation; this file decides the classes and
// members, refuses what it does not map, and names everything.
#include "model.hpp"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/psvi/XSAttributeDeclaration.hpp>
#include <xercesc/framework/psvi/XSAttributeUse.hpp>
#include <xercesc/framework/psvi/XSComplexTypeDefinition.hpp>
#include <xercesc/framework/psvi/XSElementDeclaration.hpp>
#include <xercesc/framework/psvi/XSModel.hpp>
#include <xercesc/framework/psvi/XSModelGroup.hpp>
#include <xercesc/framework/psvi/XSNamedMap.hpp>
#include <xercesc/framework/psvi/XSNamespaceItem.hpp>
#include <xercesc/framework/psvi/XSParticle.hpp>
#include <xercesc/framework/psvi/XSSimpleTypeDefinition.hpp>
#include <xercesc/framework/psvi/XSWildcard.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace quendel::gen {
namespace {

using namespace xercesc;

const XMLCh xsdNamespace[] = u"http://www.w3.org/2001/XMLSchema";

std::string utf8(const XMLCh* text) {
  if (text == nullptr || *text == 0) return {};
  TranscodeToStr bytes(text, "UTF-8");
  return std::string(reinterpret_cast<const char*>(bytes.str()), bytes.length());
}

std::string located(const XMLCh* systemId, XMLFileLoc line, XMLFileLoc column) {
  std::string where = utf8(systemId);
  if (where.rfind("file://", 0) == 0) where.erase(0, 7);
  if (line != 0) where += ":" + std::to_string(line) + ":" + std::to_string(column);
  return where;
}

// Keeps the first schema error with its location; warnings are ignored.
class FirstError : public ErrorHandler {
 public:
  void warning(const SAXParseException&) override {}
  void error(const SAXParseException& e) override { keep(e); }
  void fatalError(const SAXParseException& e) override { keep(e); }
  void resetErrors() override {}
  const std::string& message() const { return message_; }
  bool any() const { return !message_.empty(); }
  void set(const std::string& message) {
    if (message_.empty()) message_ = message;
  }

 private:
  void keep(const SAXParseException& e) {
    set(located(e.getSystemId(), e.getLineNumber(), e.getColumnNumber()) + ": " +
        utf8(e.getMessage()));
  }
  std::string message_;
};

// Schema documents are read from local files only: a location naming a network resource is
// refused rather than fetched.
class LocalOnly : public XMLEntityResolver {
 public:
  explicit LocalOnly(FirstError& errors) : errors_(errors) {}
  InputSource* resolveEntity(XMLResourceIdentifier* resource) override {
    const std::string system = utf8(resource->getSystemId());
    const std::size_t colon = system.find("://");
    if (colon != std::string::npos && system.compare(0, colon, "file") != 0) {
      errors_.set(located(resource->getBaseURI(), 0, 0) + ": refusing to fetch " + system +
                  " (only local schema files are read)");
      static const XMLByte none[] = "";
      return new MemBufInputSource(none, 0, resource->getSystemId());
    }
    return nullptr;
  }

 private:
  FirstError& errors_;
};

// Where a schema component is declared, for schema order, and constructs refused on sight.
struct ScanResult {
  std::map<std::pair<std::string, std::string>, std::tuple<std::size_t, XMLFileLoc, XMLFileLoc>>
      typeOrder, elementOrder;  // (namespace, name) -> (document, line, column)
  std::string targetNamespace;  // of the first document
  // The schemaLocation of every include and import, with the target namespace that a document
  // without one takes from the document including it.
  struct Named {
    std::string location;
    std::string inheritedNamespace;
  };
  std::vector<Named> locations;
};

class Scanner : public DefaultHandler {
 public:
  Scanner(ScanResult& result, std::size_t document, std::string inheritedNamespace)
      : result_(result), document_(document), tns_(std::move(inheritedNamespace)) {}
  void setDocumentLocator(const Locator* locator) override { locator_ = locator; }
  void startElement(const XMLCh* uri, const XMLCh* local, const XMLCh*,
                    const Attributes& attributes) override {
    ++depth_;
    if (!XMLString::equals(uri, xsdNamespace)) return;
    const std::string name = utf8(local);
    if (depth_ == 1) {
      // A document without a target namespace included by one with it takes the includer's.
      if (const XMLCh* tns = attributes.getValue(u"targetNamespace")) tns_ = utf8(tns);
      if (document_ == 0) result_.targetNamespace = tns_;
    }
    if (name == "redefine" || name == "override")
      refuse("xs:" + name + " (redefining components of another schema)");
    if (isTrue(attributes.getValue(u"mixed"))) refuse("mixed content (mixed=\"true\")");
    if (attributes.getValue(u"substitutionGroup") != nullptr)
      refuse("substitution groups (substitutionGroup=\"" +
             utf8(attributes.getValue(u"substitutionGroup")) + "\")");
    if (isTrue(attributes.getValue(u"abstract")))
      refuse("abstract " + name + "s (abstract=\"true\": xsi:type or substitution polymorphism)");
    if (isTrue(attributes.getValue(u"nillable"))) refuse("nillable elements (xsi:nil)");
    if (depth_ == 2 && (name == "include" || name == "import")) {
      if (const XMLCh* location = attributes.getValue(u"schemaLocation"))
        result_.locations.push_back({utf8(location), name == "include" ? tns_ : std::string()});
    }
    if (depth_ == 2 && (name == "complexType" || name == "element")) {
      const XMLCh* declared = attributes.getValue(u"name");
      if (declared != nullptr) {
        auto& order = name == "element" ? result_.elementOrder : result_.typeOrder;
        order.emplace(
            std::make_pair(tns_, utf8(declared)),
            std::make_tuple(document_, locator_->getLineNumber(), locator_->getColumnNumber()));
      }
    }
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { --depth_; }

 private:
  static bool isTrue(const XMLCh* value) {
    return value != nullptr &&
           (XMLString::equals(value, u"true") || XMLString::equals(value, u"1"));
  }
  [[noreturn]] void refuse(const std::string& construct) {
    throw GeneratorError(
        exitUnsupported,
        located(locator_->getSystemId(), locator_->getLineNumber(), locator_->getColumnNumber()) +
            ": unsupported: " + construct);
  }
  ScanResult& result_;
  std::size_t document_;
  const Locator* locator_ = nullptr;
  int depth_ = 0;
  std::string tns_;
};

void scanDocument(const XMLCh* location, std::size_t index, const std::string& inheritedNamespace,
                  ScanResult& result) {
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  Scanner scanner(result, index, inheritedNamespace);
  reader->setContentHandler(&scanner);
  reader->setErrorHandler(&scanner);
  reader->parse(location);
}

// The file name in a location Xerces gives (a path, or a file URI's path with %XX escapes).
std::string fileOf(const std::string& location) {
  std::string path;
  for (std::size_t i = 0; i < location.size(); ++i) {
    if (location[i] == '%' && i + 2 < location.size() &&
        std::isxdigit(static_cast<unsigned char>(location[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(location[i + 2]))) {
      path += static_cast<char>(std::stoi(location.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += location[i];
    }
  }
  return path;
}

bool isXsd(XSObject* object, const char16_t* name) {
  return XMLString::equals(object->getNamespace(), xsdNamespace) &&
         XMLString::equals(object->getName(), name);
}

bool isBoolean(XSSimpleTypeDefinition* type) {
  if (type->getVariety() != XSSimpleTypeDefinition::VARIETY_ATOMIC) return false;
  for (XSTypeDefinition* t = type; t != nullptr; t = t->getBaseType()) {
    if (isXsd(t, u"boolean")) return true;
    if (isXsd(t, u"anySimpleType") || t == t->getBaseType()) break;
  }
  return false;
}

Occurs occursOf(XSParticle* particle) {
  Occurs occurs;
  occurs.min = particle->getMinOccurs();
  occurs.max = particle->getMaxOccursUnbounded() ? unboundedOccurs : particle->getMaxOccurs();
  return occurs;
}

Wildcard wildcardOf(XSWildcard* wildcard) {
  Wildcard result;
  switch (wildcard->getConstraintType()) {
    case XSWildcard::NSCONSTRAINT_ANY:
      result.kind = Wildcard::Kind::Any;
      break;
    case XSWildcard::NSCONSTRAINT_NOT:
      result.kind = Wildcard::Kind::Not;
      break;
    case XSWildcard::NSCONSTRAINT_DERIVATION_LIST:
      result.kind = Wildcard::Kind::List;
      break;
  }
  if (const StringList* list = wildcard->getNsConstraintList()) {
    for (XMLSize_t i = 0; i < list->size(); ++i)
      result.namespaces.push_back(utf8(list->elementAt(i)));
  }
  std::sort(result.namespaces.begin(), result.namespaces.end());
  return result;
}

std::string unique(std::set<std::string>& used, const std::string& base) {
  std::string name = base;
  for (int n = 2; !used.insert(name).second; ++n) name = base + std::to_string(n);
  return name;
}

class Builder {
 public:
  Builder(XSModel* xsmodel, const ScanResult& scan, const std::string& file)
      : xsmodel_(xsmodel), scan_(scan), file_(file) {}

  Model build() {
    model_.schemaFile = file_;
    model_.targetNamespace = scan_.targetNamespace;
    // Named types take their names first, so that anonymous types never take theirs.
    std::vector<XSComplexTypeDefinition*> named;
    XSNamedMap<XSObject>* types = xsmodel_->getComponents(XSConstants::TYPE_DEFINITION);
    for (XMLSize_t i = 0; types != nullptr && i < types->getLength(); ++i) {
      auto* type = static_cast<XSTypeDefinition*>(types->item(i));
      if (type->getTypeCategory() != XSTypeDefinition::COMPLEX_TYPE ||
          XMLString::equals(type->getNamespace(), xsdNamespace))
        continue;
      named.push_back(static_cast<XSComplexTypeDefinition*>(type));
    }
    sortBySchemaOrder(named, scan_.typeOrder);
    // A named type that derives from another can stand for it in a document (xsi:type), unless
    // the base or the element blocks that derivation.
    for (XSComplexTypeDefinition* type : named) {
      short methods = 0;
      for (XSTypeDefinition* base = type;
           base->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE;) {
        auto* complex = static_cast<XSComplexTypeDefinition*>(base);
        XSTypeDefinition* next = complex->getBaseType();
        if (next == nullptr || next == base || isXsd(next, u"anyType") ||
            next->getTypeCategory() != XSTypeDefinition::COMPLEX_TYPE)
          break;
        methods = static_cast<short>(methods | complex->getDerivationMethod());
        auto* ancestor = static_cast<XSComplexTypeDefinition*>(next);
        const short open = static_cast<short>(methods & ~ancestor->getProhibitedSubstitutions());
        if (open != 0 && !derived_.count(typeKey(ancestor)))
          derived_[typeKey(ancestor)] = {utf8(type->getName()), open};
        base = next;
      }
    }
    for (XSComplexTypeDefinition* type : named) {
      if (!isNil(type))
        reservedNames_[typeKey(type)] =
            unique(classNames_, identifier(utf8(type->getName()), true));
    }
    for (XSComplexTypeDefinition* type : named) {
      path_ = {"complexType '" + utf8(type->getName()) + "'"};
      checkType(type);
      if (!isNil(type)) classFor(type, "");
    }
    drain();

    std::vector<XSElementDeclaration*> elements;
    XSNamedMap<XSObject>* globals = xsmodel_->getComponents(XSConstants::ELEMENT_DECLARATION);
    for (XMLSize_t i = 0; globals != nullptr && i < globals->getLength(); ++i)
      elements.push_back(static_cast<XSElementDeclaration*>(globals->item(i)));
    sortBySchemaOrder(elements, scan_.elementOrder);
    std::set<std::string> rootNames;
    for (XSElementDeclaration* element : elements) {
      path_ = {"element '" + utf8(element->getName()) + "'"};
      checkElement(element);
      Root root;
      root.element = {utf8(element->getNamespace()), utf8(element->getName())};
      root.name = unique(rootNames, identifier(root.element.local, true));
      root.type = typeOf(element->getTypeDefinition(), root.element.local);
      model_.roots.push_back(root);
      drain();
    }
    nameMembers();
    box();
    order();
    return std::move(model_);
  }

 private:
  template <class T, class Order>
  static void sortBySchemaOrder(std::vector<T*>& items, const Order& order) {
    auto key = [&](T* item) {
      auto found = order.find({utf8(item->getNamespace()), utf8(item->getName())});
      auto position = found == order.end()
                          ? std::make_tuple(std::size_t(-1), XMLFileLoc(0), XMLFileLoc(0))
                          : found->second;
      return std::make_tuple(position, utf8(item->getNamespace()), utf8(item->getName()));
    };
    std::stable_sort(items.begin(), items.end(), [&](T* a, T* b) { return key(a) < key(b); });
  }

  std::string where() const {
    std::string result = file_ + ": ";
    for (std::size_t i = 0; i < path_.size(); ++i) result += (i ? " > " : "") + path_[i];
    return result;
  }
  [[noreturn]] void refuse(const std::string& construct) const {
    throw GeneratorError(exitUnsupported, where() + ": unsupported: " + construct);
  }

  // Xerces may hand out more than one object for a named type: they are told apart by name.
  static std::string typeKey(XSComplexTypeDefinition* type) {
    if (type->getAnonymous()) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(type));
    return utf8(type->getNamespace()) + " " + utf8(type->getName());
  }

  static bool isNil(XSComplexTypeDefinition* type) {
    XSAttributeUseList* uses = type->getAttributeUses();
    return type->getContentType() == XSComplexTypeDefinition::CONTENTTYPE_EMPTY &&
           (uses == nullptr || uses->size() == 0) && type->getAttributeWildcard() == nullptr;
  }

  void checkType(XSComplexTypeDefinition* type) const {
    if (isXsd(type, u"anyType"))
      refuse("xs:anyType content (an element without a type, or of type xs:anyType)");
    if (type->getAbstract()) refuse("abstract types (xsi:type polymorphism)");
    if (type->getContentType() == XSComplexTypeDefinition::CONTENTTYPE_MIXED)
      refuse("mixed content");
  }

  void checkElement(XSElementDeclaration* element) const {
    if (element->getTypeDefinition()->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE) {
      auto* type = static_cast<XSComplexTypeDefinition*>(element->getTypeDefinition());
      auto found = derived_.find(typeKey(type));
      if (found != derived_.end() &&
          (found->second.second & ~element->getDisallowedSubstitutions()) != 0)
        refuse("xsi:type polymorphism (complexType '" + found->second.first + "' derives from '" +
               utf8(type->getName()) +
               "', the type of this element; block=\"#all\" on the "
               "element or the base type rules it out)");
    }
    if (element->getAbstract()) refuse("abstract elements (substitution groups)");
    if (element->getNillable()) refuse("nillable elements (xsi:nil)");
    if (element->getSubstitutionGroupAffiliation() != nullptr) refuse("substitution groups");
  }

  ValueType typeOf(XSTypeDefinition* type, const std::string& hint) {
    ValueType value;
    if (type->getTypeCategory() == XSTypeDefinition::SIMPLE_TYPE) {
      value.kind = isBoolean(static_cast<XSSimpleTypeDefinition*>(type)) ? ValueType::Kind::Bool
                                                                         : ValueType::Kind::Text;
      return value;
    }
    auto* complex = static_cast<XSComplexTypeDefinition*>(type);
    checkType(complex);
    if (isNil(complex)) {
      value.kind = ValueType::Kind::Nil;
      return value;
    }
    value.kind = ValueType::Kind::Class;
    value.classIndex = classFor(complex, hint);
    return value;
  }

  std::size_t classFor(XSComplexTypeDefinition* type, const std::string& hint) {
    const std::string key = typeKey(type);
    auto found = classOf_.find(key);
    if (found != classOf_.end()) return found->second;
    Class c;
    if (type->getAnonymous()) {
      c.name = unique(classNames_, identifier(hint, true));
      c.comment = "the anonymous complex type of element <" + hint + "> (" +
                  where().substr(file_.size() + 2) + ")";
    } else {
      c.name = reservedNames_.at(key);
      c.comment = "complexType " + utf8(type->getName());
    }
    const std::size_t index = model_.classes.size();
    model_.classes.push_back(std::move(c));
    classOf_[key] = index;
    pending_.push_back({index, type, path_});
    return index;
  }

  void drain() {
    while (!pending_.empty()) {
      Pending next = pending_.front();
      pending_.erase(pending_.begin());
      const auto saved = path_;
      path_ = next.path;
      fill(next.index, next.type);
      path_ = saved;
    }
  }

  void fill(std::size_t index, XSComplexTypeDefinition* type) {
    Class c;
    if (XSAttributeUseList* uses = type->getAttributeUses()) {
      for (XMLSize_t i = 0; i < uses->size(); ++i) {
        XSAttributeUse* use = uses->elementAt(i);
        XSAttributeDeclaration* declaration = use->getAttrDeclaration();
        Attribute a;
        a.name = {utf8(declaration->getNamespace()), utf8(declaration->getName())};
        a.isBool = isBoolean(declaration->getTypeDefinition());
        a.required = use->getRequired();
        XSConstants::VALUE_CONSTRAINT constraint = use->getConstraintType();
        const XMLCh* value = use->getConstraintValue();
        if (constraint == XSConstants::VALUE_CONSTRAINT_NONE) {
          constraint = declaration->getConstraintType();
          value = declaration->getConstraintValue();
        }
        if (constraint != XSConstants::VALUE_CONSTRAINT_NONE) {
          a.defaultValue = utf8(value);
          a.fixed = constraint == XSConstants::VALUE_CONSTRAINT_FIXED;
        }
        c.attributes.push_back(a);
      }
    }
    // An extension's attributes: its base's first, in the base's order, then its own.
    std::vector<std::pair<std::string, std::string>> inherited;
    XSTypeDefinition* base = type->getBaseType();
    if (type->getDerivationMethod() == XSConstants::DERIVATION_EXTENSION && base != nullptr &&
        base->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE && !isXsd(base, u"anyType")) {
      if (XSAttributeUseList* uses =
              static_cast<XSComplexTypeDefinition*>(base)->getAttributeUses())
        for (XMLSize_t i = 0; i < uses->size(); ++i)
          inherited.emplace_back(utf8(uses->elementAt(i)->getAttrDeclaration()->getNamespace()),
                                 utf8(uses->elementAt(i)->getAttrDeclaration()->getName()));
    }
    auto rank = [&](const Attribute& a) {
      auto found =
          std::find(inherited.begin(), inherited.end(), std::make_pair(a.name.ns, a.name.local));
      return static_cast<std::size_t>(found - inherited.begin());
    };
    std::stable_sort(c.attributes.begin(), c.attributes.end(),
                     [&](const Attribute& a, const Attribute& b) { return rank(a) < rank(b); });
    if (XSWildcard* wildcard = type->getAttributeWildcard()) c.anyAttribute = wildcardOf(wildcard);
    switch (type->getContentType()) {
      case XSComplexTypeDefinition::CONTENTTYPE_EMPTY:
        c.content = Class::Content::Empty;
        break;
      case XSComplexTypeDefinition::CONTENTTYPE_SIMPLE:
        c.content = Class::Content::Simple;
        c.simpleIsBool = type->getSimpleType() != nullptr && isBoolean(type->getSimpleType());
        break;
      case XSComplexTypeDefinition::CONTENTTYPE_MIXED:
        refuse("mixed content");
      case XSComplexTypeDefinition::CONTENTTYPE_ELEMENT: {
        XSParticle* particle = type->getParticle();
        XSModelGroup* group =
            particle != nullptr && particle->getTermType() == XSParticle::TERM_MODELGROUP
                ? particle->getModelGroupTerm()
                : nullptr;
        if (group != nullptr && group->getCompositor() == XSModelGroup::COMPOSITOR_ALL) {
          c.content = Class::Content::All;
          c.allOptional = particle->getMinOccurs() == 0;
          if (group->getParticles() != nullptr && group->getParticles()->size() > 0xFFFF)
            refuse("xs:all with more than 65535 members");
          XSParticleList* children = group->getParticles();
          for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i)
            convert(children->elementAt(i), c.items, index);
          for (Item& item : c.items) item.heldOptional = c.allOptional;
        } else {
          c.content = Class::Content::Sequence;
          if (particle != nullptr) convert(particle, c.items, index);
        }
        break;
      }
    }
    c.name = model_.classes[index].name;
    c.comment = model_.classes[index].comment;
    model_.classes[index] = std::move(c);
  }

  // The element name that starts `items`, for naming what holds them.
  std::string firstName(const std::vector<Item>& items) const {
    if (items.empty()) return "empty";
    const Item& item = items.front();
    switch (item.kind) {
      case Item::Kind::Element:
        return item.name.local;
      case Item::Kind::Any:
        return "any";
      case Item::Kind::Group:
        return firstName(model_.classes[item.groupClass].items);
      case Item::Kind::Choice: {
        const Alternative& a = item.alternatives.front();
        return a.isElement ? a.name.local : firstName(model_.classes[a.groupClass].items);
      }
    }
    return "group";
  }

  std::size_t groupClass(XSParticle* particle, std::size_t owner, bool flatten) {
    std::vector<Item> items;
    if (flatten) {
      XSParticleList* children = particle->getModelGroupTerm()->getParticles();
      for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i)
        convert(children->elementAt(i), items, owner);
    } else {
      convert(particle, items, owner);
    }
    Class c;
    c.isGroup = true;
    c.content = Class::Content::Sequence;
    const std::string first = firstName(items);
    c.name = unique(classNames_, model_.classes[owner].name + identifier(first, true) + "Group");
    c.comment = "a group of members of " + model_.classes[owner].name + " starting with <" + first +
                "> (" + where().substr(file_.size() + 2) + ")";
    c.items = std::move(items);
    model_.classes.push_back(std::move(c));
    return model_.classes.size() - 1;
  }

  void alternatives(XSParticle* particle, std::vector<Alternative>& out, std::size_t owner) {
    XSParticleList* children = particle->getModelGroupTerm()->getParticles();
    for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i) {
      XSParticle* child = children->elementAt(i);
      const Occurs occurs = occursOf(child);
      if (occurs.max == 0) continue;
      if (occurs.one() && child->getTermType() == XSParticle::TERM_ELEMENT) {
        XSElementDeclaration* element = child->getElementTerm();
        path_.push_back("element '" + utf8(element->getName()) + "'");
        checkElement(element);
        Alternative a;
        a.name = {utf8(element->getNamespace()), utf8(element->getName())};
        a.type = typeOf(element->getTypeDefinition(), a.name.local);
        path_.pop_back();
        out.push_back(a);
      } else if (occurs.one() && child->getTermType() == XSParticle::TERM_MODELGROUP &&
                 child->getModelGroupTerm()->getCompositor() == XSModelGroup::COMPOSITOR_CHOICE) {
        alternatives(child, out, owner);
      } else {
        Alternative a;
        a.isElement = false;
        const bool sequence =
            occurs.one() && child->getTermType() == XSParticle::TERM_MODELGROUP &&
            child->getModelGroupTerm()->getCompositor() == XSModelGroup::COMPOSITOR_SEQUENCE;
        a.groupClass = groupClass(child, owner, sequence);
        out.push_back(a);
      }
    }
  }

  void convert(XSParticle* particle, std::vector<Item>& items, std::size_t owner) {
    const Occurs occurs = occursOf(particle);
    if (occurs.max == 0) return;
    Item item;
    item.occurs = occurs;
    switch (particle->getTermType()) {
      case XSParticle::TERM_EMPTY:
        return;
      case XSParticle::TERM_ELEMENT: {
        XSElementDeclaration* element = particle->getElementTerm();
        path_.push_back("element '" + utf8(element->getName()) + "'");
        checkElement(element);
        item.kind = Item::Kind::Element;
        item.name = {utf8(element->getNamespace()), utf8(element->getName())};
        item.type = typeOf(element->getTypeDefinition(), item.name.local);
        item.member = item.name.local;
        path_.pop_back();
        break;
      }
      case XSParticle::TERM_WILDCARD:
        item.kind = Item::Kind::Any;
        item.wildcard = wildcardOf(particle->getWildcardTerm());
        item.member = "any";
        break;
      case XSParticle::TERM_MODELGROUP: {
        XSModelGroup* group = particle->getModelGroupTerm();
        switch (group->getCompositor()) {
          case XSModelGroup::COMPOSITOR_ALL:
            refuse("xs:all inside another model group");
          case XSModelGroup::COMPOSITOR_SEQUENCE:
            if (occurs.one()) {
              XSParticleList* children = group->getParticles();
              for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i)
                convert(children->elementAt(i), items, owner);
              return;
            }
            item.kind = Item::Kind::Group;
            item.groupClass = groupClass(particle, owner, true);
            item.member =
                identifierBase(firstName(model_.classes[item.groupClass].items)) + "Group";
            break;
          case XSModelGroup::COMPOSITOR_CHOICE: {
            path_.push_back("choice");
            alternatives(particle, item.alternatives, owner);
            path_.pop_back();
            if (item.alternatives.empty()) return;
            item.kind = Item::Kind::Choice;
            item.simpleChoice = std::all_of(item.alternatives.begin(), item.alternatives.end(),
                                            [](const Alternative& a) { return a.isElement; });
            std::string name;
            for (const Alternative& a : item.alternatives) {
              const std::string part =
                  a.isElement ? a.name.local : firstName(model_.classes[a.groupClass].items);
              name += name.empty() ? identifierBase(part) : "Or" + identifier(part, true);
            }
            item.member = name;
            break;
          }
        }
        break;
      }
    }
    items.push_back(std::move(item));
  }

  static std::string identifierBase(const std::string& name) { return identifier(name, false); }

  // Member names: attributes first, then elements, each unique in its class and unlike any class.
  void nameMembers() {
    // The names of the methods and of the locals and parameters of generated bodies.
    static const std::set<std::string> methods = {
        "writeToDOM", "read", "write", "startsAt", "element",     "members", "other",
        "parent",     "next", "seen",  "start",    "alternative", "present", "index",
        "attribute",  "ns",   "group", "writeAt",  "written",     "found"};
    for (Class& c : model_.classes) {
      std::set<std::string> used = methods;
      used.insert(classNames_.begin(), classNames_.end());
      for (Attribute& a : c.attributes) a.member = unique(used, identifier(a.name.local, false));
      if (c.anyAttribute) c.anyAttributeMember = unique(used, "anyAttribute");
      if (c.content == Class::Content::Simple) c.valueMember = unique(used, "value");
      for (Item& item : c.items) item.member = unique(used, identifier(item.member, false));
      if (c.content == Class::Content::All && !c.items.empty())
        c.orderMember = unique(used, "memberOrder");
    }
  }

  // Calls `each(index, boxed)` for every class `item` holds: an element's class, a group's class,
  // and the class or group of each alternative; `boxed` is the flag of the member or alternative
  // that holds it.
  template <typename ItemT, typename Each>
  static void forEachHeldClass(ItemT& item, Each each) {
    if (item.kind == Item::Kind::Element && item.type.kind == ValueType::Kind::Class)
      each(item.type.classIndex, item.boxed);
    if (item.kind == Item::Kind::Group) each(item.groupClass, item.boxed);
    for (auto& a : item.alternatives) {
      if (!a.isElement)
        each(a.groupClass, a.boxed);
      else if (a.type.kind == ValueType::Kind::Class)
        each(a.type.classIndex, a.boxed);
    }
  }

  // Members that hold a class of their own strongly connected set by value are boxed.
  void box() {
    const std::size_t n = model_.classes.size();
    std::vector<std::vector<std::size_t>> edges(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (const Item& item : model_.classes[i].items) {
        if (item.occurs.max != 1) continue;
        forEachHeldClass(item, [&](std::size_t held, bool) { edges[i].push_back(held); });
      }
    }
    // Reachability is enough at schema sizes: i and j share a cycle when each reaches the other.
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::size_t> stack(edges[i].begin(), edges[i].end());
      while (!stack.empty()) {
        std::size_t j = stack.back();
        stack.pop_back();
        if (reach[i][j]) continue;
        reach[i][j] = true;
        stack.insert(stack.end(), edges[j].begin(), edges[j].end());
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (Item& item : model_.classes[i].items) {
        if (item.occurs.max != 1) continue;
        forEachHeldClass(item, [&](std::size_t held, bool& boxed) { boxed = reach[held][i]; });
      }
    }
  }

  // Classes are defined after the classes they hold by value.
  void order() {
    const std::size_t n = model_.classes.size();
    std::vector<int> state(n, 0);
    std::vector<std::size_t> sorted;
    std::function<void(std::size_t)> visit = [&](std::size_t i) {
      if (state[i] != 0) return;
      state[i] = 1;
      for (const Item& item : model_.classes[i].items) {
        forEachHeldClass(item, [&](std::size_t held, bool boxed) {
          if (!boxed) visit(held);
        });
      }
      state[i] = 2;
      sorted.push_back(i);
    };
    for (std::size_t i = 0; i < n; ++i) visit(i);
    std::vector<std::size_t> position(n);
    for (std::size_t i = 0; i < n; ++i) position[sorted[i]] = i;
    std::vector<Class> classes;
    for (std::size_t i : sorted) classes.push_back(std::move(model_.classes[i]));
    auto remap = [&](std::size_t& index) { index = position[index]; };
    for (Class& c : classes) {
      for (Item& item : c.items) forEachHeldClass(item, [&](std::size_t& held, bool) { remap(held); });
    }
    for (Root& root : model_.roots)
      if (root.type.kind == ValueType::Kind::Class) remap(root.type.classIndex);
    model_.classes = std::move(classes);
  }

  struct Pending {
    std::size_t index;
    XSComplexTypeDefinition* type;
    std::vector<std::string> path;
  };

  XSModel* xsmodel_;
  const ScanResult& scan_;
  std::string file_;
  Model model_;
  std::set<std::string> classNames_;
  std::map<std::string, std::string> reservedNames_;
  std::map<std::string, std::size_t> classOf_;
  // Named types that another named type may stand for: the first such type and the methods open.
  std::map<std::string, std::pair<std::string, short>> derived_;
  std::vector<Pending> pending_;
  std::vector<std::string> path_;
};

}  // namespace

Model loadSchema(const std::string& given) {
  std::error_code error;
  if (std::filesystem::is_directory(given, error) || !std::ifstream(given, std::ios::binary))
    throw GeneratorError(exitUnreadable, given + ": cannot read the schema file");
  const std::string path = std::filesystem::absolute(given, error).lexically_normal().string();
  std::unique_ptr<XMLGrammarPool> pool(new XMLGrammarPoolImpl(XMLPlatformUtils::fgMemoryManager));
  FirstError errors;
  LocalOnly resolver(errors);
  SecurityManager security;
  security.setEntityExpansionLimit(1000);
  XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, pool.get());
  parser.setDoNamespaces(true);
  parser.setDoSchema(true);
  parser.setValidationSchemaFullChecking(true);
  parser.setHandleMultipleImports(true);
  parser.setLoadExternalDTD(false);
  parser.setSecurityManager(&security);
  parser.setErrorHandler(&errors);
  parser.setXMLEntityResolver(&resolver);
  const std::u16string widePath = [&] {
    TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(path.data()), path.size(), "UTF-8");
    return std::u16string(wide.str(), wide.length());
  }();
  Grammar* grammar = nullptr;
  try {
    grammar = parser.loadGrammar(widePath.c_str(), Grammar::SchemaGrammarType, true);
  } catch (const XMLException& e) {
    errors.set(path + ": " + utf8(e.getMessage()));
  } catch (const SAXException& e) {
    errors.set(path + ": " + utf8(e.getMessage()));
  }
  if (errors.any()) throw GeneratorError(exitInvalid, errors.message());
  if (grammar == nullptr) throw GeneratorError(exitInvalid, path + ": not an XML Schema");
  bool changed = false;
  XSModel* xsmodel = pool->getXSModel(changed);
  if (xsmodel == nullptr) throw GeneratorError(exitInvalid, path + ": not an XML Schema");

  // The main document first, then the documents it includes and imports, breadth first.
  ScanResult scan;
  std::vector<std::string> read{path};
  std::vector<std::string> inherited{std::string()};
  for (std::size_t index = 0; index < read.size(); ++index) {
    try {
      const std::u16string wide = [&] {
        TranscodeFromStr units(reinterpret_cast<const XMLByte*>(read[index].data()),
                               read[index].size(), "UTF-8");
        return std::u16string(units.str(), units.length());
      }();
      const std::size_t named = scan.locations.size();
      scanDocument(wide.c_str(), index, inherited[index], scan);
      for (std::size_t k = named; k < scan.locations.size(); ++k) {
        std::string location = scan.locations[k].location;
        if (location.rfind("file://", 0) == 0)
          location = fileOf(location.substr(7));
        else if (location.find("://") != std::string::npos)
          continue;
        std::filesystem::path next(location);
        if (next.is_relative()) next = std::filesystem::path(read[index]).parent_path() / next;
        const std::string normal = next.lexically_normal().string();
        if (std::find(read.begin(), read.end(), normal) == read.end()) {
          read.push_back(normal);
          inherited.push_back(scan.locations[k].inheritedNamespace);
        }
      }
    } catch (const SAXParseException& e) {
      throw GeneratorError(exitInvalid,
                           located(e.getSystemId(), e.getLineNumber(), e.getColumnNumber()) + ": " +
                               utf8(e.getMessage()));
    } catch (const XMLException& e) {
      throw GeneratorError(exitInvalid, read[index] + ": " + utf8(e.getMessage()));
    }
  }
  std::string file = given;
  if (std::size_t slash = file.find_last_of('/'); slash != std::string::npos)
    file.erase(0, slash + 1);
  Model model = Builder(xsmodel, scan, file).build();
  model.documents = std::move(read);
  return model;
}

}  // namespace quendel::gen
