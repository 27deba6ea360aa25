#!/usr/bin/env python3
"""Checks that documents written back by binding classes carry the infoset of their originals.

    infoset_equal.py [--exact] SCHEMA ORIGINALS WRITTEN MANIFEST

MANIFEST lists one document a line, "written<TAB>NAME" or "rejected<TAB>NAME<TAB>REASON": NAME is
a file in ORIGINALS and, when written, in WRITTEN. Both files of a written document are read with
xml.dom.minidom (an XML reader independent of the classes and of Xerces-C) and compared as XML
infosets: element names (namespace and local name), attributes (namespace declarations aside) and
character data. Comments and processing instructions are left out, CDATA sections count as text,
and whitespace-only text between elements (formatting) is left out, as is whitespace-only text in
an element whose type in SCHEMA has element-only or empty content; the text of any other element
without element children is compared exactly. Children are compared in order, except those of an element
whose content model in SCHEMA is xs:all, where the schema gives the order no meaning: there they
are compared as a multiset. An element's type is its xsi:type, else the type its declaration in
the parent's type gives (the members of the types extended included), else that of the global
element of its name and namespace (a substitution group member); SCHEMA's includes, imports and
redefines are followed. An attribute that the element's type gives a default or fixed value
counts with that value where it is absent, as a validating reader sees it. The text of an
element declared with a built-in numeric type (xs:float, xs:double, xs:decimal and the integers)
is compared by value, as the typed classes read it: "2147483647" and "2147483648" are one
xs:float, "24.90" and "24.9" one xs:decimal, and " 7 " is 7 (an xs:float value is made by rounding
to a double and then to a float, which differs from rounding once only for texts within a hair of
the midpoint between two floats). With --exact every text is compared exactly, as classes that
keep every value as its text must write it.

Prints the counts and every difference found (its element path); exits 1 if a written document
differs or a manifest entry names a missing file, 2 on a usage error.
"""
import concurrent.futures
import decimal
import os
import struct
import sys
import xml.dom.minidom
from xml.dom import Node

XSD = "http://www.w3.org/2001/XMLSchema"

# The built-in types whose text is compared by value, and how a value is made of a text.
INTEGERS = ("integer", "nonNegativeInteger", "positiveInteger", "nonPositiveInteger",
            "negativeInteger", "long", "int", "short", "byte", "unsignedLong", "unsignedInt",
            "unsignedShort", "unsignedByte")
VALUED = ("float", "double", "decimal") + INTEGERS


def value_of(kind, text):
    """A comparable value of `text` as the built-in type `kind`; the text itself when it is not
    one."""
    t = text.strip(" \t\r\n")
    try:
        if kind in INTEGERS:
            return ("integer", int(t))
        if kind == "decimal":
            if "e" in t.lower() or t in ("", ".", "+", "-") or not t.lstrip("+-").replace(".", "", 1).isdigit():
                return text
            d = decimal.Decimal(t)
            return ("decimal", "0" if d == 0 else str(d.normalize()))
        if t in ("INF", "-INF", "NaN"):
            return (kind, t)
        number = float(t)
        if kind == "float":
            number = struct.unpack("<f", struct.pack("<f", number))[0]
        return (kind, repr(number))
    except (ValueError, OverflowError, decimal.InvalidOperation):
        return text

# Set by --exact: every text compared as written.
EXACT = False


# ---- the schema: which elements have element-only or xs:all content ------------------------

XSI = "http://www.w3.org/2001/XMLSchema-instance"
COMPOSITORS = ("all", "sequence", "choice", "group")


def _xsd_children(node, local=None):
    return [c for c in node.childNodes
            if c.nodeType == Node.ELEMENT_NODE and c.namespaceURI == XSD
            and (local is None or c.localName == local)]


def _resolve(node, qname):
    """The (namespace, local name) of a QName written in an attribute of `node` (a schema
    component or a document element), its prefix looked up in the namespace declarations in scope."""
    prefix, _, local = qname.rpartition(":")
    attribute = "xmlns:" + prefix if prefix else "xmlns"
    if prefix == "xml":
        return ("http://www.w3.org/XML/1998/namespace", local)
    while node is not None and node.nodeType == Node.ELEMENT_NODE:
        if node.hasAttribute(attribute):
            return (node.getAttribute(attribute), local)
        node = node.parentNode
    return ("", local)


