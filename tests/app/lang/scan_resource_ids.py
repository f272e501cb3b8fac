#!/usr/bin/env python3
"""Writes a C++ header listing the string and image ids that the design application's code asks its language
library for, found in its sources: literal ids passed to the text and message functions, named message and text
constants, the rows of the folders' built-in text tables, and the runs of ids the code computes from a first id
and an offset (RUNS below). A computed id that no run covers is listed apart, so that the check fails until
its run is added.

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
STRING_FETCHES = ("resourceString", "loadResourceString", "resourceTextOr", "ShowMessageById", "commandMenuText",
                  "commandStatusTip", "text", "dialogText", "message", "caption")
IMAGE_FETCHES = ("resourceImage", "maskedResourceImage", "image")
# fetch(NAME + ...) or fetch(NAME - ...), NAME maybe behind a cast or a namespace.
COMPUTED = re.compile(r"\b(%s)\(\s*(?:static_cast<[^>]*>\(|[A-Za-z_:0-9]+\()?\s*([A-Za-z_][A-Za-z_:0-9]*)\s*[-+]"
                      % "|".join(STRING_FETCHES + IMAGE_FETCHES))

# The runs the code computes ids in, by the source file and the name an id is computed from: each entry
# (constant, offsets) gives the constant's value plus each offset; the constant is looked up in that file
# first, then in the whole application.
RUNS = {
    ("CDBCooperationDlg.cpp", "kStringGeneralFieldBase"): [("kStringGeneralFieldBase", range(1, 23))],
    ("CDBCooperationDlg.cpp", "kStringAddressFieldBase"): [("kStringAddressFieldBase", range(1, 23))],
    ("CDatabaseGrid.cpp", "kFieldImageFirst"): [("kFieldImageFirst", range(0, 22))],
    ("DBTemplateChooseDlg.cpp", "base"): [("kGeneralFieldNameBase", range(1, 23)),
                                          ("kAddressFieldNameBase", range(1, 23))],
    ("CDefaultSettingDialog.cpp", "kFirstKindId"): [("kFirstKindId", range(0, 7))],
    ("CPictureDlg.cpp", "IDC_EMBEDDED_FILE"): [("IDC_EMBEDDED_FILE", range(0, 6))],
    ("CTabPictureDlg.cpp", "kFirstSource"): [("kFirstSource", range(0, 6))],
    # The toolbars' button lists, toolbars 200 to 204.
    ("CMainFrame.cpp", "kToolbarResourceBase"): [("kToolbarResourceBase", range(200, 205))],
    ("CMainFrame.cpp", "kStringZoomFirst"): [("kStringZoomFirst", range(0, 7))],
    ("CMainFrame.cpp", "kStringRecentLabels"): [("kStringRecentLabels", range(0, 3))],
    ("CMainFrame.cpp", "kStringFirstFieldName"): [("kStringFirstFieldName", range(0, 22))],
    # The apply and delete template dialogs: label, OK and cancel from the dialog's label id (the list has none).
    ("TemplateLabelApplyDlg.cpp", "firstId"): [("TemplateLabelApplyDlg.h:kLabel", [0, 2, 3]),
                                               ("TemplateLabelDeleteDlg.h:kLabel", [0, 2, 3])],
    # Help and order labels.
    ("CMainFrameOptions.cpp", "kStringHelpFirst"): [("kStringHelpFirst", range(0, 2))],
    # The menus and their drop-down menus: 150 to 153 and 160 to 162.
    ("FrameWindow.cpp", "kMenuResourceBase"): [("kMenuResourceBase", list(range(150, 154)) + [160, 161, 162])],
}


def sources(root, top="app"):
    for folder, _, files in os.walk(os.path.join(root, top)):
        # The language table's rows are language ids, not string ids.
        if os.path.basename(folder) == "lang":
            continue
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield path, f.read()


def constant_value(name, file_sources, all_sources):
    """The value a constant is given in the file's sources, else the one value it has in the application and
    the model it builds on."""
    if ":" in name:
        file, name = name.split(":")
        file_sources = [text for path, text in all_sources if os.path.basename(path) == file]
    pattern = re.compile(r"\b%s\s*=\s*(0x[0-9A-Fa-f]+|\d+)\b" % re.escape(name))
    for group in (file_sources, [text for _, text in all_sources]):
        values = {int(v, 0) for text in group for v in pattern.findall(text)}
        if len(values) == 1:
            return values.pop()
        if len(values) > 1:
            sys.exit("scan_resource_ids.py: %s has several values: %s" % (name, sorted(values)))
    sys.exit("scan_resource_ids.py: no value for %s" % name)


def scan(root):
    """(string ids, image ids, computed fetches no run covers), each id with where it is used."""
    found, images, unlisted = {}, {}, []
    all_sources = list(sources(root))
    model_sources = list(sources(root, "Models"))
    for path, source in all_sources:
        where = os.path.relpath(path, root)
        for match in FETCH.finditer(source):
            found.setdefault(int(match.group(1)), where)
        for match in CONSTANT.finditer(source):
            # A base is the id before a run of ids, not one the code shows.
            if not match.group(1).endswith("Base"):
                found.setdefault(int(match.group(2)), where)
        for match in TABLE_ROW.finditer(source):
            found.setdefault(int(match.group(1)), where)
        for match in COMPUTED.finditer(source):
            fetch, name = match.group(1), match.group(2).split("::")[-1]
            run = RUNS.get((os.path.basename(path), name))
            line = source.count("\n", 0, match.start()) + 1
            if run is None:
                unlisted.append("%s:%d: %s(%s ...)" % (where, line, fetch, name))
                continue
            table = images if fetch in IMAGE_FETCHES else found
            for constant, offsets in run:
                first = constant_value(constant, [source], all_sources + model_sources)
                for offset in offsets:
                    table.setdefault(first + offset, "%s:%d" % (where, line))
    return found, images, unlisted


def main():
    root, output = sys.argv[1:3]
    found, images, unlisted = scan(root)
    lines = ["// Written by scan_resource_ids.py: the string and image ids the design application's code uses.",
             "#pragma once", "", "struct UsedResourceId {", "    int id;", "    const char* where;", "};", "",
             "inline constexpr UsedResourceId kUsedStringIds[] = {"]
    lines += ['    {%d, "%s"},' % (ident, where) for ident, where in sorted(found.items())]
    lines += ["};", "", "// Computed image ids; the pictures shown by a literal id are listed in the test.",
              "inline constexpr UsedResourceId kUsedImageIds[] = {"]
    lines += ['    {%d, "%s"},' % (ident, where) for ident, where in sorted(images.items())]
    lines += ["};", "", "// Ids computed where no run of the scanner says which ones.",
              "inline constexpr const char* kUnlistedComputedIds[] = {"]
    lines += ['    "%s",' % where for where in unlisted]
    lines += ["    nullptr,", "};", ""]
    text = "\n".join(lines)
    if not os.path.exists(output) or open(output).read() != text:
        with open(output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
