#!/usr/bin/env python3
"""Runs the layering guard on small made-up trees: each must pass or fail as stated."""
import pathlib
import subprocess
import sys
import tempfile

GUARD = sys.argv[1]

# name, {path: text}, expected exit code, a text the output must contain
CASES = [
    ("clean tree", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.h": "#pragma once\n#include <string>\n",
        "src/b/CMakeLists.txt": "lk_module(b SOURCES b.cpp DEPS a)",
        "src/b/b.cpp": '#include "a/a.h"\n',
    }, 0, "no violations"),
    ("system header outside a platform folder", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.cpp": "#include <unistd.h>\n",
    }, 1, "includes system header <unistd.h>"),
    ("toolkit header in a module's gtk folder is allowed", {
        "src/shell/CMakeLists.txt": "lk_module(shell SOURCES gtk/host.cpp)",
        "src/shell/gtk/host.cpp": "#include <gtk/gtk.h>\n#include <webkit2/webkit2.h>\n",
    }, 0, "no violations"),
    ("system header in platform is allowed", {
        "src/platform/CMakeLists.txt": "lk_module(platform SOURCES x.cpp)",
        "src/platform/x.cpp": "#include <sys/stat.h>\n#include <windows.h>\n",
    }, 0, "no violations"),
    ("undeclared module dependency", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.h": "#pragma once\n",
        "src/b/CMakeLists.txt": "lk_module(b SOURCES b.cpp)",
        "src/b/b.cpp": '#include "a/a.h"\n',
    }, 1, "which b does not list under DEPS"),
    ("dependency cycle", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp DEPS b)",
        "src/b/CMakeLists.txt": "lk_module(b SOURCES b.cpp DEPS a)",
    }, 1, "cycle"),
    ("nested module folder is its own module", {
        "src/lib/CMakeLists.txt": "lk_module(lib SOURCES l.cpp)\nadd_subdirectory(app)",
        "src/lib/l.h": "#pragma once\n",
        "src/lib/app/CMakeLists.txt": "lk_module(app SOURCES a.cpp DEPS lib)",
        "src/lib/app/a.cpp": '#include "lib/l.h"\n',
        "src/lib/l.cpp": '#include "lib/app/a.h"\n',
        "src/lib/app/a.h": "#pragma once\n",
    }, 1, "includes lib/app/a.h of module app"),
    ("two modules in one folder", {
        "src/g/CMakeLists.txt": "lk_module(g SOURCES g.cpp)\nlk_module(g_upkeep SOURCES upkeep.cpp DEPS g)",
    }, 1, "src/g/CMakeLists.txt declares more than one module: g, g_upkeep"),
    ("a dependency one system's branch sets counts", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.h": "#pragma once\n",
        "src/b/CMakeLists.txt": "if(WIN32)\n  set(b_deps)\nelse()\n  set(b_deps a)\nendif()\n"
                                "lk_module(b SOURCES b.cpp DEPS ${b_deps})",
        "src/b/b.cpp": '#include "a/a.h"\n',
    }, 0, "no violations"),
    ("commented-out dependency does not count", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.h": "#pragma once\n",
        "src/b/CMakeLists.txt": "lk_module(b SOURCES b.cpp\n  # DEPS a\n)",
        "src/b/b.cpp": '#include "a/a.h"\n',
    }, 1, "does not list under DEPS"),
    ("a path turned into text in portable code", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.cpp": "std::string f(const std::filesystem::path& p) {\n  return p.filename().string();\n}\n",
    }, 1, "src/a/a.cpp:2: turns a path into text itself"),
    ("a path turned into text in a system folder or by the text helpers", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES win32/a.cpp)",
        "src/a/win32/a.cpp": "auto w = p->wstring();\n",
        "src/text/CMakeLists.txt": "lk_module(text SOURCES path_text.cpp)",
        "src/text/path_text.cpp": "const std::u8string text = path.u8string();\n",
    }, 0, "no violations"),
    ("a folder tree removed outside the platform folder", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.cpp": "void f() {\n  std::filesystem::remove_all(p, e);\n}\n",
    }, 1, "src/a/a.cpp:2: removes a folder tree with remove_all()"),
    ("a folder tree removed in a module's own system folder", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES posix/a.cpp)",
        "src/a/posix/a.cpp": "void f() { fs::remove_all(p); }\n",
    }, 1, "src/a/posix/a.cpp:1: removes a folder tree with remove_all()"),
    ("the platform's tree removal, and remove_all in a comment", {
        "src/platform/CMakeLists.txt": "lk_module(platform SOURCES tree_removal.cpp)",
        "src/platform/tree_removal.cpp": "void g() { fs::remove_all(p); }\n",
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.cpp": "// not remove_all(), which follows links on Windows\nauto r = platform::remove_tree(p);\n",
    }, 0, "no violations"),
    ("the library's link questions in code the Windows build compiles", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp win32/b.cpp)",
        "src/a/a.cpp": "bool f() {\n  return fs::is_symlink(fs::symlink_status(p, e));\n}\n",
        "src/a/win32/b.cpp": "bool g() { return entry.is_symlink(); }\n",
    }, 1, "src/a/win32/b.cpp:1: asks the C++ library about a link"),
    ("the library's link questions in Linux-only folders", {
        "src/platform/CMakeLists.txt": "lk_module(platform SOURCES posix/files.cpp)",
        "src/platform/posix/files.cpp": "bool f() { return entry.is_symlink(e); }\n",
        "src/shell/CMakeLists.txt": "lk_module(shell SOURCES gtk/host.cpp)",
        "src/shell/gtk/host.cpp": "auto s = fs::symlink_status(p);\n",
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/a/a.cpp": "bool f() { return entry.is_symbolic_link(); }\n",
    }, 0, "no violations"),
    ("the graph lists each module with its level and its dependencies", {
        "src/a/CMakeLists.txt": "lk_module(a SOURCES a.cpp)",
        "src/b/CMakeLists.txt": "lk_module(b SOURCES b.cpp DEPS a)",
        "src/c/CMakeLists.txt": "lk_module(c SOURCES c.cpp DEPS a b)",
    }, 0, " 0 a\n 1 b: a\n 2 c: a b\n", ["--graph"]),
]


def run_case(files, arguments):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            target = pathlib.Path(root, path)
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(text, encoding="utf-8")
        result = subprocess.run([sys.executable, GUARD, *arguments, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


failed = 0
for name, files, code, needle, *arguments in CASES:
    got_code, output = run_case(files, arguments[0] if arguments else [])
    if got_code != code or needle not in output:
        failed += 1
        print(f"FAIL {name}: exit {got_code}, output:\n{output}")
print(f"{len(CASES) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
