// Loading the plug-in natively: dlopen and dlsym.
#include <dlfcn.h>
#include <unistd.h>

#include "loader/plugin_library.h"

const char* PluginLibrary::FileName() {
  return "libvarneltiff.so";
}

std::string PluginLibrary::ProgramFolder() {
  char buffer[4096] = {};
  if (readlink("/proc/self/exe", buffer, sizeof buffer - 1) < 0) return "./";
  const std::string path(buffer);
  const size_t end = path.find_last_of("/\\");
  return end == std::string::npos ? std::string("./") : path.substr(0, end + 1);
}

void* PluginLibrary::Open(const std::string& path) {
  // A bare name would be searched for on the library path; the tool means a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void PluginLibrary::Close(void* library) {
  dlclose(library);
}

std::string PluginLibrary::OpenError() {
  const char* reason = dlerror();
  return std::string("cannot load the plug-in: ") + (reason != nullptr ? reason : "unknown error");
}

void* PluginLibrary::Find(const char* name) const {
  return dlsym(library, name);
}
