// The fast path of a full-size read. A strip is read, or decoded by the flat LZW form, into the
// tail of the output rows it fills and widened to pixels from the front, in place. No second
// buffer holds the strip, and the pixels equal those StoreByte would store.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lzw/lzw_flat_expander.h"
#include "reader/pixel_layouts.h"
#include "reader/reversed_bits.h"
#include "reader/tiff_decoder.h"

namespace {

// Decoded bytes are widened a block at a time through a small copy: the copy frees the
// conversion from the overlap, and writing a block never reaches source bytes past it because
// every pixel takes at least as many output bytes as strip bytes.
constexpr int64_t kBlockBytes = 3 * 1024;

// A stored strip is read in pieces, each of whose fresh pages is first written once from here.
// A new image's pages cost a fault at their first touch wherever it happens, but under Wine a
// read into untouched pages costs about twice what the touch and the read cost apart (16 MiB:
// 13 ms against 4.6 + 2.3 ms), and natively the pieces are a little faster too.
constexpr int64_t kReadPiece = 256 * 1024;
constexpr int64_t kPageBytes = 4096;

}  // namespace

// The in-place path asked for, full size and a known layout.
bool TTiffDecoder::CanReadInPlace() const {
  return readPath == TReadPath::InPlace && mask == 0 && pixelLayout != TPixelLayout::None &&
         int64_t{srcHeight} * imagePitch <= TLZWFlatExpander::MaxCapacity;
}

// Reads the strip into the rows from `row` to `rowEnd`, which are zero: pixels where the data
// reaches, and still zero after.
void TTiffDecoder::ReadStripInPlace(TLZWFlatExpander* lzw) {
  if (row >= rowEnd) return;
  const int64_t rows = rowEnd - row;
  const int64_t outBytes = rows * outRowBytes;
  const int64_t stripBytes = rows * imagePitch;
  uint8_t* const start = outRow;
  uint8_t* const tail = start + (outBytes - stripBytes);
  int64_t got =
      lzw != nullptr
          ? lzw->ExpandInto(tail, stripBytes,
                            BindGetBytes<TTiffDecoder, &TTiffDecoder::NextStripBytes>(this))
          : ReadStoredInto(tail, stripBytes);
  if (got < 0) got = 0;  // the LZW tables are missing: nothing was decoded
  bytesStored += got;
  // Only once the whole strip is decoded: the flat LZW form copies its strings from the bytes it
  // wrote earlier, which must still be the differences.
  if (predicting) predictorStage.Undo(tail, static_cast<size_t>(got));
  const int64_t written = WidenInPlace(start, tail, got);
  if (!outputCleared) {
    std::memset(start + written, 0, static_cast<size_t>(outBytes - written));
  } else {
    // The strip bytes that lie past the pixels made of them (those of a last, partial pixel, or
    // all of them when the data ends early) go back to zero, and so do the bytes the LZW decoder
    // may have written just past its output.
    uint8_t* const leftFrom = std::max(start + written, tail);
    uint8_t* const leftEnd = tail + std::min(got + TLZWFlatExpander::Slack, stripBytes);
    if (leftEnd > leftFrom) std::memset(leftFrom, 0, static_cast<size_t>(leftEnd - leftFrom));
  }

  const int32_t pixelBytes = RowOf(pixelLayout).outBytes;
  const int64_t pixelsDone = written / pixelBytes;
  const int32_t rowPixels = srcRowBytes / pixelBytes;
  row += static_cast<int32_t>(pixelsDone / rowPixels);
  column = static_cast<int32_t>(pixelsDone % rowPixels);
  outRow = start + (pixelsDone / rowPixels) * outRowBytes;
  stripComplete = row >= rowEnd;
}

// Reads up to `count` bytes of a stored strip straight into `destination` in one call. The
// chunk keeps what it held; only the stream position moves on.
int64_t TTiffDecoder::ReadStoredInto(uint8_t* destination, int64_t count) {
  const int64_t wanted = std::min(count, stripBytesAvailable - bytesRead);
  if (wanted <= 0) return 0;
  int64_t got = 0;
  while (got < wanted) {
    const int64_t piece = std::min(kReadPiece, wanted - got);
    for (int64_t page = 0; page < piece; page += kPageBytes) destination[got + page] = 0;
    const size_t read = ReadFromStrip(destination + got, static_cast<size_t>(piece));
    got += static_cast<int64_t>(read);
    if (read < static_cast<size_t>(piece)) break;
  }
  return got;
}

// Widens `count` strip bytes at `from` into the pixels at `to`, where `from` lies at or after
// `to`, a block at a time through a copy on the stack.
int64_t TTiffDecoder::WidenInPlace(uint8_t* to, const uint8_t* from, int64_t count) const {
  if (pixelLayout == TPixelLayout::OneByte) {
    if (to != from) std::memmove(to, from, static_cast<size_t>(count));
    return count;
  }
  uint8_t block[kBlockBytes];
  int64_t written = 0;
  for (int64_t i = 0; i < count; i += kBlockBytes) {
    const int64_t n = std::min(kBlockBytes, count - i);
    std::memcpy(block, from + i, static_cast<size_t>(n));
    written += WidenPixels(pixelLayout, to + written, block, n);
  }
  return written;
}
