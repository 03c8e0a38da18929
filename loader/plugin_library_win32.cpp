// Loading the plug-in on Windows: LoadLibraryA and GetProcAddress, as a host does.
#include <windows.h>

#include "loader/plugin_library.h"

const char* PluginLibrary::FileName() {
  return "varneltiff.dll";
}

std::string PluginLibrary::ProgramFolder() {
  char buffer[4096] = {};
  // GetModuleFileNameA cuts off a path that does not fit, so a length reaching the buffer's limit
  // counts as a failure, like zero, and falls back to the current folder.
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer - 1);
  if (length == 0 || length >= sizeof buffer - 1) return ".\\";
  const std::string path(buffer);
  const size_t end = path.find_last_of("/\\");
  return end == std::string::npos ? std::string("./") : path.substr(0, end + 1);
}

void* PluginLibrary::Open(const std::string& path) {
  // Unlike the POSIX Open, a bare name is passed as it is, so Windows searches its usual places
  // for the library.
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
