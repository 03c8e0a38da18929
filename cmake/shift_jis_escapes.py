#!/usr/bin/env python3
"""Writes a copy of a UTF-8 C++ source whose non-ASCII characters are Shift-JIS byte escapes.

clang knows no execution character set but UTF-8, so its build compiles this copy of the texts
instead of the original with -fexec-charset=CP932: the same bytes in the object. Each character
becomes its code page 932 bytes as \\xNN escapes, closed by "" so that a hex digit after it is
not taken into the escape.

    shift_jis_escapes.py SOURCE COPY
"""
import sys


def escaped(text):
    out = []
    for character in text:
        if ord(character) < 0x80:
            out.append(character)
        else:
            out.append("".join(f"\\x{byte:02x}" for byte in character.encode("cp932")) + '""')
    return "".join(out)


if __name__ == "__main__":
    source, copy = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as file:
        text = file.read()
    with open(copy, "w", encoding="ascii") as file:
        file.write(escaped(text))
