// Replays fuzz inputs under Wine: every file image of the read targets through the DLL's import
// calls as a host makes them, and every input of every target through its fuzz checks, built for
// Windows as the DLL is. Run with Wine's heap warnings on (WINEDEBUG=warn+heap): Wine then marks
// the end of every block and fills every freed one, and after each call every heap is walked, so
// a write past a block or into a freed one fails the input that made it.
//   replay_through_dll.exe FOLDER...   (files named or kept in folders named after their target:
//                                       read_pass, differential, lzw, writer)
//   replay_through_dll.exe --check-the-heap-checks   (exit 0 when a planted write past a block is
//                                                     seen: the checks are on)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/differential_harness.h"
#include "testkit/file_bytes.h"
#include "testkit/geometry_oracle.h"
#include "fuzz/lzw_harness.h"
#include "fuzz/read_pass_harness.h"
#include "fuzz/writer_harness.h"
#include "loader/plugin_library.h"
#include "reader/tiff_decoder.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

// The target an input belongs to: its folder's name, or the start of its own name (crashers).
std::string TargetOf(const fs::path& file) {
  for (const char* target : {"read_pass", "differential", "lzw", "writer"}) {
    const std::string name = target;
    if (file.parent_path().filename() == name || file.filename().string().rfind(name + "-", 0) == 0)
      return name;
  }
  return {};
}

// Full images up to this size are made through the DLL.
constexpr int64_t kLargeImage = int64_t{16} << 20;

void PLUGIN_CALL IgnoreText(const char*) {}

// Every heap of the process walked: the marks at the ends of blocks, the fill of freed blocks.
// Walking once per call rather than on every allocation (Wine's GlobalFlag 0x80) keeps the
// replay to seconds: Wine holds the last 1024 freed blocks, among them the LZW window of 256 KiB
// of every read, and walks them all each time.
bool HeapsIntact() {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapValidate(heaps[i], 0, nullptr)) return false;
  }
  return true;
}

// The first problem a call left: its own answer, else a damaged heap.
void After(const char* call, std::string& problem) {
  if (problem.empty() && !HeapsIntact()) problem = std::string(call) + " damaged the heap";
}

// A write one byte past a block of the C library's heap, as the DLL's allocations are made, must
// be seen; the mark is put back before the block is freed.
int CheckTheHeapChecks() {
  void* (*volatile allocate)(size_t) = std::malloc;
  auto* block = static_cast<volatile uint8_t*>(allocate(100));
  if (block == nullptr || !HeapsIntact()) return 1;
  const uint8_t mark = block[100];
  block[100] = static_cast<uint8_t>(mark ^ 0xFF);
  const bool seen = !HeapsIntact();
  block[100] = mark;
  const bool mended = HeapsIntact();
  std::free(const_cast<uint8_t*>(block));
  std::printf("a write past a block: %s\n", seen && mended ? "seen" : "NOT SEEN");
  return seen && mended ? 0 : 1;
}

