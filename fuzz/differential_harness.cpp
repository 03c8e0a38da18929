// The reader's paths compared: a disagreement is a wrong picture on one of them.
#include "fuzz/differential_harness.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "testkit/memory_stream.h"
#include "fuzz/read_pass_harness.h"
#include "reader/tiff_decoder.h"

namespace {

// Any path other than the two fast ones is named the reference path, the Reference value included.
const char* NameOf(TReadPath path) {
  switch (path) {
    case TReadPath::InPlace:
      return "the in-place path";
    case TReadPath::RunStore:
      return "the run store";
    default:
      return "the reference path";
  }
}

// Everything a host is handed, and the refusal a tool is told.
struct TAnswer {
  bool accepted = false;
  TRefusal refusal = TRefusal::None;
  int64_t refusalValue = 0;
  int32_t outWidth = 0, outHeight = 0, outRowBytes = 0, step = 0;
  bool fullColour = false;
  int32_t paletteCount = 0;
  std::vector<uint32_t> palette;
  std::string records;
  std::vector<uint8_t> pixels;
};

// Each call builds a fresh decoder, so nothing from one path's read can leak into another's.
// `opened` reports only whether the stream could be made, which is a different failure from a
// refusal.
TAnswer Read(const uint8_t* file, size_t size, TReadPath path, bool preview, int32_t boxWidth,
             int32_t boxHeight, bool& opened) {
  TTiffDecoder decoder;
  decoder.preview = preview;
  decoder.boxWidth = boxWidth;
  decoder.boxHeight = boxHeight;
  decoder.readPath = path;
  TStream stream(file, size);
  opened = static_cast<bool>(stream);
  TAnswer answer;
  if (!opened) return answer;
  answer.accepted = decoder.DecodeStream(stream.get());
  // The refusal and the records are kept even when the file is refused, so refusals are compared
  // too. The geometry, palette and pixels are only filled in on acceptance and otherwise stay zero
  // or empty.
  answer.refusal = decoder.refusal;
  answer.refusalValue = decoder.refusalValue;
  answer.records = decoder.records;
  if (!answer.accepted) return answer;
  answer.outWidth = decoder.outWidth;
  answer.outHeight = decoder.outHeight;
  answer.outRowBytes = decoder.outRowBytes;
  answer.step = decoder.step;
  answer.fullColour = decoder.fullColour;
  answer.paletteCount = decoder.paletteCount;
  answer.palette.assign(std::begin(decoder.palette), std::end(decoder.palette));
  if (decoder.pixels != nullptr) {
    // Copies outHeight rows of outRowBytes each, padding included: 10 rows of 32 bytes gives 320
    // bytes.
    answer.pixels.assign(decoder.pixels,
                         decoder.pixels + int64_t{decoder.outHeight} * decoder.outRowBytes);
  }
  return answer;
}

// Checks run from the coarsest difference to the finest, so the message names the first thing that
// diverges. An empty result means the two answers agree.
std::string Difference(const TAnswer& fast, const TAnswer& reference) {
  if (fast.accepted != reference.accepted)
    return fast.accepted ? "accepts a file the reference path refuses"
                         : "refuses a file the reference path accepts";
  if (fast.refusal != reference.refusal || fast.refusalValue != reference.refusalValue)
    return "gives another refusal";
  if (fast.records != reference.records) return "gives another record";
  if (fast.outWidth != reference.outWidth || fast.outHeight != reference.outHeight ||
      fast.outRowBytes != reference.outRowBytes || fast.step != reference.step)
    return "gives another geometry";
  if (fast.fullColour != reference.fullColour || fast.paletteCount != reference.paletteCount ||
      fast.palette != reference.palette)
    return "gives another palette";
  if (fast.pixels.size() != reference.pixels.size()) return "gives another pixel buffer size";
  const auto differ =
      std::mismatch(fast.pixels.begin(), fast.pixels.end(), reference.pixels.begin());
  if (differ.first != fast.pixels.end())
    return "differs at pixel byte " + std::to_string(differ.first - fast.pixels.begin());
  return {};
}

}  // namespace

std::string CheckPathsAgree(const uint8_t* data, size_t size) {
  // Without the three trailer bytes there is nothing to compare, so the result is treated as
  // agreement.
  if (size < 3) return {};
  const uint8_t* const file = data;
  const size_t fileSize = size - 3;
  // The box sides come from the first two trailer bytes; the third trailer byte is never read
  // here.
  const int32_t boxWidth = BoxSideOf(data[size - 3]);
  const int32_t boxHeight = BoxSideOf(data[size - 2]);

  // The information pass bounds the work: images whose full-colour buffer would pass the read
  // pass's limit are not read (a refused file is still compared).
  TTiffDecoder info;
  info.infoOnly = true;
  {
    TStream stream(file, fileSize);
    if (!stream) return "the bytes could not be opened as a stream";
    // Four bytes per pixel, so a 5000 x 5000 image needs 100,000,000 bytes. When the information
    // pass refuses the file, the check goes on.
    if (info.DecodeStream(stream.get()) &&
        4 * int64_t{info.imageWidth} * info.imageLength > kLargestCheckedBuffer)
      return {};
  }

  struct TRun {
    bool preview;
    std::vector<TReadPath> fastPaths;
  };
  // Each mode reads the reference path once and compares every fast path against that one answer.
  // The first difference ends the check, naming the mode and the path.
  const TRun runs[] = {{false, {TReadPath::InPlace, TReadPath::RunStore}},
                       {true, {TReadPath::InPlace, TReadPath::RunStore}}};
  for (const TRun& run : runs) {
    bool opened = false;
    const TAnswer reference =
        Read(file, fileSize, TReadPath::Reference, run.preview, boxWidth, boxHeight, opened);
    if (!opened) return "the bytes could not be opened as a stream";
    for (TReadPath path : run.fastPaths) {
      const TAnswer fast = Read(file, fileSize, path, run.preview, boxWidth, boxHeight, opened);
      if (!opened) return "the bytes could not be opened as a stream";
      const std::string difference = Difference(fast, reference);
      if (!difference.empty())
        return std::string(run.preview ? "preview: " : "full size: ") + NameOf(path) + " " +
               difference;
    }
  }
  return {};
}
