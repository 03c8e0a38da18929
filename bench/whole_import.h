// The whole import as a host waits for it (open, read, allocate, convert, free), timed on every
// side with fresh pages for every image, as Windows gives a new image: libtiff here, our two
// builds through varneltiff_dll_timing; then the table of all three over several rounds.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_files.h"

// Times libtiff's whole import of each file, the median of several, and prints a line per file
// in varneltiff_dll_timing's form: "LABEL MB/S MS".
void TimePeerWholeImports(const std::vector<TBenchFile>& files);

struct TWholeImportRatios {
  double lzw = 0;     // the DLL over libtiff, the slowest LZW kind
  double stored = 0;  // the DLL over libtiff, the slowest stored kind
  double linux = 0;   // the DLL over the Linux build, the slowest kind
};

// Reads the rounds in `folder` (libtiff-N.txt, linux-N.txt and dll-N.txt for N = 1, 2...),
// prints the medians of each side in MB/s of host-layout bytes and their ratios, and returns the
// ratios; all zero when the DLL was not timed.
TWholeImportRatios PrintWholeImportTable(const std::vector<TBenchFile>& files,
                                         const std::string& folder);
