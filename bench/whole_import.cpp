/*
 * Times libtiff's whole import of each bench file, and separately builds the three-side table from
 * saved rounds. TimePeerWholeImports runs PeerImport kImports times per file and prints the median
 * as "LABEL MB/S MS". ReadTimes parses lines of that same form back from libtiff-N.txt,
 * linux-N.txt and dll-N.txt. MedianOfRounds reduces each side to one median per label across the
 * rounds. PrintWholeImportTable then prints MB/s and ratios for each file and returns the smallest
 * ratio of each group.
 */
#include "bench/whole_import.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/peer_codec.h"

namespace {

// A file is reported only when all five imports succeed, so its median is always the
// third-smallest time.
constexpr int kImports = 5;

// Milliseconds of one import for each label, from "LABEL MB/S MS" lines.
std::map<std::string, double> ReadTimes(const std::string& path) {
  std::map<std::string, double> milliseconds;
  std::ifstream in(path);
  std::string line, label;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double speed = 0, time = 0;
    // Lines that do not parse, or whose time is not positive, are skipped; a label repeated in one
    // file keeps its last time.
    if (fields >> label >> speed >> time && time > 0) milliseconds[label] = time;
  }
  return milliseconds;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For an even count this takes the upper middle value: with four times it returns the third
  // smallest. An empty list gives 0.
  return values[values.size() / 2];
}

// The median over the rounds of one side's time for each label.
std::map<std::string, double> MedianOfRounds(const std::string& folder, const std::string& side) {
  std::map<std::string, std::vector<double>> rounds;
  // Rounds are read from 1 upward until the first missing file, so with round 3 absent, rounds 4
  // and later are never read.
  for (int round = 1;; ++round) {
    std::ifstream probe(folder + "/" + side + "-" + std::to_string(round) + ".txt");
    if (!probe) break;
    for (const auto& [label, time] :
         ReadTimes(folder + "/" + side + "-" + std::to_string(round) + ".txt")) {
      rounds[label].push_back(time);
    }
  }
  std::map<std::string, double> medians;
  for (const auto& [label, times] : rounds) medians[label] = Median(times);
  return medians;
}

}  // namespace

void TimePeerWholeImports(const std::vector<TBenchFile>& files) {
  // Every large block its own mapping, returned to the system when freed: the next image gets
  // fresh pages, as our builds' images do (varneltiff_dll_timing sets the same).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  for (const TBenchFile& file : files) {
    std::vector<double> times;
    for (int i = 0; i < kImports; ++i) {
      const auto start = std::chrono::steady_clock::now();
      uint8_t* pixels = PeerImport(file);
      // The free lies inside the timed span, so releasing the mapped pages counts as part of the
      // import a host waits for.
      std::free(pixels);
      const auto end = std::chrono::steady_clock::now();
      // A failed import stops this file's loop early; the size check below then leaves the file
      // out of the output.
      if (pixels == nullptr) break;
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    if (times.size() < kImports) continue;
    const double milliseconds = Median(times);
    std::printf("%s %.1f %.3f\n", file.label.c_str(),
                double(HostLayoutBytes(file)) / milliseconds / 1e3, milliseconds);
  }
}

TWholeImportRatios PrintWholeImportTable(const std::vector<TBenchFile>& files,
                                         const std::string& folder) {
  const auto peer = MedianOfRounds(folder, "libtiff");
  const auto linux = MedianOfRounds(folder, "linux");
  const auto dll = MedianOfRounds(folder, "dll");
  TWholeImportRatios ratios;
  // With no usable dll round, nothing is printed past this note and every ratio stays zero.
  if (dll.empty()) {
    std::printf("\nThe whole import was not timed: Wine does not run the DLL natively here.\n");
    return ratios;
  }
  std::printf(
      "\nThe whole import as a host waits for it (open, read, allocate, convert, free), fresh "
      "pages\nfor every image on every side, medians of the rounds; MB/s of host-layout bytes:\n"
      "  %-18s %9s %11s %11s %12s %10s\n",
      "", "libtiff", "Linux build", "DLL (Wine)", "DLL/libtiff", "DLL/Linux");
  std::vector<double> lzw, stored, againstLinux;
  for (const TBenchFile& file : files) {
    const std::string& label = file.label;
    // A label missing on any side returns all-zero ratios, even though earlier rows of the table
    // are already printed.
    if (!peer.count(label) || !linux.count(label) || !dll.count(label)) return {};
    const double bytes = double(HostLayoutBytes(file)) / 1e3;
    // Both ratios are a time over the DLL's time, so above 1 means the DLL is faster: libtiff at
    // 20 ms and the DLL at 10 ms prints 2.00x.
    const double overPeer = peer.at(label) / dll.at(label);
    const double overLinux = linux.at(label) / dll.at(label);
    std::printf("  %-18s %9.0f %11.0f %11.0f %11.2fx %9.2fx\n", label.c_str(),
                bytes / peer.at(label), bytes / linux.at(label), bytes / dll.at(label), overPeer,
                overLinux);
    (file.lzw ? lzw : stored).push_back(overPeer);
    againstLinux.push_back(overLinux);
  }
  // The smallest ratio in each group belongs to the kind where the DLL does worst, which is what
  // the goals are checked against.
  ratios.lzw = *std::min_element(lzw.begin(), lzw.end());
  ratios.stored = *std::min_element(stored.begin(), stored.end());
  ratios.linux = *std::min_element(againstLinux.begin(), againstLinux.end());
  std::printf(
      "  DLL over libtiff, the slowest LZW kind: %.2fx (goal 2.0x); the slowest stored kind: "
      "%.2fx (goal 1.3x)\n  DLL over the Linux build, the slowest kind: %.2fx (goal 0.9x)\n",
      ratios.lzw, ratios.stored, ratios.linux);
  return ratios;
}
