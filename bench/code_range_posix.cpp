// The executable segment of the object a function lies in, from the loader's program headers.
#include <dlfcn.h>
#include <link.h>

#include "bench/code_range.h"

TCodeRange CodeRangeOf(const void* function) {
  Dl_info where{};
  // dli_fbase is the load address of the object that holds the function.
  if (function == nullptr || dladdr(function, &where) == 0) return {0, 0};
  struct TSearch {
    uintptr_t base;
    TCodeRange found;
  } search{reinterpret_cast<uintptr_t>(where.dli_fbase), {0, 0}};
  // The callback runs once for each loaded object; a nonzero result ends the walk.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* wanted = static_cast<TSearch*>(data);
        if (info->dlpi_addr != wanted->base) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& segment = info->dlpi_phdr[i];
          // Only the first loaded executable segment is taken; its p_vaddr is relative to the
          // object's load address.
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            wanted->found = {start, start + segment.p_memsz};
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.found;
}
