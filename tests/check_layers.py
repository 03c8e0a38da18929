#!/usr/bin/env python3
"""Reads every #include of the project's sources and fails on an arrow the architecture forbids.

Data flows one way: the ground floor (base/) depends on nothing; the codec folders (lzw/, reader/,
writer/) on base/ and on the codec below them, never on the plug-in or on Windows; the plug-in
(plugin/) on the codec, with the platform's headers only in its platform layer (the files ending
_win32 and _posix); the loader (loader/) a host drives the plug-in with knows only its interface;
the host tool (host/) reaches the plug-in only through that interface, the loader and the output
code both write through; nothing includes the host tool. The test kit (testkit/) builds on the
codec and serves only tests/, fuzz/, samples/ and bench/: nothing of the product includes it.

    check_layers.py ROOT
"""
import pathlib
import re
import sys

# Folder: the folders (or single headers) its sources may include, besides its own.
ALLOWED = {
    "base": set(),
    "lzw": {"base"},
    "reader": {"base", "lzw"},
    "writer": {"base"},
    "plugin": {"base", "lzw", "reader", "writer"},
    "loader": {"plugin/host_interface.h"},
    "host": {"base", "loader", "plugin/host_interface.h", "plugin/pending_output.h",
             "plugin/file_replacement.h"},
    "testkit": {"base", "lzw", "reader", "writer"},
    "fuzz": {"base", "lzw", "reader", "writer", "testkit"},
    "samples": {"base", "lzw", "reader", "writer", "testkit"},
    "bench": {"base", "lzw", "reader", "writer", "testkit", "loader", "plugin/host_interface.h"},
    "tests": {"base", "lzw", "reader", "writer", "plugin", "loader", "fuzz", "testkit"},
}
CODEC = {"base", "lzw", "reader", "writer"}
# Headers from the C and C++ libraries and the compiler are the only angle includes of the codec.
CODEC_SYSTEM = re.compile(r"^(c[a-z]+|[a-z_]+|tmmintrin\.h|emmintrin\.h|cpuid\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def forbidden(folder, path, quote, name):
    if quote == "<":
        if folder in CODEC and not CODEC_SYSTEM.match(name):
            return "a system header outside the C and C++ libraries"
        if folder == "plugin" and not CODEC_SYSTEM.match(name) and \
                not path.stem.endswith(("_win32", "_posix")):
            return "a platform header outside the platform layer (_win32, _posix)"
        return None
    if "/" not in name:
        return None  # a generated header (the version, the export list)
    target = name.split("/", 1)[0]
    if target == folder or target in ALLOWED[folder] or name in ALLOWED[folder]:
        return None
    return f"{folder}/ may not include {target}/"


def main(root):
    root = pathlib.Path(root)
    failures = []
    files = 0
    for folder in ALLOWED:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".S", ".inc") or not path.is_file():
                continue
            files += 1
            for quote, name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                reason = forbidden(folder, path, quote, name)
                if reason:
                    closing = ">" if quote == "<" else '"'
                    failures.append(f"{path.relative_to(root)}: #include {quote}{name}{closing}: {reason}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{files} files read, {len(failures)} forbidden includes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
