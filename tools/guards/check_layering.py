#!/usr/bin/env python3
"""Layering guard for src/.

Fails when
  * a file outside the platform-specific folders includes an operating-system
    or toolkit header (only src/platform/ and a module's own posix/, win32/,
    curl/ or gtk/ folder may);
  * a file includes a header of another module that its module does not list
    under DEPS in its lk_module()/lk_program() call;
  * the module graph has a cycle;
  * a folder declares more than one module (one folder per module, so the
    tree shows the layers);
  * a file outside the posix/, win32/, curl/ and gtk/ folders turns a path
    into text with string(), generic_string(), wstring() or u8string():
    portable code takes a path's text from text/path_text.h, the same on
    every system (no other type of the project or the standard library it
    uses has a member of these names);
  * a file outside src/platform/ removes a folder tree with remove_all():
    the platform's remove_tree() (platform/tree_removal.h) never enters a
    link or a mount point;
  * a file that the Windows build compiles (any outside the posix/, curl/
    and gtk/ folders) asks the C++ library about links with symlink_status()
    or is_symlink(): mingw-w64's library sees no junction or symbolic link
    there; platform::entry_kind() (platform/files.h) reads the attributes.

A file belongs to the module declared by the nearest CMakeLists.txt above it.

With --graph it prints the module graph instead, bottom to top: each module
on a line with its level (one above the highest module it uses) and the
modules it lists under DEPS. docs/ARCHITECTURE.md lists the modules in this
order.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SRC = ROOT / "src"
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc"}
PLATFORM_FOLDERS = {"posix", "win32", "curl", "gtk"}
OS_HEADER = re.compile(
    r"^(windows\.h|winsock2?\.h|ws2tcpip\.h|shlobj\.h|wincred\.h|winhttp\.h|bcrypt\.h|"
    r"unistd\.h|fcntl\.h|dirent\.h|pthread\.h|spawn\.h|poll\.h|dlfcn\.h|pwd\.h|signal\.h|"
    r"sys/.*|gtk/.*|gdk/.*|webkit.*|glib.*|gio/.*|curl/.*|libsecret/.*|"
    r"libayatana-appindicator/.*|openssl/.*)$",
    re.IGNORECASE,
)
PATH_TEXT_CALL = re.compile(r"(?:\.|->)(?:generic_)?(?:u8|w)?string\(\)")
PATH_TEXT_HOME = "text/path_text.cpp"
LINUX_ONLY_FOLDERS = {"posix", "curl", "gtk"}
TREE_REMOVAL_CALL = re.compile(r"\bremove_all\s*\(")
LINK_QUESTION_CALL = re.compile(r"\b(?:symlink_status|is_symlink)\s*\(")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
DECLARATION = re.compile(r"\blk_(module|program)\s*\(([^)]*)\)", re.DOTALL)
VARIABLE = re.compile(r"\bset\s*\(\s*(\w+)([^)]*)\)", re.DOTALL)
KEYWORDS = {"SOURCES", "DEPS", "LIBS"}


def strip_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def read_declarations():
    """Returns {folder: [(module name, set of dependency names, set of source stems)]}.

    A folder declares one module (main() reports a folder with more). Where a
    folder declares several targets, each file belongs to the one that lists
    it (a header to the one that lists the source of the same name); any
    other file belongs to the first one. A variable set in the same file
    (`${name}`) stands for every word any set() of it gives, whichever
    system's branch sets it.
    """
    modules = {}
    for cmake in SRC.rglob("CMakeLists.txt"):
        text = strip_comments(cmake.read_text(encoding="utf-8"))
        variables = {}
        for name, values in VARIABLE.findall(text):
            variables.setdefault("${" + name + "}", []).extend(values.split())
        declared = []
        for kind, body in DECLARATION.findall(text):
            words = [expanded for word in body.split() for expanded in variables.get(word, [word])]
            name = words[0] if kind == "module" else "bin:" + words[0]
            deps, stems, section = set(), set(), None
            for word in words[1:]:
                if word in KEYWORDS:
                    section = word
                elif section == "DEPS":
                    deps.add(word)
                elif section == "SOURCES":
                    stems.add(str(pathlib.PurePosixPath(word).with_suffix("")))
            declared.append((name, deps, stems))
        if declared:
            modules[cmake.parent] = declared
    return modules


def owner(path, modules):
    for folder in [path.parent, *path.parent.parents]:
        if folder in modules:
            declared = modules[folder]
            stem = str(path.relative_to(folder).with_suffix(""))
            for name, _, stems in declared:
                if stem in stems:
                    return name
            return declared[0][0]
        if folder == SRC:
            return None
    return None


def in_platform_folder(path):
    relative = path.relative_to(SRC).parts
    return relative[0] == "platform" or any(part in PLATFORM_FOLDERS for part in relative[:-1])


def in_system_folder(path):
    return any(name in PLATFORM_FOLDERS for name in path.relative_to(SRC).parts[:-1])


def path_text_calls(path, text):
    """The line numbers where a portable file turns a path into text itself."""
    if in_system_folder(path) or path.relative_to(SRC).as_posix() == PATH_TEXT_HOME:
        return []
    return [number for number, line in enumerate(text.splitlines(), 1) if PATH_TEXT_CALL.search(line)]


def code_lines(text):
    """The numbered lines of a source file without their // comments."""
    return [(number, line.split("//", 1)[0]) for number, line in enumerate(text.splitlines(), 1)]


