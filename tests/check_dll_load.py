#!/usr/bin/env python3
"""Loading the DLL runs nothing of the plug-in's own, and the plug-in takes no lock.

Reads the DLL's symbols and its constructor list (__CTOR_LIST__: -1, the constructors, 0), which
the runtime calls when the DLL is loaded. The only constructors allowed are the toolchain's own:
libgcc registering the unwind tables and libstdc++ setting up its exception pool. A global object
with a constructor or destructor, or the compiler's processor check (__builtin_cpu_supports, whose
__cpu_indicator_init is a constructor), would add one. A function-local static takes a lock
(__cxa_guard_acquire, over winpthreads) the first time it is used.

Run as: check_dll_load.py OBJDUMP NM DLL
"""
import subprocess
import sys

# Without leading underscores or section prefix (nm may name a constructor only by its section,
# ".text.startup._GLOBAL__sub_I_...").
ALLOWED_CONSTRUCTORS = {
    "register_frame_ctor",  # libgcc: the unwind tables
    "GLOBAL__sub_I__ZN9__gnu_cxx9__freeresEv",  # libstdc++: the emergency exception pool
}
FORBIDDEN_SYMBOLS = {
    "___cxa_guard_acquire": "a function-local static, which takes a lock on first use",
    "___cpu_indicator_init": "the compiler's processor check, a constructor run at load",
}


def symbols(nm, dll):
    """Address -> names, and name -> address, of every symbol in the DLL."""
    by_address, by_name = {}, {}
    for line in subprocess.run([nm, dll], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) != 3:
            continue
        address, name = int(parts[0], 16), parts[2]
        by_address.setdefault(address, []).append(name)
        by_name[name] = address
    return by_address, by_name


def plain(name):
    return name.removeprefix(".text.startup.").lstrip("_")


def words_at(objdump, dll, start, count):
    """`count` little-endian 32-bit words of the image from address `start`."""
    dump = subprocess.run([objdump, "-s", f"--start-address={start:#x}",
                           f"--stop-address={start + 4 * count:#x}", dll],
                          capture_output=True, text=True, check=True).stdout
    data = bytearray()
    for line in dump.splitlines():
        parts = line.split()
        if len(parts) < 2 or not all(c in "0123456789abcdef" for c in parts[0]):
            continue
        for group in parts[1:5]:
            if all(c in "0123456789abcdef" for c in group):
                data += bytes.fromhex(group)
    return [int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data) - 3, 4)]


def main():
    objdump, nm, dll = sys.argv[1:4]
    by_address, by_name = symbols(nm, dll)
    failures = [f"the DLL contains {name}: {why}" for name, why in FORBIDDEN_SYMBOLS.items()
                if name in by_name]
    if "___CTOR_LIST__" not in by_name:
        failures.append("the DLL has no constructor list (___CTOR_LIST__) to check")
    else:
        words = words_at(objdump, dll, by_name["___CTOR_LIST__"], 64)
        if not words or words[0] != 0xFFFFFFFF or 0 not in words:
            failures.append(f"the constructor list does not read as -1, entries, 0: {words}")
        else:
            for entry in words[1:words.index(0)]:
                names = {plain(name) for name in by_address.get(entry, [f"{entry:#x}"])}
                known = ALLOWED_CONSTRUCTORS & names
                if not known:
                    failures.append(f"a constructor of the DLL's own runs at load: {sorted(names)}")
                else:
                    print(f"the toolchain's constructor: {known.pop()}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
