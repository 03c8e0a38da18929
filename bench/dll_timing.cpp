// Times the built plug-in as a host calls it: IMPORT_CreateImage and IMPORT_FreeImage on each file
// given, the median of several imports. Built for Windows too, so the DLL can be timed under Wine
// beside the native figures.
//
//   varneltiff_dll_timing [--plugin PATH] [--once] LABEL=FILE...
// prints one line per file: "LABEL MB/S MS", the speed in host-layout bytes of the image and the
// median time of one import in milliseconds. --once imports each file once and prints where
// the plug-in's code lies ("code 0xSTART 0xEND"), for counting its instructions under qemu-user.
#ifndef _WIN32
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/code_range.h"
#include "loader/plugin_library.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  // Every large block its own mapping, returned to the system when freed: each image gets fresh
  // pages, as Windows gives the DLL's images, instead of the blocks the last image freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  std::string pluginPath = PluginLibrary::DefaultPath();
  std::vector<std::pair<std::string, std::string>> files;
  int imports = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
      pluginPath = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--once") == 0) {
      imports = 1;
      continue;
    }
    const char* equals = std::strchr(argv[i], '=');
    if (equals == nullptr) {
      std::fprintf(stderr, "usage: varneltiff_dll_timing [--plugin PATH] [--once] LABEL=FILE...\n");
      return 2;
    }
    files.emplace_back(std::string(argv[i], static_cast<size_t>(equals - argv[i])), equals + 1);
  }
  PluginLibrary plugin;
  std::string error;
  if (!plugin.Load(pluginPath, error)) {
    std::fprintf(stderr, "varneltiff_dll_timing: %s\n", error.c_str());
    return 1;
  }
  if (imports == 1) {
    const TCodeRange code = CodeRangeOf(reinterpret_cast<const void*>(plugin.IMPORT_CreateImage));
    std::printf("code 0x%llx 0x%llx\n", static_cast<unsigned long long>(code.start),
                static_cast<unsigned long long>(code.end));
  }
  int status = 0;
  for (const auto& [label, path] : files) {
    std::vector<double> seconds;
    double bytes = 0;
    for (int run = 0; run < imports; ++run) {
      HostImage* image = nullptr;
      const auto start = std::chrono::steady_clock::now();
      plugin.IMPORT_CreateImage(path.c_str(), &image);
      if (image == nullptr) break;
      bytes = double(image->rowBytes) * image->height;
      // The whole job a host waits for: the import and the free of its image.
      plugin.IMPORT_FreeImage(image);
      const auto end = std::chrono::steady_clock::now();
      seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    if (seconds.empty()) {
      std::printf("%s failed\n", label.c_str());
      status = 1;
      continue;
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%s %.1f %.3f\n", label.c_str(), bytes / median / 1e6, median * 1e3);
  }
  return status;
}
