// Loading the plug-in on Windows: LoadLibraryA and GetProcAddress, as a host does.
#include <windows.h>

#include "plugin/plugin_library.h"

const char* PluginLibrary::FileName() {
  return "varneltiff.dll";
}

std::string PluginLibrary::ProgramFolder() {
  char buffer[4096] = {};
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer - 1);
  if (length == 0 || length >= sizeof buffer - 1) return ".\\";
  const std::string path(buffer);
  const size_t end = path.find_last_of("/\\");
  return end == std::string::npos ? std::string("./") : path.substr(0, end + 1);
}

void* PluginLibrary::Open(const std::string& path) {
  return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void PluginLibrary::Close(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

std::string PluginLibrary::OpenError() {
  return "cannot load the plug-in (error " + std::to_string(GetLastError()) + ")";
}

void* PluginLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// The code of an image built by the linker is one block: BaseOfCode and SizeOfCode of its header.
PluginLibrary::TCodeRange PluginLibrary::CodeRange() const {
  const auto* base = static_cast<const uint8_t*>(library);
  if (base == nullptr) return {0, 0};
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const uintptr_t start = reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.BaseOfCode;
  return {start, start + nt->OptionalHeader.SizeOfCode};
}
