// Document functions: parse, read, write and serialise for each global element.
#include "cpp_emitter.hpp"

namespace quendel::gen::emit {

void rootDeclarations(Printer& p, const Context& ctx, const Root& root) {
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
}

void rootDefinitions(Printer& p, const Context& ctx, const Root& root) {
  // Whitespace between elements is dropped at parse time unless it may be content.
  const bool drop = !ctx.model.textBetweenElementsMatters;
  const std::string fast = drop ? "  quendel::ParseOptions fast = options;\n  "
                                  "fast.dropWhitespaceBetweenElements = true;\n"
                                : "";
  const std::string name = ctx.xmlName(root.element);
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
}

}  // namespace quendel::gen::emit