class SchemaModel:
    """The global elements, complex types and groups of a schema and of the schemas it includes,
    imports or redefines, by namespace and name; and, for a complex type, whether its content is
    elements only, whether it is xs:all, and the element declarations it holds (those of the
    types it extends included). Computed per type as documents need it, so that recursive and
    large schema sets cost no more than the documents compared."""

    def __init__(self, path):
        self.elements = {}
        self.types = {}
        self.groups = {}
        self.attribute_groups = {}
        self.attributes = {}
        self._schema = {}  # a schema document's root -> (target namespace, elements qualified)
        self._content = {}
        self._defaults = {}
        pending = [os.path.abspath(path)]
        seen = set()
        while pending:
            current = pending.pop()
            if current in seen:
                continue
            seen.add(current)
            root = xml.dom.minidom.parse(current).documentElement
            target = root.getAttribute("targetNamespace")
            qualified = root.getAttribute("elementFormDefault") == "qualified"
            self._schema[id(root)] = (target, qualified)
            for child in _xsd_children(root):
                name = child.getAttribute("name")
                if child.localName in ("include", "import", "redefine"):
                    location = child.getAttribute("schemaLocation")
                    if location:
                        pending.append(os.path.join(os.path.dirname(current), location))
                elif child.localName == "element":
                    self.elements[(target, name)] = child
                elif child.localName == "complexType":
                    self.types[(target, name)] = child
                elif child.localName == "group":
                    self.groups[(target, name)] = child
                elif child.localName == "attributeGroup":
                    self.attribute_groups[(target, name)] = child
                elif child.localName == "attribute":
                    self.attributes[(target, name)] = child

    def global_element(self, key):
        return self.elements.get(key)

    def element_type(self, element):
        """The complex type of an element declaration (a reference followed); None for a simple
        type, anyType or an unknown one."""
        if element.getAttribute("ref"):
            element = self.elements.get(_resolve(element, element.getAttribute("ref")))
            if element is None:
                return None
        inline = _xsd_children(element, "complexType")
        if inline:
            return inline[0]
        type_name = element.getAttribute("type")
        return self.types.get(_resolve(element, type_name)) if type_name else None

    def named_type(self, node, qname):
        return self.types.get(_resolve(node, qname))

    def valued_kind(self, element):
        """The built-in numeric type an element declaration gives its text (a reference
        followed), or None."""
        if EXACT or element is None:
            return None
        if element.getAttribute("ref"):
            element = self.elements.get(_resolve(element, element.getAttribute("ref")))
            if element is None:
                return None
        type_name = element.getAttribute("type")
        if not type_name:
            return None
        namespace, local = _resolve(element, type_name)
        return local if namespace == XSD and local in VALUED else None

    def _key(self, element):
        """The (namespace, local name) an element declaration gives its elements."""
        if element.getAttribute("ref"):
            return _resolve(element, element.getAttribute("ref"))
        target, qualified = self._schema[id(element.ownerDocument.documentElement)]
        form = element.getAttribute("form")
        parent = element.parentNode
        is_global = parent is element.ownerDocument.documentElement
        if is_global or form == "qualified" or (not form and qualified):
            return (target, element.getAttribute("name"))
        return ("", element.getAttribute("name"))

    def _member_elements(self, compositor, found):
        stack = [compositor]
        steps = 0
        while stack and steps < 100000:
            steps += 1
            node = stack.pop()
            if node.localName == "group" and node.getAttribute("ref"):
                node = self.groups.get(_resolve(node, node.getAttribute("ref")))
                if node is None:
                    continue
            for child in _xsd_children(node):
                if child.localName == "element":
                    key = self._key(child)
                    if child.getAttribute("ref"):
                        child = self.elements.get(key, child)
                    found.setdefault(key, child)
                elif child.localName in COMPOSITORS:
                    stack.append(child)

    def _attribute_defaults(self, holder, found, depth=0):
        """The default and fixed values of the attributes `holder` (a complex type, extension,
        restriction or attribute group) declares, through attribute group references."""
        if depth > 32:
            return
        for child in _xsd_children(holder):
            if child.localName == "attribute":
                declaration = child
                if child.getAttribute("ref"):
                    key = _resolve(child, child.getAttribute("ref"))
                    declaration = self.attributes.get(key, child)
                else:
                    root = child.ownerDocument.documentElement
                    target = root.getAttribute("targetNamespace")
                    form = child.getAttribute("form") or root.getAttribute("attributeFormDefault")
                    key = (target if form == "qualified" else "", child.getAttribute("name"))
                for source in (child, declaration):
                    for which in ("default", "fixed"):
                        if source.hasAttribute(which) and child.getAttribute("use") != "prohibited":
                            found.setdefault(key, source.getAttribute(which))
            elif child.localName == "attributeGroup" and child.getAttribute("ref"):
                group = self.attribute_groups.get(_resolve(child, child.getAttribute("ref")))
                if group is not None:
                    self._attribute_defaults(group, found, depth + 1)

    def defaults(self, complex_type):
        """{(namespace, name): value} of the attributes with a default or fixed value that a
        complex type declares (those of the types it derives from included): what a validating
        reader sees where the attribute is absent."""
        if complex_type is None:
            return {}
        cached = self._defaults.get(id(complex_type))
        if cached is not None:
            return cached
        found = {}
        current = complex_type
        steps = 0
        while current is not None and steps < 64:
            steps += 1
            self._attribute_defaults(current, found)
            base = None
            for child in _xsd_children(current):
                if child.localName in ("complexContent", "simpleContent"):
                    for derivation in _xsd_children(child):
                        if derivation.localName in ("extension", "restriction"):
                            self._attribute_defaults(derivation, found)
                            base = self.named_type(derivation, derivation.getAttribute("base"))
            current = base
        self._defaults[id(complex_type)] = found
        return found

    def content(self, complex_type):
        """(element only, xs:all, {(namespace, name): element declaration}) of a complex type;
        None gives (False, False, {})."""
        if complex_type is None:
            return (False, False, {})
        cached = self._content.get(id(complex_type))
        if cached is not None:
            return cached
        element_only = True
        unordered = False
        members = {}
        current = complex_type
        steps = 0
        while current is not None and steps < 64:
            steps += 1
            if current.getAttribute("mixed") == "true":
                element_only = False
            base = None
            for child in _xsd_children(current):
                if child.localName in COMPOSITORS:
                    unordered = unordered or child.localName == "all"
                    self._member_elements(child, members)
                elif child.localName == "simpleContent":
                    element_only = False
                elif child.localName == "complexContent":
                    if child.getAttribute("mixed") == "true":
                        element_only = False
                    for derivation in _xsd_children(child):
                        if derivation.localName not in ("extension", "restriction"):
                            continue
                        for own in _xsd_children(derivation):
                            if own.localName in COMPOSITORS:
                                unordered = unordered or own.localName == "all"
                                self._member_elements(own, members)
                        if derivation.localName == "extension":
                            base = self.named_type(derivation, derivation.getAttribute("base"))
            current = base
        result = (element_only, unordered, members)
        self._content[id(complex_type)] = result
        return result


