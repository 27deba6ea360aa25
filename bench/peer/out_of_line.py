#!/usr/bin/env python3
"""Rewrites a header made by quendel-gen so that every optional member of class type is held out
of line: std::optional<C>, where C is a class the header declares, becomes
quendel::OptionalBox<C>. quendel-gen holds a member in OptionalBox only where the class reaches
itself (an optional member on a recursive path); every other optional member of class type is a
std::optional<C> inline, which costs sizeof(C) while absent. The rewritten headers (the _boxed
programs of bench/peer) measure the layout with every such member out of line beside the one the
generator gives, from the same generated code; a header without such members is copied as it is.

    out_of_line.py IN.hpp OUT.hpp
"""
import re
import sys

source, target = sys.argv[1], sys.argv[2]
text = open(source, encoding="utf-8").read()
classes = set(re.findall(r"^\s*(?:class|struct)\s+(\w+)\s*[;{:]", text, re.M))


def boxed(match):
    name = match.group(1)
    return "quendel::OptionalBox<%s>" % name if name in classes else match.group(0)


text = re.sub(r"std::optional<(\w+)>", boxed, text)
if "quendel/optional_box.hpp" not in text:
    text = text.replace("#include <quendel/members.hpp>",
                        "#include <quendel/members.hpp>\n#include <quendel/optional_box.hpp>", 1)
open(target, "w", encoding="utf-8").write(text)
