// Where a loaded library's machine code lies in memory, [start, end): the benchmark counts the
// instructions run there under qemu-user.
#pragma once

#include <cstdint>

struct TCodeRange {
  uintptr_t start, end;
};

// The code of the library that holds the given function, or {0, 0} when it cannot be found.
TCodeRange CodeRangeOf(const void* function);
