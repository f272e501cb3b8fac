#!/usr/bin/env python3
"""One definition of each class name per module.

    check_one_definition.py BUILD       every module of a Ninja build tree (programs, shared libraries,
                                        loadable modules): fails when two different source files define a
                                        class of one name and both are linked into the module
    check_one_definition.py --self-test builds two tiny objects whose headers define a class of one name
                                        into one library and checks that the clash is found, and that the
                                        same pair with the classes in namespaces of their own passes

A module is its own objects and those of the static libraries on its link line (from build.ninja); an
object's files are its source and the project headers it read (ninja's dependency log). Each file is scanned
for the classes it defines at namespace scope: `class` or `struct` with a body, outside anonymous namespaces,
functions and other classes, named with their namespaces. The linker does not catch such a pair (a class
without a virtual function leaves no symbol to clash on, and inline members and vtables are merged
silently), yet the program then runs with one class's members on the other's objects.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
LINK_RULE = re.compile(r"^build (.+?): ((?:CXX|C)_(?:EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY)_LINKER\S*)(.*)$")
TOKEN = re.compile(
    r'R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)"'  # raw string
    r'|"(?:\\.|[^"\\\n])*"'  # string
    r"|'(?:\\.|[^'\\\n])*'"  # character
    r"|//[^\n]*|/\*(?:.|\n)*?\*/"  # comments
    r"|^[ \t]*#(?:\\\n|[^\n])*"  # preprocessor lines
    r"|[A-Za-z_][A-Za-z_0-9]*(?:::[A-Za-z_][A-Za-z_0-9]*)*|::|[{}();<>=,:\[\]]",
    re.MULTILINE,
)


def ninja_paths(text):
    """The paths of a ninja build line's part, with $-escapes undone."""
    out, cur, i = [], "", 0
    while i < len(text):
        c = text[i]
        if c == "$" and i + 1 < len(text):
            cur += text[i + 1]
            i += 2
            continue
        if c == " ":
            if cur:
                out.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    if cur:
        out.append(cur)
    return out


def read_link_lines(build):
    """{output: (kind, objects, static libraries)} of every link statement of the build."""
    links = {}
    files = [os.path.join(build, "build.ninja")]
    seen = set()
    while files:
        path = files.pop()
        if path in seen or not os.path.exists(path):
            continue
        seen.add(path)
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().replace("$\n", "").split("\n")
        current = None
        for line in lines:
            if line.startswith(("include ", "subninja ")):
                files.append(os.path.join(build, line.split(None, 1)[1].strip()))
                continue
            m = LINK_RULE.match(line)
            if m:
                outputs = ninja_paths(m.group(1).split(" | ")[0])
                inputs = ninja_paths(m.group(3).split(" | ")[0].split(" || ")[0])
                kind = "static" if "STATIC" in m.group(2) else "module"
                objects = [p for p in inputs if p.endswith(".o")]
                statics = [p for p in inputs if p.endswith(".a")]
                current = (kind, objects, statics)
                links[outputs[0]] = current
                continue
            if current and line.startswith("  LINK_LIBRARIES = "):
                for word in line.split("=", 1)[1].split():
                    if word.endswith(".a") and not word.startswith("-"):
                        current[2].append(word)
            elif not line.startswith("  "):
                current = None
    return links


def normal(build, path):
    return os.path.normpath(path if os.path.isabs(path) else os.path.join(build, path))


def read_deps(build):
    """{object: [files]} from ninja's dependency log."""
    run = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("check_one_definition: ninja -t deps failed: " + run.stderr.strip())
    deps, current = {}, None
    for line in run.stdout.split("\n"):
        if not line.strip():
            continue
        if not line.startswith(" "):
            current = normal(build, line.split(":", 1)[0])
            deps[current] = []
        elif current:
            deps[current].append(normal(build, line.strip()))
    return deps