# ---- documents -----------------------------------------------------------------------------

def canonical(path, model):
    """A comparable form of the document in `path`: nested tuples, built without recursion. Each
    element's complex type is its xsi:type, else that of its declaration in its parent's type,
    else that of the global element of its name (a member of a substitution group)."""
    root = xml.dom.minidom.parse(path).documentElement
    done = {}

    def type_of(node, declaration):
        if node.hasAttributeNS(XSI, "type"):
            named = model.named_type(node, node.getAttributeNS(XSI, "type"))
            if named is not None:
                return named
        return model.element_type(declaration) if declaration is not None else None

    key = (root.namespaceURI or "", root.localName)
    declared = model.global_element(key)
    stack = [(root, type_of(root, declared), False, model.valued_kind(declared))]
    while stack:
        node, complex_type, visited, kind = stack.pop()
        element_only, unordered, members = model.content(complex_type)
        elements = [c for c in node.childNodes if c.nodeType == Node.ELEMENT_NODE]
        if not visited:
            stack.append((node, complex_type, True, kind))
            for child in elements:
                key = (child.namespaceURI or "", child.localName)
                declaration = members.get(key) or model.global_element(key)
                stack.append((child, type_of(child, declaration), False,
                              model.valued_kind(declaration)))
            continue
        present = {((a.namespaceURI or "", a.localName), a.value)
                   for a in node.attributes.values()
                   if not (a.name == "xmlns" or a.name.startswith("xmlns:"))}
        named = {name for name, _ in present}
        present.update((name, value) for name, value in model.defaults(complex_type).items()
                       if name not in named)
        attributes = tuple(sorted(present))
        # Text runs: text and CDATA joined across the comments and instructions left out.
        content = []
        text = []
        for child in node.childNodes:
            if child.nodeType in (Node.TEXT_NODE, Node.CDATA_SECTION_NODE):
                text.append(child.data)
            elif child.nodeType == Node.ELEMENT_NODE:
                content.append(("text", "".join(text)))
                text = []
                content.append(("element", done.pop(id(child))))
        content.append(("text", "".join(text)))
        if elements or (complex_type is not None and element_only):
            content = [c for c in content if c[0] == "element" or c[1].strip(" \t\r\n") != ""]
            if unordered:
                content.sort(key=repr)
        elif kind is not None:
            content = [("text", value_of(kind, "".join(c[1] for c in content)))]
        else:
            content = [c for c in content if c[1] != ""]
        done[id(node)] = ((node.namespaceURI or "", node.localName), attributes, tuple(content))
    return done[id(root)]


