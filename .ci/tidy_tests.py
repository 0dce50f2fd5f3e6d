#!/usr/bin/env python3
"""clang-tidy over the tests and benchmarks (.ci/run), the test files of each
test program read as one translation unit.

  .ci/tidy_tests.py BUILD_TIDY CHECKS

BUILD_TIDY holds the compile commands (without the precompiled headers),
CHECKS is the list given to --checks. Most of clang-tidy's time on a test file
goes to the declarations of Qt's and GoogleTest's headers, which every check
walks through; read once for a whole program's *Test.cpp files, they cost one
file's time in place of twenty. Each file stays in a namespace of its own, so
that the helpers of two files may share a name; the headers that the files
include come first, at file scope. What a file includes is not checked here
(the files of a program see each other's headers): the program code's tidy,
file by file, checks that. A program whose files do not read as one unit (a
definition of a member of a class from a header, which a namespace cannot
hold) is read file by file, as is every other file and a test file that
defines main. Exits non-zero on any warning."""

import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])', re.M)
MAIN = re.compile(r"^\s*int\s+main\s*\(", re.M)


def tracked(pattern):
    out = subprocess.run(["git", "ls-files", pattern], check=True, capture_output=True, text=True).stdout
    return [os.path.abspath(f) for f in out.split()]


def header_filter():
    """.clang-tidy's HeaderFilterRegex, taking the test files as headers too."""
    with open(".clang-tidy", encoding="utf-8") as config:
        regex = re.search(r"^HeaderFilterRegex:\s*'(.*)'\s*$", config.read(), re.M).group(1)
    return regex.replace(r"\.h$", r"\.(h|cpp)$")


def write_unit(folder, target, files, command):
    """One translation unit of FILES, each in a namespace of its own."""
    includes = []
    for path in files:
        with open(path, encoding="utf-8") as source:
            for found in INCLUDE.findall(source.read()):
                if found not in includes:
                    includes.append(found)
    unit = os.path.join(folder, target + ".cpp")
    with open(unit, "w", encoding="utf-8") as out:
        out.write("".join(f"#include {i}\n" for i in includes))
        for n, path in enumerate(files):
            out.write(f'namespace quilto_tidy_unit_{n} {{\n#include "{path}"\n}}\n')
    return {"directory": command["directory"], "file": unit,
            "command": command["command"].replace(command["file"], unit)}


def has_main(path):
    """Whether PATH defines main, whose parameters are named as C's only at file scope."""
    with open(path, encoding="utf-8") as source:
        return MAIN.search(source.read()) is not None


def group(commands, sources):
    """The *Test.cpp files of each test program, and every other file."""
    programs, singles = {}, []
    for path in sources:
        command = commands.get(path)
        target = re.search(r"CMakeFiles/([^/ ]+)\.dir/", command["command"]) if command else None
        if target and path.endswith("Test.cpp") and "/tests/" in path and not has_main(path):
            programs.setdefault(target.group(1), []).append(path)
        else:
            singles.append(path)
    return programs, singles


def main():
    tidy_dir, checks = sys.argv[1], sys.argv[2]
    with open(os.path.join(tidy_dir, "compile_commands.json"), encoding="utf-8") as db:
        entries = json.load(db)
    commands = {e["file"]: e for e in entries}
    programs, singles = group(commands, tracked("tests/*.cpp") + tracked("bench/*.cpp"))
    units_dir = os.path.abspath(os.path.join(tidy_dir, "units"))
    os.makedirs(units_dir, exist_ok=True)
    members, unit_entries = {}, []
    for target, files in sorted(programs.items()):
        if len(files) == 1:
            singles += files
            continue
        entry = write_unit(units_dir, target, files, commands[files[0]])
        unit_entries.append(entry)
        members[entry["file"]] = files
    with open(os.path.join(units_dir, "compile_commands.json"), "w", encoding="utf-8") as db:
        json.dump(unit_entries, db, indent=1)
    base = ["clang-tidy", "--quiet", f"--checks={checks}", f"--header-filter={header_filter()}"]

    def tidy(path):
        db = units_dir if path in members else tidy_dir
        run = subprocess.run(base + ["-p", db, path], capture_output=True, text=True)
        if run.returncode and path in members and "clang-diagnostic-error" in run.stdout:
            print(f"-- {os.path.basename(path)} does not read as one unit; its files one by one", flush=True)
            return max([tidy(member) for member in members[path]], default=0)
        sys.stdout.write(run.stdout + run.stderr)
        sys.stdout.flush()
        return run.returncode

    # The units first: they take longest.
    with ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        failed = max(pool.map(tidy, list(members) + singles), default=0)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
