// The plug-in library loaded at run time, as a host loads it: by file name, with every entry
// point found by its plain exported name. Nothing of the plug-in is linked into the tool.
#pragma once

#include <string>

#include "plugin/host_interface.h"

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library and finds its entry points; false with a reason when the file cannot be
  // loaded or lacks an entry point.
  bool Load(const std::string& path, std::string& error);

  // libvarneltiff.so or varneltiff.dll in the folder of the running program.
  static std::string DefaultPath();
  // The folder of the running program, ending in a separator.
  static std::string ProgramFolder();

  // The address of an export by its plain name, or null.
  void* Find(const char* name) const;

  // Every export of the plug-in's list, under its exported name: entry points typed as the
  // interface declares them, data as a pointer to the exported pointer (ExportOptionForm: the
  // most recent options panel). Exports of the plug-in's own family (VARNELTIFF_) are for tools
  // and stay null for a plug-in older than they are.
#define VARNELTIFF_FUNCTION(name, stackBytes) decltype(&::name) name = nullptr;
#define VARNELTIFF_DATA(exported, symbol) void** symbol = nullptr;
#include "plugin_exports.inc"
#undef VARNELTIFF_FUNCTION
#undef VARNELTIFF_DATA

  const std::string& Path() const {
    return path;
  }

 private:
  template <typename Export>
  bool Bind(Export& slot, const char* name, std::string& error);

  // The platform's side (plugin_library_win32.cpp, plugin_library_posix.cpp).
  static const char* FileName();  // of the plug-in library
  static void* Open(const std::string& path);
  static void Close(void* library);
  static std::string OpenError();  // why the last Open failed

  void* library = nullptr;
  std::string path;
};
