#!/usr/bin/python3
"""Writes <build>/per-file/compile_commands.json: the build's compile
commands with every unity source replaced by one command per file it
includes, so that clang-tidy checks each file alone, with its own includes.

    per-file-compile-commands.py <build-dir>
"""
import json
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^#include "(.+)"$', re.MULTILINE)


def per_file(entry):
    unity = entry["file"]
    if "/Unity/unity_" not in unity:
        return [entry]
    sources = INCLUDE.findall(Path(unity).read_text())
    return [dict(entry, file=source, command=entry["command"].replace(unity, source)) for source in sources]


def main(build):
    build = Path(build)
    entries = json.loads((build / "compile_commands.json").read_text())
    out = build / "per-file"
    out.mkdir(exist_ok=True)
    split = [e for entry in entries for e in per_file(entry)]
    (out / "compile_commands.json").write_text(json.dumps(split, indent=1))


if __name__ == "__main__":
    main(sys.argv[1])
