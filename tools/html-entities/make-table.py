#!/usr/bin/env python3
"""Writes formats/internal/html_entities.cpp: the named character references of HTML5 (from
Python's own copy of the standard's list), sorted by name, for the Markdown reader, whose parser
hands entities over undecoded. Remade only when the list changes:

    python3 tools/html-entities/make-table.py > formats/internal/html_entities.cpp
"""
import html.entities

names = sorted(name[:-1] for name in html.entities.html5 if name.endswith(";"))
print("// Made by tools/html-entities/make-table.py from the HTML5 list of named character references.")
print("// Do not edit by hand.")
print()
print('#include "formats/internal/html_entities.h"')
print()
print("namespace vumo::formats::internal {")
print()
print("HtmlEntity const html_entities[] = {")
for name in names:
    text = html.entities.html5[name + ";"]
    escaped = "".join("\\x%02x" % b for b in text.encode("utf-8"))
    print('    { "%s", "%s" },' % (name, escaped))
print("};")
print()
print("size_t const html_entity_count = sizeof html_entities / sizeof html_entities[0];")
print()
print("} // namespace vumo::formats::internal")
