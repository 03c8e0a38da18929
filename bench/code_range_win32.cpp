// The code of an image built by the linker is one block: BaseOfCode and SizeOfCode of its header.
#include <windows.h>

#include "bench/code_range.h"

TCodeRange CodeRangeOf(const void* function) {
  HMODULE module = nullptr;
  if (function == nullptr || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                 static_cast<const char*>(function), &module)) {
    return {0, 0};
  }
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const uintptr_t start = reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.BaseOfCode;
  return {start, start + nt->OptionalHeader.SizeOfCode};
}