def first_difference(a, b):
    """The element path where two canonical forms first differ, and what differs there."""
    stack = [(a, b, "/" + a[0][1])]
    while stack:
        x, y, path = stack.pop()
        if x[0] != y[0]:
            return path, f"element {x[0]} written as {y[0]}"
        if x[1] != y[1]:
            return path, f"attributes {dict(x[1])} written as {dict(y[1])}"
        if len(x[2]) != len(y[2]) or any(p[0] != q[0] for p, q in zip(x[2], y[2])):
            shape = lambda content: [c[1][0][1] if c[0] == "element" else "text" for c in content]
            return path, f"content {shape(x[2])} written as {shape(y[2])}"
        index = 0  # among the element children (in sorted order under xs:all)
        for p, q in zip(x[2], y[2]):
            if p[0] == "text" and p[1] != q[1]:
                return path, f"text {p[1]!r} written as {q[1]!r}"
            if p[0] == "element":
                index += 1
                if p[1] != q[1]:
                    stack.append((p[1], q[1], f"{path}/{p[1][0][1]}[{index}]"))
    return "", "equal"


_model = None


def _load(schema):
    global _model
    if _model is None:
        _model = SchemaModel(schema)


def compare(job):
    original, written = job
    try:
        a = canonical(original, _model)
        b = canonical(written, _model)
    except Exception as error:  # a file that minidom cannot read is a difference too
        return f"{written}: {error}"
    if a == b:
        return None
    where, what = first_difference(a, b)
    return f"{written}: at {where}: {what}"


def main(argv):
    global EXACT
    if len(argv) > 1 and argv[1] == "--exact":
        EXACT = True
        argv = argv[:1] + argv[2:]
    if len(argv) != 5:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    schema, originals, written, manifest = argv[1:]
    _load(schema)  # before the workers start, which inherit it where processes fork
    jobs = []
    rejected = []
    problems = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "written" and len(fields) == 2:
                jobs.append((os.path.join(originals, fields[1]), os.path.join(written, fields[1])))
            elif fields[0] == "rejected" and len(fields) == 3:
                rejected.append((fields[1], fields[2]))
            else:
                problems.append(f"{manifest}: unreadable line {line!r}")
    workers = max(1, min(4, os.cpu_count() or 1, len(jobs)))
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers, initializer=_load,
                                                initargs=(schema,)) as pool:
        differences = [d for d in pool.map(compare, jobs, chunksize=64) if d is not None]
    name = os.path.basename(schema)
    print(f"{name}: {len(jobs)} documents written back, {len(jobs) - len(differences)} equal to "
          f"their originals as infosets, {len(differences)} different; {len(rejected)} rejected "
          f"by the classes; {len(_model.types)} complex types and {len(_model.elements)} global "
          f"elements known")
    for document, reason in rejected:
        print(f"  rejected {document}: {reason}")
    for line in problems + differences:
        print(f"  DIFFERENT {line}")
    return 1 if problems or differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
