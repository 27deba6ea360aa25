#!/usr/bin/env python3
"""Rewrites a header made by quendel-gen so that its optional members of class type are held out of
line: std::optional<C> and std::optional<quendel::Box<C>>, where C is a class the header declares,
become quendel::OptionalBox<C>. The layout the generator gives once it holds such members in
OptionalBox, measured before the generator does (bench/peer's sizeof report and heap figures).

    out_of_line.py IN.hpp OUT.hpp
"""
import re
import sys

source, target = sys.argv[1], sys.argv[2]
text = open(source, encoding="utf-8").read()
classes = set(re.findall(r"^\s*(?:class|struct)\s+(\w+)\s*[;{:]", text, re.M))


def boxed(match):
    inner = match.group(1).strip()
    box = re.fullmatch(r"quendel::Box<\s*(\w+)\s*>", inner)
    name = box.group(1) if box else inner
    if name in classes:
        return "quendel::OptionalBox<%s>" % name
    return match.group(0)


text = re.sub(r"std::optional<((?:quendel::Box<\s*\w+\s*>)|\w+)>", boxed, text)
if "quendel/optional_box.hpp" not in text:
    text = text.replace("#include <quendel/members.hpp>",
                        "#include <quendel/members.hpp>\n#include <quendel/optional_box.hpp>", 1)
open(target, "w", encoding="utf-8").write(text)
