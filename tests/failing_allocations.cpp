// The program-wide nothrow array allocation, which fails when a test asks it to.
#include "tests/failing_allocations.h"

#include <new>

namespace failing_allocations {

bool failAll = false;
size_t failedSize = 0;

}  // namespace failing_allocations

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (failing_allocations::failAll || size == failing_allocations::failedSize) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
