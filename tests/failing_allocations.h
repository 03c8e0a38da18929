// Test helper: makes the program's nothrow array allocations fail, every one of them or those of
// one size, so that a test reaches the out-of-memory paths of the code it links.
#pragma once

#include <cstddef>

namespace failing_allocations {

extern bool failAll;
extern size_t failedSize;  // 0: no size fails

}  // namespace failing_allocations
