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
are compared as a multiset. The text of an element declared with a built-in numeric type
(xs:float, xs:double, xs:decimal and the integers) is compared by value, as the typed classes
read it: "2147483647" and "2147483648" are one xs:float, "24.90" and "24.9" one xs:decimal, and
" 7 " is 7 (an xs:float value is made by rounding to a double and then to a float, which differs
from rounding once only for texts within a hair of the midpoint between two floats). With --exact every text is compared exactly, as classes that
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


# ---- the schema: which element paths have xs:all content ----------------------------------

def _xsd_children(node, local=None):
    return [c for c in node.childNodes
            if c.nodeType == Node.ELEMENT_NODE and c.namespaceURI == XSD
            and (local is None or c.localName == local)]


def _unprefixed(qname):
    return qname.split(":", 1)[-1]


class SchemaModel:
    """The global elements, complex types and groups of a schema and the schemas it includes."""

    def __init__(self, path):
        self.elements = {}
        self.types = {}
        self.groups = {}
        pending = [os.path.abspath(path)]
        seen = set()
        while pending:
            current = pending.pop()
            if current in seen:
                continue
            seen.add(current)
            root = xml.dom.minidom.parse(current).documentElement
            for child in _xsd_children(root):
                name = child.getAttribute("name")
                if child.localName in ("include", "import", "redefine"):
                    location = child.getAttribute("schemaLocation")
                    if location:
                        pending.append(os.path.join(os.path.dirname(current), location))
                elif child.localName == "element":
                    self.elements[name] = child
                elif child.localName == "complexType":
                    self.types[name] = child
                elif child.localName == "group":
                    self.groups[name] = child

    def _complex_type(self, element):
        inline = _xsd_children(element, "complexType")
        if inline:
            return inline[0]
        type_name = element.getAttribute("type")
        return self.types.get(_unprefixed(type_name)) if type_name else None

    def _model(self, complex_type):
        """The compositor of a complex type's content (following complexContent derivation)."""
        steps = 0
        while complex_type is not None and steps < 64:
            steps += 1
            for child in _xsd_children(complex_type):
                if child.localName in ("all", "sequence", "choice", "group"):
                    return child
                if child.localName == "complexContent":
                    derivation = _xsd_children(child)[0]
                    own = [c for c in _xsd_children(derivation)
                           if c.localName in ("all", "sequence", "choice", "group")]
                    if own:
                        return own[0]
                    complex_type = self.types.get(_unprefixed(derivation.getAttribute("base")))
                    break
            else:
                return None
        return None

    def _member_elements(self, compositor):
        """The element declarations a compositor holds, through nested compositors and groups."""
        found = []
        stack = [compositor]
        while stack:
            node = stack.pop()
            if node.localName == "group" and node.getAttribute("ref"):
                node = self.groups[_unprefixed(node.getAttribute("ref"))]
            for child in _xsd_children(node):
                if child.localName == "element":
                    found.append(child)
                elif child.localName in ("all", "sequence", "choice", "group"):
                    stack.append(child)
        return found

    def _element_only(self, complex_type):
        """Whether a complex type's content is elements only (or empty): not simple, not mixed."""
        if complex_type is None or complex_type.getAttribute("mixed") == "true":
            return False
        for child in _xsd_children(complex_type):
            if child.localName == "simpleContent":
                return False
            if child.localName == "complexContent" and child.getAttribute("mixed") == "true":
                return False
        return True

    def content_paths(self):
        """Element paths (tuples of local names from the root) whose content is elements only,
        those of them whose content model is xs:all, and those of a built-in numeric type (a
        dictionary of path to type)."""
        element_only = set()
        unordered = set()
        valued = {}
        stack = [((name,), element) for name, element in self.elements.items()]
        while stack:
            path, element = stack.pop()
            if len(path) > 64:
                continue
            if element.getAttribute("ref"):
                element = self.elements[_unprefixed(element.getAttribute("ref"))]
            type_name = element.getAttribute("type")
            if type_name and _unprefixed(type_name) in VALUED and ":" in type_name:
                valued[path] = _unprefixed(type_name)
            complex_type = self._complex_type(element)
            if self._element_only(complex_type):
                element_only.add(path)
            model = self._model(complex_type)
            if model is None:
                continue
            if model.localName == "all":
                unordered.add(path)
            for member in self._member_elements(model):
                name = member.getAttribute("name") or _unprefixed(member.getAttribute("ref"))
                stack.append((path + (name,), member))
        return element_only, unordered, valued


