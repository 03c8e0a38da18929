// Lays out TIFF files as the FM-TOWNS's own writer does, for the tests and the samples: the
// directory at offset 8, its longer values at 0x100-0x1FF with X and YResolution 75/1 at 0x1F0
// and 0x1F8, the pixels at 0x200 (in a 256-colour file the colour map at 0x200 and the pixels at
// 0x800), and one strip that runs to the end of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/tiff_builder.h"

// The kinds of picture the machine's software writes.
enum class TTownsKind { Colours16, Grey16, Colours256, Colours32768, FullColour };

struct TTownsKindTags {
  int bits, samples, photometric, fillOrder;
  uint32_t maxSampleValue;
};

// 16-colour pictures, and the 16-level grey of some of the machine's art, in FillOrder 2: there
// the left pixel is the low nibble. 32,768-colour pictures are 16-bit words under a header that
// says grey, with MaxSampleValue 32767.
inline TTownsKindTags TagsOf(TTownsKind kind) {
  switch (kind) {
    case TTownsKind::Colours16:
      return {4, 1, kPhotometricPalette, kFillOrderLowBitFirst, 15};
    case TTownsKind::Grey16:
      return {4, 1, kPhotometricBlackIsZero, kFillOrderLowBitFirst, 15};
    case TTownsKind::Colours256:
      return {8, 1, kPhotometricPalette, kFillOrderHighBitFirst, 255};
    case TTownsKind::Colours32768:
      return {16, 1, kPhotometricBlackIsZero, kFillOrderHighBitFirst, 32767};
    case TTownsKind::FullColour:
      break;
  }
  return {8, 3, kPhotometricRGB, kFillOrderHighBitFirst, 255};
}

struct TTownsFile {
  TTownsKind kind;
  int width, height;
  std::vector<uint8_t> strip;       // the image data as stored: packed rows, or LZW codes
  std::vector<uint32_t> colourMap;  // 16-bit values: all reds, all greens, all blues; or none
  int compression = kCompressionNone;
  int64_t byteCount = -1;  // StripByteCounts as written (the 256-colour writer's garbage); -1: true
};

inline std::vector<uint8_t> TownsLayout(const TTownsFile& file) {
  const TTownsKindTags tags = TagsOf(file.kind);
  const bool threeSamples = tags.samples == 3;
  TTiffBuilder tiff;
  tiff.Add(kNewSubfileTypeTag, kLong, {0})
      .Add(kImageWidthTag, kShort, {static_cast<uint32_t>(file.width)})
      .Add(kImageLengthTag, kShort, {static_cast<uint32_t>(file.height)});
  if (threeSamples) {
    tiff.AddAt(0x100, kBitsPerSampleTag, kShort, {8, 8, 8});
  } else {
    tiff.Add(kBitsPerSampleTag, kShort, {static_cast<uint32_t>(tags.bits)});
  }
  tiff.Add(kCompressionTag, kShort, {static_cast<uint32_t>(file.compression)})
      .Add(kPhotometricTag, kShort, {static_cast<uint32_t>(tags.photometric)})
      .Add(kFillOrderTag, kShort, {static_cast<uint32_t>(tags.fillOrder)})
      .AddDataOffsets(kStripOffsetsTag, kLong, {0})
      .Add(kSamplesPerPixelTag, kShort, {static_cast<uint32_t>(tags.samples)})
      .Add(kRowsPerStripTag, kLong, {static_cast<uint32_t>(file.height)})
      .Add(kStripByteCountsTag, kLong,
           {static_cast<uint32_t>(file.byteCount >= 0 ? file.byteCount
                                                      : int64_t(file.strip.size()))});
  if (threeSamples) {
    tiff.AddAt(0x108, kMaxSampleValueTag, kShort, {255, 255, 255});
  } else {
    tiff.Add(kMaxSampleValueTag, kShort, {tags.maxSampleValue});
  }
  tiff.AddAt(0x1F0, kXResolutionTag, kRational, {75, 1})
      .AddAt(0x1F8, kYResolutionTag, kRational, {75, 1})
      .Add(kPlanarConfigurationTag, kShort, {kPlanarChunky});
  const bool map256 = file.kind == TTownsKind::Colours256;
  if (!file.colourMap.empty())
    tiff.AddAt(map256 ? 0x200 : 0x100, kColorMapTag, kShort, file.colourMap);
  tiff.imageDataAt = map256 ? 0x800 : 0x200;
  tiff.data = file.strip;
  return tiff.Bytes();
}

// The machine's 16-colour rows: two pixels a byte, the left one in the low nibble; an odd row
// ends with a byte whose high nibble is 0.
inline std::vector<uint8_t> PackTownsNibbles(const std::vector<uint8_t>& indices, int width,
                                             int height) {
  std::vector<uint8_t> packed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 2) {
      const uint8_t left = indices[static_cast<size_t>(y) * width + x];
      const uint8_t right = x + 1 < width ? indices[static_cast<size_t>(y) * width + x + 1] : 0;
      packed.push_back(static_cast<uint8_t>(left | right << 4));
    }
  }
  return packed;
}
