#include "reader/pixel_layouts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "reader/bit_pixels.h"

namespace {

// 0x00RRGGBB stored as a little-endian word: blue, green, red, 0 in memory.
inline void PutWord(uint8_t* to, uint32_t pixel) {
  std::memcpy(to, &pixel, 4);
}

// Leftmost pixel in the most significant bit: each byte is 8 palette indices.
void ConvertOneBit(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  for (size_t i = 0; i < pixels / 8; ++i) std::memcpy(to + 8 * i, kBitPixels.table[from[i]], 8);
}

void ConvertFourBit(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  for (size_t i = 0; i < pixels / 2; ++i) {
    to[2 * i] = from[i] >> 4;
    to[2 * i + 1] = from[i] & 15;
  }
}

void ConvertFourBitLowFirst(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  for (size_t i = 0; i < pixels / 2; ++i) {
    to[2 * i] = from[i] & 15;
    to[2 * i + 1] = from[i] >> 4;
  }
}

void ConvertOneByte(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  std::memcpy(to, from, pixels);
}

// Red, green, blue and the next pixel's first byte, loaded as one little-endian word and
// reversed: 0x00RRGGBB. The last pixel, which has no next byte to borrow, is put together bytewise.
void ConvertRedGreenBlue(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  if (pixels == 0) return;
  for (size_t i = 0; i + 1 < pixels; ++i) {
    uint32_t word;
    std::memcpy(&word, from + 3 * i, 4);
    PutWord(to + 4 * i, __builtin_bswap32(word) >> 8);
  }
  const uint8_t* last = from + 3 * (pixels - 1);
  PutWord(to + 4 * (pixels - 1), uint32_t{last[0]} << 16 | uint32_t{last[1]} << 8 | last[2]);
}

// Red, green, blue and alpha as one little-endian word, reversed and shifted: the alpha falls
// out, and 0x00RRGGBB remains.
void ConvertRedGreenBlueAlpha(uint8_t* __restrict to, const uint8_t* __restrict from,
                              size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t word;
    std::memcpy(&word, from + 4 * i, 4);
    PutWord(to + 4 * i, __builtin_bswap32(word) >> 8);
  }
}

void ConvertColourWord(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i)
    PutWord(to + 4 * i, ColourOfWord(from[2 * i] | uint32_t{from[2 * i + 1]} << 8));
}

void ConvertGreyWord(uint8_t* __restrict to, const uint8_t* __restrict from, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i)
    PutWord(to + 4 * i, GreyOfWord(from[2 * i] | uint32_t{from[2 * i + 1]} << 8));
}

void ConvertInvertedGreyWord(uint8_t* __restrict to, const uint8_t* __restrict from,
                             size_t pixels) {
  for (size_t i = 0; i < pixels; ++i)
    PutWord(to + 4 * i, GreyOfWord((from[2 * i] | uint32_t{from[2 * i + 1]} << 8) ^ 0xFFFF));
}

// In the order of TPixelLayout.
constexpr TPixelLayoutRow kRows[] = {
    {0, 1, nullptr},                    // None
    {1, 1, ConvertOneBit},              // OneBit
    {4, 1, ConvertFourBit},             // FourBit
    {4, 1, ConvertFourBitLowFirst},     // FourBitLowFirst
    {8, 1, ConvertOneByte},             // OneByte
    {24, 4, ConvertRedGreenBlue},       // RedGreenBlue
    {32, 4, ConvertRedGreenBlueAlpha},  // RedGreenBlueAlpha: the alpha is dropped
    {16, 4, ConvertColourWord},         // ColourWord
    {16, 4, ConvertGreyWord},           // GreyWord
    {16, 4, ConvertInvertedGreyWord},   // InvertedGreyWord
};
static_assert(std::size(kRows) == static_cast<size_t>(TPixelLayout::InvertedGreyWord) + 1);

}  // namespace

const TPixelLayoutRow& RowOf(TPixelLayout layout) {
  return kRows[static_cast<int>(layout)];
}

TPixelRun WholePixels(TPixelLayout layout, size_t count, size_t room) {
  const int32_t bits = RowOf(layout).fileBits;
  if (bits == 0) return {0, 0};
  if (bits < 8) {
    const size_t perByte = static_cast<size_t>(8 / bits);
    const size_t bytes = std::min(count, room / perByte);
    return {bytes * perByte, bytes};
  }
  const size_t perPixel = static_cast<size_t>(bits / 8);
  const size_t pixels = std::min(count / perPixel, room);
  return {pixels, pixels * perPixel};
}

int64_t WidenPixels(TPixelLayout layout, uint8_t* __restrict to, const uint8_t* __restrict from,
                    int64_t count) {
  const TPixelLayoutRow& row = RowOf(layout);
  const TPixelRun run =
      WholePixels(layout, static_cast<size_t>(count), std::numeric_limits<size_t>::max());
  if (run.pixels == 0) return 0;
  row.convert(to, from, run.pixels);
  return static_cast<int64_t>(run.pixels) * row.outBytes;
}
