// Document functions: parse, read, write and serialise for each global element, and for a root
// with a repeated member the functions and writer classes that stream it.
#include "cpp_emitter.hpp"

#include <string>
#include <vector>

namespace quendel::gen::emit {
namespace {

// `c` with every member named through `object` ("head."), for statements outside the class.
Class through(const Class& c, const std::string& object) {
  // The model's class keeps its bare names, since only this copy changes. The object is joined on
  // as plain text: "head." and a member title give "head.title", so the object must bring its own
  // dot.
  Class copy = c;
  for (Attribute& a : copy.attributes) a.member = object + a.member;
  // An empty name means that the class has no such member. It has to stay empty, because code such
  // as the headUsed test in streamDefinitions asks for emptiness, and a bare "head." would pass
  // for a member.
  if (!copy.anyAttributeMember.empty()) copy.anyAttributeMember = object + copy.anyAttributeMember;
  if (!copy.schemaLocationsMember.empty())
    copy.schemaLocationsMember = object + copy.schemaLocationsMember;
  for (Item& item : copy.items) item.member = object + item.member;
  return copy;
}

// The streamed member of `root`, and the values of the variables that describe it.
struct Streamed {
  // root.type.index is used as an index into the classes, so the root must be of a class type, and
  // stream.item must be a valid index into that class's items.
  Streamed(const Context& ctx, const Root& root, const Root::Stream& stream)
      : c(ctx.model.classes[root.type.index]),
        item(c.items[stream.item]),
        value(ctx.valueType(root.type, false)),
        itemType(ctx.valueType(item.type, false)),
        rootText(Context::xmlText(root.element)),
        child(Context::xmlText(item.name)) {}
  // These two refer into ctx.model, so a Streamed may be used only while the model's classes stay
  // in place. Fields are initialised in the order of declaration: item needs c, and itemType and
  // child need item, so c and item have to stay first.
  const Class& c;
  const Item& item;
  const std::string value, itemType, rootText, child;
};

// Prints both readers and the writer class from one template. The signatures have to agree with
// those streamDefinitions prints; the default arguments stand only here, since C++ does not allow
// them to be repeated in the definitions.
void streamDeclarations(Printer& p, const Context& ctx, const Root& root,
                        const Root::Stream& stream) {
  const Streamed s(ctx, root, stream);
  // In the printed class head_ has to be declared before writer_: the constructor initialises
  // writer_ with start(path, head_, options), which reads head_, and members are built in the
  // order of declaration.
  p.emit({{"v", s.value},
          {"n", root.name},
          {"root", s.rootText},
          {"child", s.child},
          {"t", s.itemType},
          {"m", s.item.member},
          {"f", stream.function},
          {"w", stream.writer}},
         "// Documents whose element is $root$, read and written one $child$ at a time, so that "
         "memory\n"
         "// stays bounded by the largest $child$ however long the document is (options.maxBytes "
         "bounds\n"
         "// the whole file: raise it for larger ones).\n"
         "//\n"
         "// Reads the file `path` as parse$n$File does, calling `handle` with each $child$ in "
         "document\n"
         "// order, each one released before the next is read; returns how many there were. "
         "`head` gets\n"
         "// the rest of the document element: its attributes and the members before the first "
         "$child$\n"
         "// by the first call of `handle` (which may refer to it), every member but $m$ once the\n"
         "// function returns (head.$m$ is left empty). A document that parse$n$File refuses is "
         "refused "
         "too,\n"
         "// after the $child$ elements before the fault were handed out.\n"
         "std::uint64_t $f$(const std::string& path, $v$& head,\n"
         "    const std::function<void($t$&&)>& handle,\n"
         "    const quendel::ParseOptions& options = {});\n"
         "// The same without the rest of the document element, which is read and checked all the "
         "same.\n"
         "std::uint64_t $f$(const std::string& path,\n"
         "    const std::function<void($t$&&)>& handle,\n"
         "    const quendel::ParseOptions& options = {});\n\n"
         "// Writes a document whose element is $root$ to the file `path` one $child$ at a time, "
         "the\n"
         "// bytes serialise$n$File writes for the whole value: the attributes and the members of "
         "`head`\n"
         "// before its $child$ elements (then these) at construction, each $child$ given to "
         "write(), and\n"
         "// at finish() the members after them. Nothing appears at `path` before finish(); a "
         "writer\n"
         "// destroyed before (an exception on the way included) leaves the old file as it was.\n"
         "// Throws as serialise$n$File does. A moved-from writer may only be destroyed or "
         "assigned to.\n"
         "class $w$ {\n"
         " public:\n"
         "  // Writes the start of the document; the $child$ elements of `head` are written and "
         "not kept.\n"
         "  $w$(const std::string& path, $v$ head,\n"
         "      const quendel::SerialiseOptions& options = {});\n"
         "  // Writes `item` as the next $child$. REQUIRES: finish() has not been called.\n"
         "  void write(const $t$& item);\n"
         "  // Writes the members of head() after the $child$ elements and the end of the "
         "document, and\n"
         "  // replaces the file `path` with it. A second call does nothing.\n"
         "  void finish();\n"
         "  // What finish() writes: the members after the $child$ elements may be changed until "
         "then.\n"
         "  $v$& head() noexcept { return head_; }\n"
         "  // How many $child$ elements have been written.\n"
         "  std::uint64_t count() const noexcept { return writer_.count(); }\n\n"
         " private:\n"
         "  static quendel::ElementWriter start(const std::string& path, const $v$& head,\n"
         "      const quendel::SerialiseOptions& options);\n"
         "  $v$ head_;\n"
         "  quendel::ElementWriter writer_;\n"
         "  bool finished_ = false;\n"
         "};\n\n");
}

// Prints the bodies for one streamed member. The class's items are cut in three at stream.item:
// those before it are read and written with the attributes, the streamed one goes through a loop
// or write(), and those after it are handled at the end. Occurrence limits are settled here, so
// the printed code holds only the checks that the schema needs.
void streamDefinitions(Printer& p, const Context& ctx, const Root& root,
                       const Root::Stream& stream) {
  const Streamed s(ctx, root, stream);
  // The printed readers and start() both call the value `head`, so one prefixed copy serves them.
  // The printed finish() works on the field head_ and gets a copy of its own below.
  const Class head = through(s.c, "head.");
  // With items a, b, c, d and stream.item 2, leading holds a and b, trailing holds d, and c is in
  // neither.
  const std::vector<Item> leading(head.items.begin(),
                                  head.items.begin() + static_cast<std::ptrdiff_t>(stream.item));
  // The 1 added steps over the streamed item. When that item is the last, both iterators are end()
  // and trailing is empty.
  const std::vector<Item> trailing(
      head.items.begin() + static_cast<std::ptrdiff_t>(stream.item) + 1, head.items.end());
  const Occurs& o = s.item.occurs;
  const bool drop = !ctx.model.textBetweenElementsMatters;
  // These two are C++ expressions for the printed code, which takes .ns and .local from them.
  // s.rootText and s.child are plain text for printed comments and messages, so the two kinds
  // cannot be swapped.
  const std::string name = ctx.xmlName(root.element);
  const std::string childName = ctx.xmlName(s.item.name);
  // Reading.
  p.emit({{"v", s.value}, {"t", s.itemType}, {"f", stream.function}},
         "std::uint64_t $f$(const std::string& path, $v$& head,\n"
         "    const std::function<void($t$&&)>& handle,\n"
         "    const quendel::ParseOptions& options) {\n");
  {
    // The block limits the life of the indent, so that the brace closing the function is printed
    // after it has ended.
    Printer::Indent in(p);
    // The printed function takes `options` by const reference, so the flag is set on a copy.
    // `fast` exists only when drop is true, and the $options$ value below has to follow the same
    // test.
    if (drop)
      p.emit("quendel::ParseOptions fast = options;\nfast.dropWhitespaceBetweenElements = true;\n");
    // The caller's head is reset so that values from an earlier document do not mix with this one.
    // This comes after the stream is made: if that throws, head keeps what it held.
    p.emit({{"childName", childName}, {"options", drop ? "fast" : "options"}, {"v", s.value}},
           "quendel::ElementStream stream(path, $childName$.ns, $childName$.local, $options$);\n"
           "head = $v$();\n");
    // readLeading runs once for a document: when the first child arrives, or after the loop if
    // none came. It fills the caller's head through the reference capture.
    p.emit({{"child", s.child}},
           "// The attributes and the members before the $child$ elements, from the root's copy; "
           "returns\n"
           "// the cursor after them.\n"
           "const auto readLeading = [&](const xercesc::DOMElement* element) {\n");
    {
      Printer::Indent body(p);
      attributeReading(p, ctx, head);
      p.emit("quendel::Members members(element);\n");
      // Only the leading items are read here, so the position returned is where they stopped. The
      // printed loop takes a position that is not null at the first child as a sign of something
      // out of place.
      itemReading(p, ctx, leading);
      p.emit("return members.position();\n");
    }
    // The count parameter is named only when a minimum has to be checked. With a minimum of 0 the
    // body does not use it, and a named one would draw an unused parameter warning in the
    // generated code.
    p.emit(
        {{"child", s.child}, {"count", o.min > 0 ? " count" : ""}},
        "};\n"
        "// The members after the $child$ elements, from `after` on, `count` of them read.\n"
        "const auto readTrailing = [&](const xercesc::DOMElement* element,\n"
        "                              const xercesc::DOMNode* after, std::uint64_t$count$) {\n");
    {
      Printer::Indent body(p);
      p.emit("quendel::Members members(element);\nmembers.seek(after);\n");
      // The minimum is checked before the trailing members are read, so a shortage is reported as
      // such and not as a fault of the next member. With a minimum of 2 and one child read, the
      // message ends in "(1 read)".
      if (o.min > 0)
        p.emit({{"min", std::to_string(o.min)}, {"child", s.child}},
               "if (count < $min$)\n"
               "  members.fail(\"at least $min$ $child$ (\" + std::to_string(count) + \" "
               "read)\");\n");
      itemReading(p, ctx, trailing);
      p.emit("members.end();\n");
    }
    // The streamed children are not in the root's copy, so its last child changes only when
    // something else arrives. For a, item, item, b, item, `last` is a at the first item; at the
    // third, the last child is b, and around.end() is called. If nothing came before the first
    // item, `last` stays null and any later node differs from it.
    p.emit({{"name", name}, {"child", s.child}, {"t", s.itemType}, {"zero", ctx.zero(s.item.type)}},
           "};\n"
           "// The last child of the root's copy when the first $child$ came: any after it came "
           "before a\n"
           "// later $child$, out of place.\n"
           "const xercesc::DOMNode* last = nullptr;\n"
           "while (const xercesc::DOMElement* child = stream.next()) {\n"
           "  const xercesc::DOMElement* element = stream.root();\n"
           "  // The child's parent is a copy of the root holding it alone.\n"
           "  quendel::Members around(static_cast<const xercesc::DOMElement*>("
           "child->getParentNode()));\n"
           "  if (stream.count() == 1) {\n"
           "    const xercesc::DOMNode* after =\n"
           "        readLeading(quendel::documentElement(element->getOwnerDocument(), $name$));\n"
           "    if (after != nullptr) {\n"
           "      // Not a member before the $child$ elements: read as those after them, it says "
           "what is\n"
           "      // wrong, or this $child$ is.\n"
           "      readTrailing(element, after, 0);\n"
           "      around.end();\n"
           "    }\n"
           "    last = element->getLastChild();\n"
           "  } else if (element->getLastChild() != last) {\n"
           "    around.end();\n"
           "  }\n");
    // The check stands before the value is read and handed out. With a maximum of 3, three
    // children reach `handle` and the fourth fails. An unbounded member gets no check.
    if (o.max != unboundedOccurs)
      p.emit({{"max", std::to_string(o.max)}, {"child", s.child}},
             "  if (stream.count() > $max$) around.fail(\"at most $max$ $child$\");\n");
    // An empty codec selects the plain readMemberContent. Otherwise the codec becomes a template
    // argument: quendel::codec::Int would give readMemberValue<quendel::codec::Int>. The writer
    // below makes the same choice, and the two must agree for a value to be read back as written.
    const std::string codec = ctx.codec(s.item.type);
    // $zero$ is an initialiser such as " = 0", joined straight onto the name. After the loop, a
    // document without children still has its leading members read, and the trailing ones follow
    // from that cursor with a count of 0, so the minimum holds there too. Otherwise reading
    // resumes after `last`, or at the first child when `last` is null because nothing preceded the
    // streamed children.
    p.emit({{"name", name},
            {"t", s.itemType},
            {"zero", ctx.zero(s.item.type)},
            {"read", codec.empty() ? "readMemberContent" : "readMemberValue<" + codec + ">"}},
           "  $t$ item$zero$;\n"
           "  quendel::$read$(child, item);\n"
           "  handle(std::move(item));\n"
           "}\n"
           "const xercesc::DOMElement* element = stream.root();\n"
           "if (stream.count() == 0)\n"
           "  readTrailing(element,\n"
           "               readLeading(quendel::documentElement(element->getOwnerDocument(), "
           "$name$)), 0);\n"
           "else\n"
           "  readTrailing(element, last != nullptr ? last->getNextSibling() : "
           "element->getFirstChild(),\n"
           "               stream.count());\n"
           "return stream.count();\n");
  }
  // The first brace closes the reader above. The shorter overload passes a local head to the full
  // one, so there is one reading loop to maintain.
  p.emit({{"v", s.value}, {"t", s.itemType}, {"f", stream.function}},
         "}\n\n"
         "std::uint64_t $f$(const std::string& path,\n"
         "    const std::function<void($t$&&)>& handle,\n"
         "    const quendel::ParseOptions& options) {\n"
         "  $v$ head;\n"
         "  return $f$(path, head, handle, options);\n"
         "}\n\n");

  // Writing.
  const bool headUsed = !head.attributes.empty() || head.anyAttribute ||
                        !head.schemaLocationsMember.empty() || !leading.empty();
  // start() is static because it runs in the constructor's initialiser list, before writer_
  // exists. Its head parameter is left unnamed when no attribute, schema location or leading
  // member would be read from it, which avoids an unused parameter in the generated code.
  p.emit({{"v", s.value}, {"w", stream.writer}, {"head", headUsed ? " head" : ""}},
         "quendel::ElementWriter $w$::start(const std::string& path, const $v$&$head$,\n"
         "    const quendel::SerialiseOptions& options) {\n");
  {
    Printer::Indent in(p);
    p.emit(
        {{"name", name}},
        "const quendel::DocumentPtr document = quendel::newDocument($name$.ns, $name$.local);\n");
    // Without anything to write from head, the variable `element` would be unused, and the new
    // document already has its empty root element.
    if (headUsed) {
      p.emit("xercesc::DOMElement* element = document->getDocumentElement();\n");
      attributeWriting(p, ctx, head);
      for (const Item& item : leading) itemWriting(p, ctx, item, "element");
    }
    // The local `document` owns the tree and releases it on return, so the ElementWriter has to
    // take what it needs while it is being constructed.
    p.emit("return quendel::ElementWriter(path, document.get(), options);\n");
  }
  // In the printed constructor start() is given head_, since the parameter head has been moved
  // from by then. Children already in head go through write() like later ones, so they come first
  // and are counted, and the list is then cleared to free them. write() builds each child in a
  // document of its own, which is released when the call ends.
  p.emit({{"v", s.value},
          {"w", stream.writer},
          {"t", s.itemType},
          {"m", s.item.member},
          {"childName", childName},
          {"write", ctx.codec(s.item.type).empty()
                        ? std::string("writeMember")
                        : "writeMemberValue<" + ctx.codec(s.item.type) + ">"}},
         "}\n\n"
         "$w$::$w$(const std::string& path, $v$ head,\n"
         "    const quendel::SerialiseOptions& options)\n"
         "    : head_(std::move(head)), writer_(start(path, head_, options)) {\n"
         "  for (const $t$& item : head_.$m$) write(item);\n"
         "  head_.$m$.clear();\n"
         "}\n\n"
         "void $w$::write(const $t$& item) {\n"
         "  const quendel::DocumentPtr child = writer_.newChildDocument();\n"
         "  quendel::$write$(child->getDocumentElement(), $childName$, item);\n"
         "  writer_.writeChildren(child->getDocumentElement());\n"
         "}\n\n"
         "void $w$::finish() {\n"
         "  if (finished_) return;\n");
  {
    Printer::Indent in(p);
    // With no trailing items the printed finish() makes no child document and only ends the file.
    if (!trailing.empty()) {
      p.emit(
          "const quendel::DocumentPtr child = writer_.newChildDocument();\n"
          "xercesc::DOMElement* element = child->getDocumentElement();\n");
      // The prefix is put on the bare class again. Starting from `head`, whose names already begin
      // with "head.", would give "head_.head.title".
      const Class tail = through(s.c, "head_.");
      // These are the same items as in trailing, under the names finish() needs. They share one
      // child document and are written together in schema order.
      for (std::size_t i = stream.item + 1; i < tail.items.size(); ++i)
        itemWriting(p, ctx, tail.items[i], "element");
      p.emit("writer_.writeChildren(element);\n");
    }
    // finished_ is set last, so a finish() that throws is not recorded as done.
    p.emit("writer_.finish();\nfinished_ = true;\n");
  }
  p.emit("}\n\n");
}

}  // namespace

// Roots of other units are passed over even when they have streams, so the answer holds for the
// unit being printed alone.
bool hasStreams(const Context& ctx) {
  for (const Root& root : ctx.model.roots)
    if (root.unit == ctx.unitIndex && !root.streams.empty()) return true;
  return false;
}

void rootDeclarations(Printer& p, const Context& ctx, const Root& root) {
  // The note that the result is the same is printed only when text between elements does not
  // matter; otherwise dropping whitespace could remove content.
  p.emit({{"v", ctx.valueType(root.type, false)},
          {"n", root.name},
          {"text", Context::xmlText(root.element)},
          {"same", ctx.model.textBetweenElementsMatters ? "" : " (the result is the same)"}},
         "// Documents whose element is $text$.\n"
         "// Parses `bytes` (named `systemId` in messages) and reads its document element.\n"
         "$v$ parse$n$(std::string_view bytes, const std::string& systemId,\n"
         "    const quendel::ParseOptions& options = {});\n"
         "// The same with `parser`, made once and reused for many documents (one thread at a "
         "time);\n"
         "// fastest with its options dropWhitespaceBetweenElements$same$ and\n"
         "// recordLocations = false (errors then give no line and column).\n"
         "$v$ parse$n$(quendel::DocumentParser& parser, std::string_view bytes,\n"
         "    const std::string& systemId);\n"
         "// Parses the file `path` and reads its document element.\n"
         "$v$ parse$n$File(const std::string& path, const quendel::ParseOptions& options = {});\n"
         "// Reads the document element of `document`, which must be $text$.\n"
         "$v$ read$n$(const xercesc::DOMDocument* document);\n"
         "// A new document holding `value`.\n"
         "quendel::DocumentPtr write$n$(const $v$& value);\n"
         "// `value` as a document in UTF-8.\n"
         "std::string serialise$n$(const $v$& value,\n"
         "    const quendel::SerialiseOptions& options = {});\n"
         "// Replaces the file `path` with `value` as a document, atomically.\n"
         "void serialise$n$File(const $v$& value, const std::string& path,\n"
         "    const quendel::SerialiseOptions& options = {});\n\n");
  for (const Root::Stream& stream : root.streams) streamDeclarations(p, ctx, root, stream);
}

// The printed functions meet in two places: each parse function ends in read$n$, and both
// serialise functions start from write$n$. A change to how content is read or written is thus made
// once. Some call read$n$ before its definition, so the declarations from rootDeclarations have to
// come first in the generated source.
void rootDefinitions(Printer& p, const Context& ctx, const Root& root) {
  // Whitespace between elements is dropped at parse time unless it may be content.
  const bool drop = !ctx.model.textBetweenElementsMatters;
  // The text brings its own indentation and line ends because it is put in whole at $fast$. When
  // it is empty the placeholder leaves nothing behind, and the functions pass `options` on
  // directly.
  const std::string fast = drop ? "  quendel::ParseOptions fast = options;\n  "
                                  "fast.dropWhitespaceBetweenElements = true;\n"
                                : "";
  const std::string name = ctx.xmlName(root.element);
  // read$n$ is handed to parseAndRead by its bare name, which works while it has a single
  // overload, unlike parse$n$. The overload taking a parser sets no whitespace option, since the
  // parser was made with its options beforehand.
  p.emit({{"v", ctx.valueType(root.type, false)},
          {"n", root.name},
          {"fast", fast},
          {"options", drop ? "fast" : "options"},
          {"name", name},
          {"zero", ctx.zero(root.type)},
          {"readContent", ctx.codec(root.type).empty()
                              ? std::string("readMemberContent")
                              : "readMemberValue<" + ctx.codec(root.type) + ">"},
          {"writeContent", ctx.codec(root.type).empty()
                               ? std::string("writeContent")
                               : "writeContentValue<" + ctx.codec(root.type) + ">"}},
         "$v$ parse$n$(std::string_view bytes, const std::string& systemId,\n"
         "    const quendel::ParseOptions& options) {\n"
         "$fast$"
         "  return quendel::parseAndRead(bytes, systemId, $options$, read$n$);\n}\n\n"
         "$v$ parse$n$(quendel::DocumentParser& parser, std::string_view bytes,\n"
         "    const std::string& systemId) {\n"
         "  const quendel::DocumentPtr document = parser.parse(bytes, systemId);\n"
         "  return read$n$(document.get());\n}\n\n"
         "$v$ parse$n$File(const std::string& path, const quendel::ParseOptions& options) {\n"
         "$fast$"
         "  const quendel::DocumentPtr document = quendel::parseDocumentFile(path, $options$);\n"
         "  return read$n$(document.get());\n}\n\n"
         "$v$ read$n$(const xercesc::DOMDocument* document) {\n"
         "  $v$ value$zero$;\n"
         "  quendel::$readContent$(quendel::documentElement(document, $name$), value);\n"
         "  return value;\n}\n\n"
         "quendel::DocumentPtr write$n$(const $v$& value) {\n"
         "  quendel::DocumentPtr document = quendel::newDocument($name$.ns, $name$.local);\n"
         "  quendel::$writeContent$(document->getDocumentElement(), value);\n"
         "  return document;\n}\n\n"
         "std::string serialise$n$(const $v$& value, const quendel::SerialiseOptions& options) {\n"
         "  return quendel::serialiseDocument(write$n$(value).get(), options);\n}\n\n"
         "void serialise$n$File(const $v$& value, const std::string& path,\n"
         "    const quendel::SerialiseOptions& options) {\n"
         "  quendel::writeDocumentFile(write$n$(value).get(), path, options);\n}\n\n");
  for (const Root::Stream& stream : root.streams) streamDefinitions(p, ctx, root, stream);
}

}  // namespace quendel::gen::emit
