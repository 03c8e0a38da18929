// Counts the instructions a program ran inside one block of code, from qemu-user's log of
// "-d in_asm,exec,nochain": each translated block is listed once with its instructions, and each
// run of a block is one "Trace" line naming its address. The code's bounds are given, or come from
// a file the traced program writes, read once the log has ended.
//
//   varneltiff_trace_count (RANGE_FILE | 0xSTART-0xEND) [SPLIT_ADDRESS] < LOG
// RANGE_FILE holds a line "code 0xSTART 0xEND"; prints the instructions run in [START, END). With
// SPLIT_ADDRESS (an entry point), prints one line for each call of it instead: the instructions
// from that call to the next (what ran before the first call is left out).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

bool ReadRange(const char* given, uint64_t& start, uint64_t& end) {
  if (std::sscanf(given, "%" SCNx64 "-%" SCNx64, &start, &end) == 2 && end > start) return true;
  std::ifstream in(given);
  std::string line;
  while (std::getline(in, line)) {
    if (std::sscanf(line.c_str(), "code %" SCNx64 " %" SCNx64, &start, &end) == 2) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(
        stderr,
        "usage: varneltiff_trace_count (RANGE_FILE | 0xSTART-0xEND) [SPLIT_ADDRESS] < LOG\n");
    return 2;
  }
  const bool split = argc == 3;
  const uint64_t splitAddress = split ? std::strtoull(argv[2], nullptr, 16) : 0;
  std::ios::sync_with_stdio(false);
  // Instructions of each block by its address, and the runs of each block in each part of the
  // run (one part, or one per call of the split address).
  std::unordered_map<uint64_t, uint64_t> instructions;
  std::vector<std::unordered_map<uint64_t, uint64_t>> runs(split ? 0 : 1);
  uint64_t* translating = nullptr;  // the instruction count of the block being listed
  bool listing = false;
  std::string line;
  while (std::getline(std::cin, line)) {
    const char* text = line.c_str();
    if (std::strncmp(text, "IN:", 3) == 0) {
      listing = true;
      translating = nullptr;
    } else if (listing && std::strncmp(text, "0x", 2) == 0 && std::strchr(text, ':') != nullptr) {
      // The first instruction names the block; a block translated again is counted afresh.
      if (translating == nullptr) {
        translating = &instructions[std::strtoull(text, nullptr, 16)];
        *translating = 0;
      }
      ++*translating;
    } else if (std::strncmp(text, "Trace ", 6) == 0) {
      listing = false;
      // Trace 0: 0xHOST [00000000/GUEST_PC/FLAGS/CFLAGS] ...
      const char* slash = std::strchr(text, '/');
      if (slash == nullptr) continue;
      const uint64_t address = std::strtoull(slash + 1, nullptr, 16);
      if (split && address == splitAddress) runs.emplace_back();
      if (!runs.empty()) ++runs.back()[address];
    } else if (text[0] == '\0') {
      listing = false;
    }
  }
  uint64_t start = 0, end = 0;
  if (!ReadRange(argv[1], start, end)) {
    std::fprintf(stderr, "varneltiff_trace_count: no code range in %s\n", argv[1]);
    return 1;
  }
  for (const auto& part : runs) {
    uint64_t total = 0;
    for (const auto& [address, count] : part) {
      if (address >= start && address < end) total += instructions[address] * count;
    }
    std::printf("%" PRIu64 "\n", total);
  }
  return 0;
}
