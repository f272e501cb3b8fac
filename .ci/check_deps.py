#!/usr/bin/env python3
"""The folder rules of DESIGN.md ("Which code may use what"), checked on the tree (see check-deps.sh)."""

import glob
import os
import re
import subprocess
import sys

ANY_QT = None  # every Qt module

# folder: (Qt modules it may find, link or include, our folders it may link or include besides itself).
# The longest matching folder decides. CommLib goes into the SDK, driver and utility deliverables, never into
# the design application and its tools.
RULES = {
    "platform": (set(), ["platform"]),
    "platform/printdriver": ({"Core", "Gui"}, ["platform"]),
    "platform/printdriver/ui": ({"Core", "Gui", "Widgets"}, ["platform"]),
    "platform/filedialog": ({"Core", "Gui", "Widgets"}, ["platform"]),
    "applog": (set(), ["platform"]),
    "CommLib": (set(), ["platform"]),
    "sdk/common": (set(), ["platform"]),
    "sdk/client": (set(), ["platform", "CommLib", "sdk/common"]),
    "sdk/service": (set(), ["platform", "CommLib", "sdk/common", "sdk/client"]),
    "sdk/api": (set(), ["platform", "CommLib", "sdk/common", "sdk/client"]),
    "driver/langmon": (set(), ["platform", "CommLib", "sdk/common", "sdk/client"]),
    "driver/oemuni": ({"Core", "Gui"}, ["platform", "CommLib"]),
    "driver/backend": (set(), ["platform"]),
    "driver/filter": ({"Core", "Gui"}, ["platform"]),
    "driver/ppd": (set(), ["platform", "CommLib"]),
    "resources": (set(), ["platform"]),
    "Models": ({"Core", "Gui"}, ["platform", "applog"]),
    "app/lang": ({"Core"}, ["platform"]),
    "app/render": ({"Core", "Gui"}, ["platform", "applog", "Models"]),
    "app/print": ({"Core", "Gui"}, ["platform", "applog", "Models", "app/render"]),
    "app/commands": ({"Core", "Gui"}, ["platform", "applog", "Models", "app/render"]),
    "sdk/labelservice": ({"Core", "Gui"}, ["platform", "applog", "CommLib", "Models", "app/render", "sdk/client"]),
    "app": (ANY_QT, ["platform", "applog", "Models", "app", "resources"]),
    "app/database/dialogs": (ANY_QT, ["platform", "applog", "Models", "app/frame", "resources"]),
    "app/widgets": (ANY_QT, ["platform", "app/lang"]),
    "app/printdlg": (ANY_QT, ["platform", "applog", "Models", "app/render", "app/lang", "app/widgets"]),
    "app/database": (ANY_QT, ["platform", "applog", "Models", "app/lang", "app/widgets"]),
    "app/printdlg/binding": (set(), ["platform", "app/render"]),
    "app/editing": (ANY_QT, ["platform", "applog", "Models", "app/render", "app/lang", "app/widgets"]),
    "app/editing/property": (ANY_QT, ["platform", "applog", "Models", "app/render", "app/lang", "app/widgets"]),
    "driver/oemui": (ANY_QT, ["platform", "CommLib", "sdk/client", "resources", "utility/controls"]),
    "utility": (ANY_QT, ["platform", "CommLib", "sdk/client", "sdk/api", "utility"]),
    "tools": (ANY_QT, ["platform", "applog", "Models", "sdk/client"]),
    "setup": (ANY_QT, ["platform", "CommLib"]),
    "examples": (set(), ["sdk/api", "sdk/client"]),
}

SOURCE_EXTENSIONS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
CMAKE_KEYWORDS = {"REQUIRED", "COMPONENTS", "OPTIONAL_COMPONENTS", "CONFIG", "QUIET", "NO_MODULE", "GLOBAL",
                  "EXACT", "MODULE"}


def rule_of(folder):
    """The folder prefix whose rule applies, or None for folders without one (tests, bench)."""
    best = None
    for prefix in RULES:
        if folder == prefix or folder.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best):
                best = prefix
    return best


def uses_allowed(rule, other):
    """May code under the rule's folder use our folder `other`?"""
    if other == rule or other.startswith(rule + "/"):
        return True
    return any(other == a or other.startswith(a + "/") for a in RULES[rule][1])


def qt_allowed(rule, module):
    allowed = RULES[rule][0]
    return allowed is ANY_QT or module in allowed


def qt_header_modules():
    """Qt header name -> module ("QImage" -> "Gui"), from the installed Qt headers."""
    found = {}
    for root in glob.glob("/usr/include/*/qt6") + glob.glob("/usr/include/qt6"):
        for module_dir in sorted(glob.glob(os.path.join(root, "Qt*"))):
            module = os.path.basename(module_dir)[2:]
            for name in os.listdir(module_dir):
                found.setdefault(name, module)
    return found


def strip_cmake_comments(text):
    return "\n".join(re.sub(r"(^|\s)#.*$", "", line) for line in text.splitlines())


def walk_files(top, predicate):
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(filenames):
            if predicate(name):
                yield os.path.relpath(os.path.join(dirpath, name), ".")


def folder_of(path):
    folder = os.path.dirname(path)
    return folder if folder else "."


