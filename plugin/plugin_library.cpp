/*
 * Loads the plug-in's shared library and binds its exports into this object's members, with the
 * Windows or POSIX calls chosen at compile time. Load opens the file, then runs Bind for each
 * entry of plugin_exports.inc. The destructor closes whatever Load opened, so the bound pointers
 * can be used only while the object lives. DefaultPath looks for the library in the running
 * program's folder.
 */
#include "plugin/plugin_library.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
constexpr const char* kLibraryName = "varneltiff.dll";
#else
constexpr const char* kLibraryName = "libvarneltiff.so";
#endif

}  // namespace

std::string PluginLibrary::ProgramFolder() {
  char buffer[4096] = {};
#if defined(_WIN32)
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer - 1);
  // A length that reaches the buffer's limit means the path was cut short, so the current folder
  // is used instead.
  if (length == 0 || length >= sizeof buffer - 1) return ".\\";
#else
  // readlink writes no terminating zero; the zeroed buffer and the one byte kept spare keep the
  // text terminated.
  if (readlink("/proc/self/exe", buffer, sizeof buffer - 1) < 0) return "./";
#endif
  const std::string path(buffer);
  const size_t end = path.find_last_of("/\\");
  // With no separator the result is the current folder; otherwise it is the path up to and
  // including its last separator, so /opt/tool/run gives /opt/tool/.
  return end == std::string::npos ? std::string("./") : path.substr(0, end + 1);
}

namespace {

std::string LoadError() {
#if defined(_WIN32)
  return "cannot load the plug-in (error " + std::to_string(GetLastError()) + ")";
#else
  const char* reason = dlerror();
  return std::string("cannot load the plug-in: ") + (reason != nullptr ? reason : "unknown error");
#endif
}

}  // namespace

PluginLibrary::~PluginLibrary() {
  // A failed open leaves no handle, and there is nothing to close.
  if (library == nullptr) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

std::string PluginLibrary::DefaultPath() {
  return ProgramFolder() + kLibraryName;
}

void* PluginLibrary::Find(const char* name) const {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

template <typename Export>
bool PluginLibrary::Bind(Export& slot, const char* name, std::string& error) {
  slot = reinterpret_cast<Export>(Find(name));
  // Exports named VARNELTIFF_ (11 characters) are optional: a missing one leaves its slot null and
  // Load goes on. Any other missing name stops Load, with that name in the error.
  if (slot != nullptr || std::strncmp(name, "VARNELTIFF_", 11) == 0) return true;
  error = std::string("the plug-in does not export ") + name;
  return false;
}

bool PluginLibrary::Load(const std::string& libraryPath, std::string& error) {
  path = libraryPath;
#if defined(_WIN32)
  library = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
  // A bare name would be searched for on the library path; the tool means a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  if (library == nullptr) {
    error = LoadError();
    return false;
  }
// Each entry expands to one Bind, and the first that fails returns false. The library stays open
// until the destructor closes it.
#define VARNELTIFF_FUNCTION(name, stackBytes) \
  if (!Bind(name, #name, error)) return false;
#define VARNELTIFF_DATA(exported, symbol) \
  if (!Bind(symbol, #exported, error)) return false;
#include "plugin_exports.inc"
#undef VARNELTIFF_FUNCTION
#undef VARNELTIFF_DATA
  return true;
}
