#!/usr/bin/env python3
"""Writes a C++ header listing the string ids that the design application's code asks its language library
for, found in its sources: literal ids passed to the text and message functions, named message and text
constants, and the rows of the folders' built-in text tables.

  scan_resource_ids.py SOURCE_ROOT OUTPUT.h
"""

import os
import re
import sys

FETCH = re.compile(r"\b(?:resourceString|loadResourceString|resourceTextOr|ShowMessageById|commandMenuText|"
                   r"commandStatusTip|text|dialogText|message|caption)\(\s*(\d{3,5})\s*[,)]")
CONSTANT = re.compile(r"constexpr\s+(?:int|std::uint32_t|std::int32_t|UINT|DWORD)\s+"
                      r"(kMsg\w*|k\w*(?:Message|Text|Caption|String|Title)\w*)\s*=\s*(\d{3,5})\s*;")
TABLE_ROW = re.compile(r"\{\s*(\d{3,5}),\s*u\"")


def scan(root):
    found = {}
    for folder, _, files in os.walk(os.path.join(root, "app")):
        # The language table's rows are language ids, not string ids.
        if os.path.basename(folder) == "lang":
            continue
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                source = f.read()
            where = os.path.relpath(path, root)
            for match in FETCH.finditer(source):
                found.setdefault(int(match.group(1)), where)
            for match in CONSTANT.finditer(source):
                # A base is the id before a run of ids, not one the code shows.
                if not match.group(1).endswith("Base"):
                    found.setdefault(int(match.group(2)), where)
            for match in TABLE_ROW.finditer(source):
                found.setdefault(int(match.group(1)), where)
    return found


def main():
    root, output = sys.argv[1:3]
    found = scan(root)
    lines = ["// Written by scan_resource_ids.py: the string ids the design application's code uses.", "#pragma once",
             "", "struct UsedStringId {", "    int id;", "    const char* where;", "};", "",
             "inline constexpr UsedStringId kUsedStringIds[] = {"]
    lines += ['    {%d, "%s"},' % (ident, where) for ident, where in sorted(found.items())]
    lines += ["};", ""]
    text = "\n".join(lines)
    if not os.path.exists(output) or open(output).read() != text:
        with open(output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