def our_target_folders():
    """Target name -> folder of the CMakeLists.txt that defines it (tests and benchmarks left out)."""
    targets = {}
    for cml in walk_files(".", lambda n: n == "CMakeLists.txt"):
        folder = folder_of(cml)
        if folder == "." or rule_of(folder) is None:
            continue
        text = strip_cmake_comments(open(cml, encoding="utf-8").read())
        for m in re.finditer(r"\b(?:kbx_library|add_library|kbx_program|add_executable)\s*\(\s*([A-Za-z0-9_-]+)", text):
            targets[m.group(1)] = folder
    return targets


def check_cmake(problems, targets):
    for cml in walk_files(".", lambda n: n == "CMakeLists.txt" or n.endswith(".cmake")):
        folder = folder_of(cml)
        rule = rule_of(folder) if folder != "." else None
        if rule is None:
            continue
        text = strip_cmake_comments(open(cml, encoding="utf-8").read())
        for m in re.finditer(r"\bQt6?::([A-Za-z]+)", text):
            if not qt_allowed(rule, m.group(1)):
                problems.append(f"not allowed: {cml}: links Qt {m.group(1)}, which {rule} may not use")
        for m in re.finditer(r"\bfind_package\s*\(\s*Qt6?([A-Za-z]*)([^)]*)\)", text):
            modules = [m.group(1)] if m.group(1) else [w for w in m.group(2).split() if w not in CMAKE_KEYWORDS
                                                       and not w.startswith("$") and re.fullmatch(r"[A-Za-z]+", w)]
            for module in modules:
                if not qt_allowed(rule, module):
                    problems.append(f"not allowed: {cml}: finds Qt {module}, which {rule} may not use")
        # Target names may hold hyphens (kbxvq-filter), so a token runs over them.
        for token in sorted(set(re.findall(r"[A-Za-z0-9_-]+", text))):
            other = targets.get(token)
            if other and other != folder and not uses_allowed(rule, other):
                problems.append(f"not allowed: {cml}: uses {token} of {other}, which {rule} may not use")


def check_sources(problems, qt_headers):
    include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
    for path in walk_files(".", lambda n: n.endswith(SOURCE_EXTENSIONS)):
        folder = folder_of(path)
        rule = rule_of(folder) if folder != "." else None
        if rule is None:
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        for m in include.finditer(text):
            name = m.group(2).strip()
            line = text.count("\n", 0, m.start()) + 1
            where = f"{path}:{line}: #include {m.group(1)}{name}{'>' if m.group(1) == '<' else chr(34)}"
            # Our own headers first (beside the including file, or from the source root), then Qt's.
            ours = None
            if m.group(1) == '"':
                for candidate in (os.path.normpath(os.path.join(folder, name)), os.path.normpath(name)):
                    if os.path.isfile(candidate) and not candidate.startswith(".."):
                        ours = candidate
                        break
            if ours:
                other = folder_of(ours)
                if other != folder and rule_of(other) is not None and not uses_allowed(rule, other):
                    problems.append(f"not allowed: {where}: {other}, which {rule} may not use")
                continue
            qt = re.match(r"Qt([A-Za-z]+)/", name)
            module = qt.group(1) if qt else qt_headers.get(name) if "/" not in name else None
            if module is not None and not qt_allowed(rule, module):
                problems.append(f"not allowed: {where}: Qt {module}, which {rule} may not use")


def check_built(problems, build):
    """ldd of every built deliverable of a Qt-free folder shows no Qt library."""
    manifest = os.path.join(build, "kbx-installed.txt")
    if not os.path.isfile(manifest):
        problems.append(f"{manifest} is missing (configure the build first)")
        return
    for line in open(manifest, encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 3:
            continue
        folder, _, built = parts
        rule = rule_of(folder)
        if rule is None or RULES[rule][0] is ANY_QT or RULES[rule][0]:
            continue
        out = subprocess.run(["ldd", built], capture_output=True, text=True)
        if out.returncode != 0:
            problems.append(f"ldd {built} failed: {out.stderr.strip()}")
            continue
        for dep in out.stdout.splitlines():
            if re.search(r"\blibQt\d*[A-Za-z]*\.so", dep):
                problems.append(f"not allowed: {built} ({folder}) needs {dep.split()[0]}")


def check_tree(root):
    os.chdir(root)
    problems = []
    check_cmake(problems, our_target_folders())
    check_sources(problems, qt_header_modules())
    return problems


def self_test(top):
    """The checks on a small tree of known faults (tests/data/check-deps) find exactly the expected ones."""
    fixture = os.path.join(top, "tests", "data", "check-deps")
    expected = open(os.path.join(fixture, "expected.txt"), encoding="utf-8").read().splitlines()
    found = check_tree(fixture)
    if found == expected:
        return []
    missed = [f"self-test: not found: {p}" for p in expected if p not in found]
    extra = [f"self-test: found, not expected: {p}" for p in found if p not in expected]
    return missed + extra or ["self-test: the expected faults were found in another order"]


def main(argv):
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if len(argv) == 3 and argv[1] == "--built":
        build = os.path.abspath(argv[2])
        os.chdir(top)
        problems = []
        check_built(problems, build)
    elif len(argv) == 2 and argv[1] == "--self-test":
        problems = self_test(top)
    elif len(argv) == 1:
        problems = check_tree(top)
    else:
        print("usage: check-deps.sh [--self-test | --built BUILD_DIR]", file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