# ---- documents -----------------------------------------------------------------------------

def canonical(path, element_only, unordered, valued):
    """A comparable form of the document in `path`: nested tuples, built without recursion."""
    root = xml.dom.minidom.parse(path).documentElement
    done = {}
    stack = [(root, (root.localName,), False)]
    while stack:
        node, names, visited = stack.pop()
        elements = [c for c in node.childNodes if c.nodeType == Node.ELEMENT_NODE]
        if not visited:
            stack.append((node, names, True))
            for child in elements:
                stack.append((child, names + (child.localName,), False))
            continue
        attributes = tuple(sorted(
            ((a.namespaceURI or "", a.localName), a.value)
            for a in node.attributes.values()
            if not (a.name == "xmlns" or a.name.startswith("xmlns:"))))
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
        if elements or names in element_only:
            content = [c for c in content if c[0] == "element" or c[1].strip(" \t\r\n") != ""]
            if names in unordered:
                content.sort(key=repr)
        else:
            content = [c for c in content if c[1] != ""]
            if names in valued:
                content = [("text", value_of(valued[names], c[1])) for c in content] or [
                    ("text", value_of(valued[names], ""))]
        done[id(node)] = ((node.namespaceURI or "", node.localName), attributes, tuple(content))
    return done[id(root)]


def first_difference(a, b, unordered):
    """The element path where two canonical forms first differ, and what differs there."""
    stack = [(a, b, "/" + a[0][1], (a[0][1],))]
    while stack:
        x, y, path, names = stack.pop()
        if x[0] != y[0]:
            return path, f"element {x[0]} written as {y[0]}"
        if x[1] != y[1]:
            return path, f"attributes {dict(x[1])} written as {dict(y[1])}"
        if len(x[2]) != len(y[2]) or any(p[0] != q[0] for p, q in zip(x[2], y[2])):
            shape = lambda content: [c[1][0][1] if c[0] == "element" else "text" for c in content]
            return path, f"content {shape(x[2])} written as {shape(y[2])}"
        index = 0  # among the element children
        for p, q in zip(x[2], y[2]):
            if p[0] == "text" and p[1] != q[1]:
                return path, f"text {p[1]!r} written as {q[1]!r}"
            if p[0] == "element":
                index += 1
                if p[1] != q[1]:
                    name = p[1][0][1]
                    step = name if names in unordered else f"{name}[{index}]"
                    stack.append((p[1], q[1], f"{path}/{step}", names + (name,)))
    return "", "equal"


def compare(job):
    original, written, element_only, unordered, valued = job
    try:
        a = canonical(original, element_only, unordered, valued)
        b = canonical(written, element_only, unordered, valued)
    except Exception as error:  # a file that minidom cannot read is a difference too
        return f"{written}: {error}"
    if a == b:
        return None
    where, what = first_difference(a, b, unordered)
    return f"{written}: at {where}: {what}"


def main(argv):
    exact = len(argv) > 1 and argv[1] == "--exact"
    if exact:
        argv = argv[:1] + argv[2:]
    if len(argv) != 5:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    schema, originals, written, manifest = argv[1:]
    element_only, unordered, valued = SchemaModel(schema).content_paths()
    element_only, unordered = frozenset(element_only), frozenset(unordered)
    if exact:
        valued = {}
    jobs = []
    rejected = []
    problems = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "written" and len(fields) == 2:
                jobs.append((os.path.join(originals, fields[1]),
                             os.path.join(written, fields[1]), element_only, unordered,
                             valued))
            elif fields[0] == "rejected" and len(fields) == 3:
                rejected.append((fields[1], fields[2]))
            else:
                problems.append(f"{manifest}: unreadable line {line!r}")
    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        differences = [d for d in pool.map(compare, jobs, chunksize=64) if d is not None]
    name = os.path.basename(schema)
    print(f"{name}: {len(jobs)} documents written back, {len(jobs) - len(differences)} equal to "
          f"their originals as infosets, {len(differences)} different; {len(rejected)} rejected "
          f"by the classes; element-only content at {len(element_only)} element paths, xs:all at "
          f"{len(unordered)}")
    for document, reason in rejected:
        print(f"  rejected {document}: {reason}")
    for line in problems + differences:
        print(f"  DIFFERENT {line}")
    return 1 if problems or differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
