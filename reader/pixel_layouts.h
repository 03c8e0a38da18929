// The layouts of image bytes the reader turns into pixels, one row each: the file bits a pixel
// takes, the output bytes it makes and the conversion of a run of whole pixels. The run store,
// the in-place widening and the benchmark's peer convert through the row; the byte path
// (StoreByte) has a case of its own for each layout, for bytes that start mid-pixel.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TPixelLayout {
  None,
  OneBit,
  FourBit,          // the left pixel in the high nibble, as TIFF has it
  FourBitLowFirst,  // the left pixel in the low nibble: the FM-TOWNS 16-colour files
  OneByte,
  RedGreenBlue,
  RedGreenBlueAlpha,
  ColourWord,       // the FM-TOWNS 15-bit colour words
  GreyWord,         // 16-bit grey, 0 black
  InvertedGreyWord  // 16-bit grey, 0 white
};

struct TPixelLayoutRow {
  int32_t fileBits;  // bits of image data a pixel takes (0: no layout)
  int32_t outBytes;  // 1: a palette index; 4: 0x00RRGGBB, blue first in memory
  // Converts `pixels` whole pixels at `from` into the output at `to`, which must not overlap;
  // reads exactly the bytes of those pixels. 1-bit and 4-bit pixels come a whole byte at a time.
  void (*convert)(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels);
};

const TPixelLayoutRow& RowOf(TPixelLayout layout);

// The whole pixels that `count` image bytes hold, at most `room` of them, and the bytes they take.
struct TPixelRun {
  size_t pixels;
  size_t bytes;
};
TPixelRun WholePixels(TPixelLayout layout, size_t count, size_t room);

// Converts the whole pixels of `count` image bytes at `from` into output pixels at `to`, which
// must not overlap, and returns the output bytes written.
int64_t WidenPixels(TPixelLayout layout, uint8_t* __restrict to, const uint8_t* __restrict from,
                    int64_t count);

// A colour word of the FM-TOWNS: 15 bits of a little-endian 16-bit sample, green in bits 10-14,
// red in 5-9 and blue in 0-4, each level times 8. Returns 0x00RRGGBB.
inline uint32_t ColourOfWord(uint32_t word) {
  return (word >> 5 & 31) * 8 << 16 | (word >> 10 & 31) * 8 << 8 | (word & 31) * 8;
}

// A 16-bit grey level as a full-colour pixel: its high byte in red, green and blue.
inline uint32_t GreyOfWord(uint32_t word) {
  return (word >> 8 & 255) * 0x010101;
}

// The pixel of a little-endian 16-bit sample in one of the three word layouts.
inline uint32_t PixelOfWord(TPixelLayout layout, uint32_t word) {
  if (layout == TPixelLayout::ColourWord) return ColourOfWord(word);
  return GreyOfWord(layout == TPixelLayout::InvertedGreyWord ? word ^ 0xFFFF : word);
}
