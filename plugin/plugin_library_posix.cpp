// Loading the plug-in natively: dlopen and dlsym.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "plugin/plugin_library.h"

const char* PluginLibrary::FileName() {
  return "libvarneltiff.so";
}

std::string PluginLibrary::ProgramFolder() {
  char buffer[4096] = {};
  // readlink writes no terminating zero; the zeroed buffer and the one byte kept spare keep the
  // path terminated.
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

// dlerror gives the last loader failure, or null when none is recorded.
std::string PluginLibrary::OpenError() {
  const char* reason = dlerror();
  return std::string("cannot load the plug-in: ") + (reason != nullptr ? reason : "unknown error");
}

void* PluginLibrary::Find(const char* name) const {
  return dlsym(library, name);
}

// The executable segment of the object an export lies in.
PluginLibrary::TCodeRange PluginLibrary::CodeRange() const {
  Dl_info where{};
  // The object is identified by the load base that dladdr reports for IMPORT_CreateImage. With
  // that export unbound, or no answer from dladdr, the range is empty.
  if (IMPORT_CreateImage == nullptr ||
      dladdr(reinterpret_cast<void*>(IMPORT_CreateImage), &where) == 0) {
    return {0, 0};
  }
  struct TSearch {
    uintptr_t base;
    TCodeRange found;
  } search{reinterpret_cast<uintptr_t>(where.dli_fbase), {0, 0}};
  // dl_iterate_phdr visits every loaded object, and only the one whose load address equals that
  // base is searched.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* wanted = static_cast<TSearch*>(data);
        if (info->dlpi_addr != wanted->base) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& segment = info->dlpi_phdr[i];
          // The first loadable executable segment is taken. Its start is the load address plus
          // p_vaddr, so 0x7f0000 and 0x1000 give 0x7f1000, and it ends p_memsz bytes later.
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            wanted->found = {start, start + segment.p_memsz};
            // Returning 1 stops the walk; 0 moves on to the next object.
            return 1;
          }
        }
        return 0;
      },
      &search);
  // This is still (0, 0) when no executable segment was found.
  return search.found;
}
