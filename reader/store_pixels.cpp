// The pixel store: image bytes in file order become pixels of the output buffer, keeping every
// step-th row and column for previews. Whole runs of bytes go through tight loops; a byte that
// starts mid-pixel, or any byte of a preview, takes the one-byte path.
#include <algorithm>
#include <cstring>

#include "reader/bit_pixels.h"
#include "reader/tiff_decoder.h"

namespace {

// 0x00RRGGBB in memory order: blue, green, red, 0.
inline void PutPixel(uint8_t* place, uint32_t value) {
  place[0] = static_cast<uint8_t>(value);
  place[1] = static_cast<uint8_t>(value >> 8);
  place[2] = static_cast<uint8_t>(value >> 16);
  place[3] = 0;
}

}  // namespace

// Takes one byte; -1 once the strip's last row is complete (with this byte or before it), which
// ends an LZW pass there, so that no code past the strip's last one is read.
int TTiffDecoder::StoreByte(int value) {
  if (stripComplete) return -1;
  ++bytesStored;
  TakeByte(value);
  return stripComplete ? -1 : 0;
}

// One byte into the pixels of a strip that is not complete yet.
void TTiffDecoder::TakeByte(int value) {
  const auto byte = static_cast<uint32_t>(value & 0xFF);
  switch (pixelLayout) {
    case TPixelLayout::OneBit:
      // Leftmost pixel in the most significant bit.
      for (int bit = 7; bit >= 0 && !stripComplete; --bit) StorePixel(byte >> bit & 1);
      break;
    case TPixelLayout::FourBit:
      StorePixel(byte >> 4);
      if (!stripComplete) StorePixel(byte & 15);
      break;
    case TPixelLayout::FourBitLowFirst:
      StorePixel(byte & 15);
      if (!stripComplete) StorePixel(byte >> 4);
      break;
    case TPixelLayout::OneByte:
      StorePixel(byte);
      break;
    case TPixelLayout::RedGreenBlue:
      sampleAccum = sampleAccum << 8 | byte;
      if (++sampleCount == 3) {
        StorePixel(sampleAccum);
        sampleAccum = 0;
        sampleCount = 0;
      }
      break;
    case TPixelLayout::RedGreenBlueAlpha:
      // The fourth byte, alpha, completes the pixel and is dropped.
      if (++sampleCount < 4) {
        sampleAccum = sampleAccum << 8 | byte;
      } else {
        StorePixel(sampleAccum);
        sampleAccum = 0;
        sampleCount = 0;
      }
      break;
    case TPixelLayout::ColourWord:
    case TPixelLayout::GreyWord:
    case TPixelLayout::InvertedGreyWord:
      sampleAccum = sampleAccum >> 8 | byte << 8;
      if (++sampleCount == 2) {
        StorePixel(PixelOfWord(pixelLayout, sampleAccum));
        sampleAccum = 0;
        sampleCount = 0;
      }
      break;
    case TPixelLayout::None:
      break;
  }
}

// Keeps the pixel when it lies in the image and its row and column are multiples of the step,
// then moves on; a source row ends at columnEnd, which includes the padding bits of 1-bit and
// 4-bit rows.
void TTiffDecoder::StorePixel(uint32_t value) {
  if (column < keepEnd && ((column | row) & mask) == 0) {
    const int32_t index = column >> shift;
    if (fullColour) {
      PutPixel(outRow + 4 * index, value);
    } else {
      outRow[index] = static_cast<uint8_t>(value);
    }
  }
  if (++column < columnEnd) return;
  EndRow();
}

void TTiffDecoder::EndRow() {
  column = columnOrigin;
  ++row;
  if (row >= rowEnd) {
    stripComplete = true;
  } else if ((row & mask) == 0) {
    outRow += outRowBytes;
  }
}

void TTiffDecoder::AdvanceColumns(int32_t count) {
  column += count;
  if (column >= columnEnd) EndRow();
}

// Stores `count` bytes; -1 once the strip's last row is complete. Only the bytes taken count as
// stored, as in StoreByte: a run form hands over more than the strip takes.
int TTiffDecoder::StoreBytes(const uint8_t* bytes, size_t count) {
  const size_t offered = count;
  while (count > 0 && !stripComplete) {
    // Whole pixels up to the end of the row, when the run starts on a whole pixel: stored at full
    // size, dropped in a row a preview drops or past the image's right edge.
    size_t used = 0;
    if (sampleCount == 0) {
      if (column >= keepEnd || (row & mask) != 0) {
        used = SkipRowRun(count);
      } else if (mask == 0) {
        used = StoreRowRun(bytes, count, keepEnd - column);
      }
    }
    if (used == 0) {
      TakeByte(*bytes);
      used = 1;
    }
    bytes += used;
    count -= used;
  }
  bytesStored += static_cast<int64_t>(offered - count);
  return stripComplete ? -1 : 0;
}

int TTiffDecoder::StorePredictedByte(int value) {
  auto byte = static_cast<uint8_t>(value);
  predictorStage.Undo(&byte, 1);
  return StoreByte(byte);
}

int TTiffDecoder::StorePredictedBytes(const uint8_t* bytes, size_t count) {
  uint8_t copy[4096];
  while (count > 0) {
    const size_t piece = std::min(count, sizeof copy);
    std::memcpy(copy, bytes, piece);
    predictorStage.Undo(copy, piece);
    if (StoreBytes(copy, piece) < 0) return -1;
    bytes += piece;
    count -= piece;
  }
  return stripComplete ? -1 : 0;
}

// Drops the rest of a row that a preview drops, or of a tile row past the image's right edge: as
// many whole pixels as `count` bytes hold, and returns the bytes used (0 when not even one pixel
// fits).
size_t TTiffDecoder::SkipRowRun(size_t count) {
  const TPixelRun run = WholePixels(pixelLayout, count, static_cast<size_t>(columnEnd - column));
  if (run.pixels != 0) AdvanceColumns(static_cast<int32_t>(run.pixels));
  return run.bytes;
}

// Full size only: converts as many whole pixels as `count` bytes hold, at most `room`, from the
// current column on, and returns the bytes used (0 when not even one pixel fits). Rows of 1-bit
// and 4-bit images hold whole bytes, so their runs never split a byte; only a tile cut by the
// image's right edge leaves part of a byte to the one-byte path.
size_t TTiffDecoder::StoreRowRun(const uint8_t* bytes, size_t count, int32_t room) {
  const TPixelRun run = WholePixels(pixelLayout, count, static_cast<size_t>(room));
  if (run.pixels == 0) return 0;
  const TPixelLayoutRow& layout = RowOf(pixelLayout);
  layout.convert(outRow + static_cast<size_t>(layout.outBytes) * static_cast<size_t>(column), bytes,
                 run.pixels);
  AdvanceColumns(static_cast<int32_t>(run.pixels));
  return run.bytes;
}
