/*
 * Loads the plug-in through the platform's Open and Find, and fills each export slot declared in
 * the header by its name. Once the destructor unloads the library, no slot may be used.
 */
#include "loader/plugin_library.h"

#include <cstring>

PluginLibrary::~PluginLibrary() {
  if (library != nullptr) Close(library);
}

std::string PluginLibrary::DefaultPath() {
  return ProgramFolder() + FileName();
}

template <typename Export>
bool PluginLibrary::Bind(Export& slot, const char* name, std::string& error) {
  static constexpr char kToolFamily[] = "VARNELTIFF_";
  slot = reinterpret_cast<Export>(Find(name));
  // A missing export of the tool family leaves its slot null and still counts as found; any other
  // missing export fails the load.
  if (slot != nullptr || std::strncmp(name, kToolFamily, sizeof kToolFamily - 1) == 0) return true;
  error = std::string("the plug-in does not export ") + name;
  return false;
}

bool PluginLibrary::Load(const std::string& libraryPath, std::string& error) {
  path = libraryPath;
  library = Open(path);
  if (library == nullptr) {
    error = OpenError();
    return false;
  }
#define VARNELTIFF_FUNCTION(name, stackBytes) \
  if (!Bind(name, #name, error)) return false;
#define VARNELTIFF_DATA(exported, symbol) \
  if (!Bind(symbol, #exported, error)) return false;
#include "plugin_exports.inc"
#undef VARNELTIFF_FUNCTION
#undef VARNELTIFF_DATA
  return true;
}
