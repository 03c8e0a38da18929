// A path of the machine's own file system as the Windows build sees it under Wine.
#pragma once

#include <string>

// Under Wine the Unix root is the drive Z:; natively the path stays as it is.
inline std::string WinePath(std::string path) {
#if defined(_WIN32)
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
  return path;
}