// The file image through every import call; what a host could see go wrong. A small file may
// declare a picture of a gigabyte: its full image, and a preview for a box as large as the
// picture, are left out, as a heap of that size would make every heap check take seconds, and
// the 32-bit process may rightly refuse it as out of memory, which the file check cannot foresee.
std::string ThroughTheDll(const PluginLibrary& plugin, const std::string& path, int32_t boxWidth,
                          int32_t boxHeight) {
  TTiffDecoder info;
  info.infoOnly = true;
  const bool known = info.Decode(path.c_str());
  const int64_t width = info.imageWidth, height = info.imageLength;
  const bool large = known && 4 * width * height > kLargeImage;
  const int64_t step = ExpectedPreviewStep(info.imageWidth, info.imageLength, boxWidth, boxHeight);
  const bool largePreview =
      known && 4 * ((width + step - 1) / step) * ((height + step - 1) / step) > kLargeImage;
  std::string problem;
  const int32_t valid = plugin.IMPORT_ValidFileCheck(path.c_str());
  After("the file check", problem);
  plugin.IMPORT_ImageInformation(path.c_str(), IgnoreText);
  After("the information call", problem);
  if (plugin.VARNELTIFF_RefusalReason != nullptr)
    plugin.VARNELTIFF_RefusalReason(path.c_str(), IgnoreText);
  After("the refusal reason", problem);
  if (plugin.VARNELTIFF_ReadingNotes != nullptr)
    plugin.VARNELTIFF_ReadingNotes(path.c_str(), IgnoreText);
  After("the reading notes", problem);
  if (!large) {
    HostImage* image = nullptr;
    plugin.IMPORT_CreateImage(path.c_str(), &image);
    if (problem.empty() && (image != nullptr) != (valid == 1))
      problem = "the image and the check disagree";
    After("the image", problem);
    plugin.IMPORT_FreeImage(image);
    After("freeing the image", problem);
  }
  if (!largePreview) {
    HostImage* preview = nullptr;
    plugin.IMPORT_CreatePreviewImage(path.c_str(), boxWidth, boxHeight, &preview);
    if (problem.empty() && (preview != nullptr) != (valid == 1))
      problem = "the preview and the check disagree";
    After("the preview", problem);
    plugin.IMPORT_FreeImage(preview);
    After("freeing the preview", problem);
  }
  return problem;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: replay_through_dll FOLDER... | --check-the-heap-checks\n");
    return 2;
  }
  if (std::string(argv[1]) == "--check-the-heap-checks") return CheckTheHeapChecks();
  PluginLibrary plugin;
  std::string error;
  if (!plugin.Load(PluginLibrary::DefaultPath(), error)) {
    std::fprintf(stderr, "replay: %s\n", error.c_str());
    return 1;
  }
  const std::string scratch = (fs::temp_directory_path() / "varneltiff-replay.tif").string();
  std::map<std::string, int> counts;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code walk;
    for (const auto& entry : fs::recursive_directory_iterator(argv[i], walk)) {
      if (!entry.is_regular_file()) continue;
      const std::string target = TargetOf(entry.path());
      if (target.empty()) continue;
      const TBytes bytes = ReadFileBytes(entry.path().string());
      std::string problem;
      if (target == "lzw") {
        problem = CheckLzwExpansion(bytes.data(), bytes.size());
        After("the expansion", problem);
      } else if (target == "writer") {
        problem = CheckWrite(bytes.data(), bytes.size(), scratch);
        After("the write", problem);
      } else {
        problem = CheckReadPass(bytes.data(), bytes.size());
        After("the read pass", problem);
        if (problem.empty()) problem = CheckPathsAgree(bytes.data(), bytes.size());
        After("the paths compared", problem);
        const size_t size = bytes.size() >= 3 ? bytes.size() - 3 : 0;
        if (problem.empty() &&
            !WriteFileBytes(scratch, TBytes(bytes.begin(), bytes.begin() + size)))
          problem = "the file image could not be written";
        if (problem.empty()) {
          problem = ThroughTheDll(plugin, scratch, bytes.size() >= 3 ? BoxSideOf(bytes[size]) : 64,
                                  bytes.size() >= 3 ? BoxSideOf(bytes[size + 1]) : 64);
        }
      }
      ++counts[target];
      if (!problem.empty()) {
        ++failures;
        std::printf("FAIL %s: %s\n", entry.path().string().c_str(), problem.c_str());
      }
    }
    if (walk) {
      std::fprintf(stderr, "replay: %s: %s\n", argv[i], walk.message().c_str());
      ++failures;
    }
  }
  std::remove(scratch.c_str());
  std::string summary;
  for (const auto& [target, count] : counts)
    summary += (summary.empty() ? "" : ", ") + target + " " + std::to_string(count);
  std::printf("replayed under Wine: %s; failures %d\n",
              summary.empty() ? "nothing" : summary.c_str(), failures);
  return failures == 0 && !counts.empty() ? 0 : 1;
}
