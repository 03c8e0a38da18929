// The header, directory and tag values of the two layouts, up to the first pixel byte.
#include <array>
#include <vector>

#include "base/tiff_format.h"
#include "writer/directory_builder.h"
#include "writer/tiff_encoder.h"

namespace {

// Without a ResolutionUnit readers take inches: 300 dots per inch.
constexpr uint32_t kDotsPerUnit = 300;

// Width and height are SHORT as long as they fit, LONG beyond.
void AddDimension(TiffDirectoryBuilder& directory, uint16_t tag, int32_t count) {
  const auto value = static_cast<uint32_t>(count);
  if (value <= 0xFFFF) {
    directory.AddShort(tag, static_cast<uint16_t>(value));
  } else {
    directory.AddLong(tag, value);
  }
}

void AddResolution(TiffDirectoryBuilder& directory) {
  directory.AddRational(kXResolutionTag, kDotsPerUnit, 1);
  directory.AddRational(kYResolutionTag, kDotsPerUnit, 1);
}

// Red of all 256 entries, then green, then blue; each entry is blue, green, red, unused in
// memory, and each 8-bit component c becomes the 16-bit c * 257 (c in both bytes).
std::array<uint16_t, 768> ColourMap(const uint32_t* palette) {
  const auto* entries = reinterpret_cast<const uint8_t*>(palette);
  std::array<uint16_t, 768> map;
  for (int i = 0; i < 256; ++i) {
    map[i] = static_cast<uint16_t>(entries[4 * i + 2] * 257);
    map[256 + i] = static_cast<uint16_t>(entries[4 * i + 1] * 257);
    map[512 + i] = static_cast<uint16_t>(entries[4 * i] * 257);
  }
  return map;
}

}  // namespace

bool TTiffEncoder::WritePaletteDirectory() {
  TiffDirectoryBuilder directory(16);
  directory.AddLong(kNewSubfileTypeTag, 0);
  AddDimension(directory, kImageWidthTag, image->width);
  AddDimension(directory, kImageLengthTag, image->height);
  directory.AddShort(kBitsPerSampleTag, 8);
  directory.AddShort(kCompressionTag, kCompressionNone);
  directory.AddShort(kPhotometricTag, kPhotometricPalette);
  directory.AddShort(kFillOrderTag, kFillOrderHighBitFirst);
  directory.AddLong(kStripOffsetsTag, PaletteStripOffset);
  directory.AddShort(kSamplesPerPixelTag, 1);
  directory.AddLong(kRowsPerStripTag, static_cast<uint32_t>(image->height));
  directory.AddLong(kStripByteCountsTag, stripByteCount);
  directory.AddShort(kMaxSampleValueTag, 255);
  AddResolution(directory);
  directory.AddShort(kPlanarConfigurationTag, kPlanarChunky);
  directory.AddShorts(kColorMapTag, ColourMap(image->palette));
  const std::vector<uint8_t> head = directory.Finish();
  return WriteBytes(head.data(), head.size());
}

bool TTiffEncoder::WriteFullColourDirectory() {
  static constexpr uint16_t kSampleBits[] = {8, 8, 8};
  static constexpr uint16_t kSampleMaxima[] = {255, 255, 255};
  TiffDirectoryBuilder directory(15);
  directory.AddLong(kNewSubfileTypeTag, 0);
  AddDimension(directory, kImageWidthTag, image->width);
  AddDimension(directory, kImageLengthTag, image->height);
  directory.AddShorts(kBitsPerSampleTag, kSampleBits);
  directory.AddShort(kCompressionTag, kCompressionNone);
  directory.AddShort(kPhotometricTag, kPhotometricRGB);
  directory.AddShort(kFillOrderTag, kFillOrderHighBitFirst);
  directory.AddLong(kStripOffsetsTag, FullColourStripOffset);
  directory.AddShort(kSamplesPerPixelTag, 3);
  directory.AddLong(kRowsPerStripTag, static_cast<uint32_t>(image->height));
  directory.AddLong(kStripByteCountsTag, stripByteCount);
  directory.AddShorts(kMaxSampleValueTag, kSampleMaxima);
  AddResolution(directory);
  directory.AddShort(kPlanarConfigurationTag, kPlanarChunky);
  const std::vector<uint8_t> head = directory.Finish();
  return WriteBytes(head.data(), head.size());
}