def classes_defined(text):
    """The qualified names of the classes text defines at namespace scope."""
    found = []
    scopes = []  # each: "ns:NAME", "anon", "extern", "other"
    tokens = [t.group(0) for t in TOKEN.finditer(text)]
    tokens = [t for t in tokens if not (t.startswith(("//", "/*", "#", '"', "'")) or t.startswith('R"'))]
    pending = None  # what the next "{" opens
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == "namespace" and (pending is None):
            j = i + 1
            name = ""
            if j < len(tokens) and tokens[j] == "inline":
                j += 1
            if j < len(tokens) and tokens[j] not in ("{", "=", ";"):
                name = tokens[j]
                j += 1
            if j < len(tokens) and tokens[j] == "{":
                pending = ("ns:" + name) if name else "anon"
                i = j
                continue
            if j < len(tokens) and tokens[j] == "=":  # namespace alias
                i = j
                continue
        elif t == "extern" and i + 1 < len(tokens) and tokens[i + 1] == "{":
            pending = "extern"
        elif t in ("class", "struct") and pending is None:
            at_namespace_scope = all(s.startswith("ns:") or s == "extern" for s in scopes)
            j = i + 1
            # attributes and alignment, e.g. alignas(8) or [[nodiscard]]
            while j < len(tokens) and tokens[j] in ("alignas", "(", ")", "[", "]"):
                j += 1
            # an export macro before the name (class KBX_EXPORT Name)
            if j + 1 < len(tokens) and re.fullmatch(r"[A-Z][A-Z0-9_]+", tokens[j]) and IDENT.fullmatch(tokens[j + 1]):
                j += 1
            if j < len(tokens) and IDENT.fullmatch(tokens[j].split("::")[-1]):
                name = tokens[j]
                k = j + 1
                if k < len(tokens) and tokens[k] == "final":
                    k += 1
                # a specialisation (name<...>) or an out-of-line nested class (A::B) is no new name
                plain = "::" not in name
                body = k < len(tokens) and tokens[k] == "{"
                if k < len(tokens) and tokens[k] == ":":  # the base clause, up to the body
                    while k < len(tokens) and tokens[k] not in ("{", ";", "(", ")", "="):
                        k += 1
                    body = k < len(tokens) and tokens[k] == "{"
                if body:
                    if at_namespace_scope and plain and tokens[i - 1:i] != ["enum"]:
                        prefix = "::".join(s[3:] for s in scopes if s.startswith("ns:"))
                        found.append(prefix + "::" + name if prefix else name)
                    pending = "other"
                    i = k
                    continue
        if t == "{":
            scopes.append(pending or "other")
            pending = None
        elif t == "}":
            if scopes:
                scopes.pop()
            pending = None
        elif t == ";":
            pending = None
        i += 1
    return found


def check(build, source):
    source = os.path.normpath(source)
    build = os.path.normpath(build)
    links = read_link_lines(build)
    deps = read_deps(build)
    scanned = {}

    def defined_in(path):
        if path not in scanned:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    scanned[path] = classes_defined(f.read())
            except OSError:
                scanned[path] = []
        return scanned[path]

    def project_file(path):
        return path.startswith(source + os.sep) and not path.startswith(build + os.sep)

    faults = []
    for output, (kind, objects, statics) in sorted(links.items()):
        if kind == "static":
            continue
        members = list(objects)
        for lib in statics:
            entry = links.get(lib) or links.get(os.path.relpath(normal(build, lib), build))
            if entry:
                members.extend(entry[1])
        where = {}  # class -> {file}
        for obj in members:
            for path in deps.get(normal(build, obj), []):
                if project_file(path):
                    for name in defined_in(path):
                        where.setdefault(name, set()).add(path)
        for name, paths in sorted(where.items()):
            if len(paths) > 1:
                shown = ", ".join(sorted(os.path.relpath(p, source) for p in paths))
                faults.append(f"{output}: class {name} is defined in {shown}")
    return faults


