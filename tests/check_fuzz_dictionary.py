#!/usr/bin/env python3
"""Holds the fuzz dictionary's tag numbers and field types to the format's one list of them.

The dictionary (fuzz/tiff.dict) is libFuzzer's list of byte strings, so it spells each tag and
field type as its two little-endian bytes; every tag and field type of base/tiff_format.h must be
there, and nothing else under those names.

    check_fuzz_dictionary.py ROOT
"""
import pathlib
import re
import sys


def enum_values(header, name):
    body = re.search(r"enum " + name + r" : uint16_t \{(.*?)\};", header, re.S).group(1)
    return {int(value) for value in re.findall(r"=\s*(\d+)", body)}


def dictionary_values(dictionary, prefix):
    values = set()
    for low, high in re.findall(r'^' + prefix + r'_\w+="\\x([0-9a-f]{2})\\x([0-9a-f]{2})"$',
                                dictionary, re.M):
        values.add(int(low, 16) | int(high, 16) << 8)
    return values


def main(root):
    root = pathlib.Path(root)
    header = (root / "base/tiff_format.h").read_text(encoding="utf-8")
    dictionary = (root / "fuzz/tiff.dict").read_text(encoding="utf-8")
    failures = 0
    for enum, prefix in (("TTag", "tag"), ("TFieldType", "type")):
        wanted, present = enum_values(header, enum), dictionary_values(dictionary, prefix)
        for value in sorted(wanted - present):
            print(f"FAIL {enum} {value} is not in the dictionary as {prefix}_...")
        for value in sorted(present - wanted):
            print(f"FAIL the dictionary's {prefix}_... {value} is not in {enum}")
        failures += len(wanted ^ present)
        print(f"{enum}: {len(wanted)} values, {len(present)} in the dictionary")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