def link_rule_problems(path, where, text):
    """Tree removals outside the platform folder, and the library's link
    questions in code that the Windows build compiles."""
    relative = path.relative_to(SRC).parts
    in_platform = relative[0] == "platform"
    linux_only = any(part in LINUX_ONLY_FOLDERS for part in relative[:-1])
    problems = []
    for number, line in code_lines(text):
        if not in_platform and TREE_REMOVAL_CALL.search(line):
            problems.append(f"{where}:{number}: removes a folder tree with remove_all(); use platform::remove_tree "
                            "(platform/tree_removal.h)")
        if not linux_only and LINK_QUESTION_CALL.search(line):
            problems.append(f"{where}:{number}: asks the C++ library about a link, which it does not see on "
                            "Windows; use platform::entry_kind (platform/files.h)")
    return problems


def find_cycle(graph):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for dep in sorted(graph.get(node, ())):
            if state.get(dep) == "open":
                return trail + [node, dep]
            if dep not in state:
                cycle = visit(dep, trail + [node])
                if cycle:
                    return cycle
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node, [])
            if cycle:
                return cycle[cycle.index(cycle[-1]):]
    return None


def levels(graph):
    """Level 0 for a module that uses none of the project's modules, else one
    above the highest module it uses (the graph has no cycle)."""
    found = {}

    def level(node):
        if node not in found:
            found[node] = 1 + max((level(dep) for dep in graph.get(node, ()) if dep in graph), default=-1)
        return found[node]

    for node in graph:
        level(node)
    return found


def print_graph(graph):
    for name, level in sorted(levels(graph).items(), key=lambda item: (item[1], item[0])):
        deps = " ".join(sorted(graph[name]))
        print(f"{level:2} {name}" + (f": {deps}" if deps else ""))


def main():
    global ROOT, SRC
    arguments = sys.argv[1:]
    show_graph = "--graph" in arguments
    if show_graph:
        arguments.remove("--graph")
    if len(arguments) == 2 and arguments[0] == "--root":
        ROOT = pathlib.Path(arguments[1]).resolve()
        SRC = ROOT / "src"
    modules = read_declarations()
    graph = {name: deps for declared in modules.values() for name, deps, _ in declared}
    known = set(graph)
    problems = []
    for folder, declared in sorted(modules.items()):
        names = [name for name, _, _ in declared if not name.startswith("bin:")]
        if len(names) > 1:
            problems.append(f"{(folder / 'CMakeLists.txt').relative_to(ROOT)} declares more than one module: "
                            + ", ".join(names))
    for name, deps in sorted(graph.items()):
        for dep in sorted(deps - known):
            problems.append(f"module {name} depends on unknown module {dep}")
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        module = owner(path, modules)
        where = path.relative_to(ROOT)
        if module is None:
            problems.append(f"{where}: not inside any module folder")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        problems.extend(link_rule_problems(path, where, text))
        for number in path_text_calls(path, text):
            problems.append(f"{where}:{number}: turns a path into text itself; use text::path_to_utf8 "
                            "(text/path_text.h)")
        for bracket, header in INCLUDE.findall(text):
            if OS_HEADER.match(header) and not in_platform_folder(path):
                problems.append(f"{where}: includes system header <{header}> outside a platform folder")
                continue
            if bracket != '"':
                continue
            target = SRC / header
            if not target.exists():
                continue
            target_module = owner(target, modules)
            if target_module and target_module != module and target_module not in graph[module]:
                problems.append(f"{where}: includes {header} of module {target_module}, "
                                f"which {module} does not list under DEPS")
    cycle = find_cycle(graph)
    if cycle:
        problems.append("module graph has a cycle: " + " -> ".join(cycle))
    elif show_graph:
        print_graph(graph)
        return 1 if problems else 0
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"layering: {len(graph)} modules, no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main())