def self_test():
    if not shutil.which("cmake") or not shutil.which("ninja"):
        print("check_one_definition: cmake and ninja are needed for the self-test")
        return 1
    me = os.path.abspath(__file__)
    ok = True
    with tempfile.TemporaryDirectory() as top:
        for variant, clash in (("clash", True), ("namespaces", False)):
            src = os.path.join(top, variant)
            os.makedirs(os.path.join(src, "a"))
            os.makedirs(os.path.join(src, "b"))
            open_a, close_a = ("", "") if clash else ("namespace a {\n", "}\n")
            open_b, close_b = ("", "") if clash else ("namespace b {\n", "}\n")
            files = {
                "a/Spin.h": "#pragma once\n" + open_a + "class Spin {\npublic:\n    ~Spin();\n    int pos = 0;\n};\n" + close_a,
                "b/Spin.h": "#pragma once\n" + open_b + "struct Base { virtual ~Base(); };\n"
                "class Spin : public Base {\npublic:\n    void step();\n};\n" + close_b,
                "a/Spin.cpp": '#include "Spin.h"\n' + open_a + "Spin::~Spin() = default;\n" + close_a,
                "b/Spin.cpp": '#include "Spin.h"\n' + open_b + "Base::~Base() = default;\nvoid Spin::step() {}\n" + close_b,
                "CMakeLists.txt": "cmake_minimum_required(VERSION 3.16)\nproject(clash CXX)\n"
                "add_library(parts STATIC a/Spin.cpp)\ntarget_include_directories(parts PRIVATE a)\n"
                "add_library(both SHARED b/Spin.cpp)\ntarget_include_directories(both PRIVATE b)\n"
                "set_target_properties(parts PROPERTIES POSITION_INDEPENDENT_CODE ON)\n"
                "target_link_libraries(both PRIVATE parts)\n",
            }
            for name, text in files.items():
                with open(os.path.join(src, name), "w") as f:
                    f.write(text)
            build = os.path.join(src, "build")
            for cmd in (["cmake", "-S", src, "-B", build, "-G", "Ninja"], ["cmake", "--build", build]):
                env = dict(os.environ)
                env.pop("CCACHE_BASEDIR", None)
                run = subprocess.run(cmd, capture_output=True, text=True, env=env)
                if run.returncode != 0:
                    print(f"self-test: {' '.join(cmd)} failed:\n{run.stdout}{run.stderr}")
                    return 1
            run = subprocess.run([sys.executable, me, build, "--source", src], capture_output=True, text=True)
            found = "class Spin is defined in a/Spin.h, b/Spin.h" in run.stdout
            if clash and (run.returncode == 0 or not found):
                print(f"self-test: the clash of two classes Spin in one library was not found:\n{run.stdout}")
                ok = False
            if not clash and run.returncode != 0:
                print(f"self-test: classes in namespaces of their own were taken for a clash:\n{run.stdout}")
                ok = False
    scan = classes_defined(
        'namespace { class Hidden {}; }\nnamespace p::q { struct Kept final : Base<int> { struct Inner {}; }; }\n'
        'extern "C" { struct CRecord { int x; }; }\nclass Declared;\nenum class Kind { a };\n'
        "template <> struct std::hash<Kept> { };\nvoid f() { struct Local {}; }\ntemplate <class T> struct Box {};\n"
        "struct sockaddr_in any{};\nclass KBX_EXPORT Exported {};\n"
        'const char* s = "class Text {";\n// class Comment {\n'
    )
    if scan != ["p::q::Kept", "CRecord", "Box", "Exported"]:
        print(f"self-test: the scan found {scan}")
        ok = False
    print("self-test: " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--source"):
        print(__doc__)
        return 2
    build = os.path.abspath(argv[1])
    source = os.path.abspath(argv[3]) if len(argv) == 4 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.path.exists(os.path.join(build, "build.ninja")):
        print(f"check_one_definition: {build} is not a Ninja build tree")
        return 2
    faults = check(build, source)
    for line in faults:
        print(line)
    if faults:
        print(f"check_one_definition: {len(faults)} class name(s) defined twice in one module")
        return 1
    print("check_one_definition: one definition of each class name in every module")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
