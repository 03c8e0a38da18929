// Draws the bundled sample pictures into the folder given (samples/make_samples.sh calls it), with
// integer and basic floating-point arithmetic only (no library functions whose results could
// differ between systems), so the files are the same on every run:
//
//   towns-32768colours-lzw.tif  192 x 144, the FM-TOWNS 32,768 colours: 16-bit words (5 bits each
//                               of green, red and blue) under MaxSampleValue 32767, LZW by
//                               libtiff, laid out as the machine writes it
//   towns-16colours.tif         160 x 120, the FM-TOWNS 16 colours: FillOrder 2, the left pixel
//                               in the low nibble, its colour map, stored, laid out as the
//                               machine writes it
//   builtin-16colours.tif       160 x 100, 4-bit without a colour map: the built-in 16 colours
//   mandelbrot-source.tif       200 x 150, 8-bit with a colour map, stored: the script has
//                               libtiff's tiffcp compress it to palette-8bit-lzw.tif
//   rgb-24bit.tif               160 x 120, 24-bit RGB, stored
//   bilevel-odd-width.tif       101 x 64, 1-bit, stored
//
// The plain files are one little-endian strip laid out by the tests' TIFF builder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/file_bytes.h"
#include "testkit/lzw_by_libtiff.h"
#include "testkit/tiff_builder.h"
#include "testkit/towns_layout.h"

namespace {

// One directory in ascending tag order, its long values behind it, then the strip.
bool WriteTiff(const std::string& path, int width, int height, std::vector<uint32_t> bits,
               int photometric, std::vector<uint8_t> strip,
               const std::vector<uint32_t>& colourMap = {}) {
  const auto samples = static_cast<uint32_t>(bits.size());
  const auto stripBytes = static_cast<uint32_t>(strip.size());
  TTiffBuilder tiff;
  tiff.Add(kImageWidthTag, kShort, {static_cast<uint32_t>(width)})
      .Add(kImageLengthTag, kShort, {static_cast<uint32_t>(height)})
      .Add(kBitsPerSampleTag, kShort, std::move(bits))
      .Add(kCompressionTag, kShort, {kCompressionNone})
      .Add(kPhotometricTag, kShort, {static_cast<uint32_t>(photometric)})
      .AddDataOffsets(kStripOffsetsTag, kLong, {0})
      .Add(kSamplesPerPixelTag, kShort, {samples})
      .Add(kRowsPerStripTag, kLong, {static_cast<uint32_t>(height)})
      .Add(kStripByteCountsTag, kLong, {stripBytes})
      .Add(kXResolutionTag, kRational, {72, 1})
      .Add(kYResolutionTag, kRational, {72, 1})
      .Add(kPlanarConfigurationTag, kShort, {kPlanarChunky});
  if (!colourMap.empty()) tiff.Add(kColorMapTag, kShort, colourMap);
  tiff.data = std::move(strip);
  return WriteFileBytes(path, tiff.Bytes());
}

int Clamp(int value) {
  return std::clamp(value, 0, 255);
}

// Evening over the sea: a sky from blue to orange, a sun, two ranges of hills and the sun's
// reflection on the water. 15-bit colour words: blue in bits 0-4, red in 5-9, green in 10-14.
std::vector<uint8_t> DrawSunset(int width, int height) {
  std::vector<uint8_t> strip;
  const int horizon = height * 5 / 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int red, green, blue;
      const int dx = x - width * 2 / 3;
      const int dy = y - horizon + 14;
      const bool sun = dx * dx + dy * dy < 16 * 16;
      // A far range of peaks and one near hill, both standing on the horizon.
      const int peak = (x * 7 / 5) % 40;
      const int far = horizon - (peak < 20 ? peak : 40 - peak) / 2 - 4;
      const int near = horizon - std::max(0, 30 - (x - 40) * (x - 40) / 40);
      if (y < horizon) {
        red = 40 + 200 * y / horizon;
        green = 40 + 110 * y / horizon;
        blue = 180 - 120 * y / horizon;
        if (sun) red = 255, green = 230, blue = 120;
        if (y > far) red = 120, green = 70, blue = 110;
        if (y > near) red = 60, green = 40, blue = 70;
      } else {
        const int depth = y - horizon;
        red = 30 + depth;
        green = 40 + depth / 2;
        blue = 120 - depth;
        const bool glitter = dx * dx < (8 + depth) * (8 + depth) / 4 && (y / 3 + x / 5) % 3 == 0;
        if (glitter) red = 250, green = 200, blue = 110;
      }
      const int word = (Clamp(green) >> 3) << 10 | (Clamp(red) >> 3) << 5 | Clamp(blue) >> 3;
      strip.push_back(static_cast<uint8_t>(word));  // little-endian, as the file says
      strip.push_back(static_cast<uint8_t>(word >> 8));
    }
  }
  return strip;
}

// Bars of the sixteen built-in colours above a checkerboard of all of them; the left pixel of a
// byte in its high nibble, as TIFF has it.
std::vector<uint8_t> DrawColourBars(int width, int height) {
  std::vector<uint8_t> strip;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 2) {
      uint8_t pair[2];
      for (int i = 0; i < 2; ++i) {
        const int column = x + i;
        pair[i] = y < height / 2 ? static_cast<uint8_t>(column * 16 / width)
                                 : static_cast<uint8_t>((column / 10 + y / 10) % 16);
      }
      strip.push_back(static_cast<uint8_t>(pair[0] << 4 | pair[1]));
    }
  }
  return strip;
}

// A night over a town in the machine's 16 colours, one palette index a pixel: a sky of dithered
// blue bands, stars, a moon, roofs with lit windows and a street.
std::vector<uint8_t> DrawNightTown(int width, int height) {
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // 0 black, 1-3 the sky's blues, 4 the moon, 5 a star, 6-8 roofs and walls, 9 a window,
      // 10 the street, 11 its lamps.
      const int band = (y * 3 + ((x + y) % 2) * 4) / (height / 2);
      int index = 1 + std::min(band, 2);
      const int dx = x - 120, dy = y - 22;
      if (dx * dx + dy * dy < 12 * 12) index = 4;
      if ((x * 7 + y * 13) % 97 == 0 && y < height / 2) index = 5;
      const int block = x / 20;
      const int roof = height / 2 + (block * 37) % 23 - 6;
      if (y > roof) {
        index = 6 + block % 3;
        const bool window = x % 20 > 4 && x % 20 < 14 && (y - roof) % 10 > 3 && (y - roof) % 10 < 7;
        if (window && (x / 5 + y / 3) % 3 != 0) index = 9;
      }
      if (y >= height - 14) index = (x % 40 < 3 && y < height - 10) ? 11 : 10;
      indices.push_back(static_cast<uint8_t>(index));
    }
  }
  return indices;
}

// The machine keeps a 16-colour entry's level in the high nibble of each 8-bit value and writes
// (v AND 0xF0) x 257.
std::vector<uint32_t> NightTownMap() {
  const uint8_t colours[16][3] = {{0, 0, 0},       {16, 16, 64},    {32, 48, 112}, {48, 80, 160},
                                  {240, 240, 208}, {255, 255, 255}, {80, 64, 96},  {96, 48, 48},
                                  {64, 80, 64},    {240, 208, 96},  {48, 48, 48},  {255, 224, 128},
                                  {0, 0, 0},       {0, 0, 0},       {0, 0, 0},     {0, 0, 0}};
  std::vector<uint32_t> map;
  for (int channel = 0; channel < 3; ++channel) {
    for (const auto& colour : colours) map.push_back((colour[channel] & 0xF0) * 257u);
  }
  return map;
}

// The Mandelbrot set: the escape time picks the palette index.
std::vector<uint8_t> DrawMandelbrot(int width, int height) {
  std::vector<uint8_t> strip;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double cr = -2.2 + 3.0 * x / width;
      const double ci = -1.125 + 2.25 * y / height;
      double zr = 0, zi = 0;
      int steps = 0;
      while (steps < 255 && zr * zr + zi * zi < 4) {
        const double next = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = next;
        ++steps;
      }
      strip.push_back(static_cast<uint8_t>(steps == 255 ? 0 : steps));
    }
  }
  return strip;
}

// Black inside the set, then from dark blue through white to orange; 16-bit map values.
std::vector<uint32_t> MandelbrotMap() {
  std::vector<uint32_t> red, green, blue;
  for (int i = 0; i < 256; ++i) {
    const int t = (i * 8) % 256;
    int r = t < 128 ? t : 255;
    int g = t < 128 ? t * 2 : 255 - (t - 128);
    int b = t < 128 ? 128 + t : 255 - 2 * (t - 128);
    if (i == 0) r = g = b = 0;
    red.push_back(Clamp(r) * 257);
    green.push_back(Clamp(g) * 257);
    blue.push_back(Clamp(b) * 257);
  }
  std::vector<uint32_t> map = red;
  map.insert(map.end(), green.begin(), green.end());
  map.insert(map.end(), blue.begin(), blue.end());
  return map;
}

// A lit ball on a graded floor with a little grain: many colours, like a photograph.
std::vector<uint8_t> DrawBall(int width, int height) {
  std::vector<uint8_t> strip;
  uint32_t seed = 2024;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>(seed >> 16) % 9 - 4;
      int red = 90 + x / 2, green = 110 + y / 3, blue = 160 - y / 2;
      const double nx = (x - 80.0) / 44, ny = (y - 56.0) / 44;
      const double inside = 1 - nx * nx - ny * ny;
      if (inside > 0) {
        // Lambert shading for a light from the upper left; the ball's depth is the square root
        // of `inside`, reached by Newton's steps so no library function is needed.
        double depth = 1;
        for (int i = 0; i < 20; ++i) depth = (depth + inside / depth) / 2;
        const double light = std::max(0.0, (-0.5 * nx - 0.6 * ny + 0.62 * depth));
        red = static_cast<int>(40 + 215 * light);
        green = static_cast<int>(20 + 120 * light);
        blue = static_cast<int>(30 + 60 * light);
      } else if (y > 96) {
        const int shadow = (x - 90) * (x - 90) / 4 + (y - 104) * (y - 104);
        if (shadow < 400) red -= 50, green -= 50, blue -= 40;
      }
      strip.push_back(static_cast<uint8_t>(Clamp(red + grain)));
      strip.push_back(static_cast<uint8_t>(Clamp(green + grain)));
      strip.push_back(static_cast<uint8_t>(Clamp(blue + grain)));
    }
  }
  return strip;
}

// Rings around the centre, cut by a diagonal band; bit 7 of a byte is the leftmost pixel and
// each row starts on a byte boundary, so the odd width leaves three spare bits per row.
std::vector<uint8_t> DrawRings(int width, int height) {
  std::vector<uint8_t> strip;
  const int rowBytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2, dy = y - height / 2;
      int radius = 0;
      while ((radius + 1) * (radius + 1) <= dx * dx + dy * dy) ++radius;
      const int ring = radius / 4;
      const bool band = (x + y) % 32 < 6;
      if ((ring % 2 == 0) != band) row[x / 8] |= static_cast<uint8_t>(0x80 >> x % 8);
    }
    strip.insert(strip.end(), row.begin(), row.end());
  }
  return strip;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const std::vector<uint8_t> sunset =
      LzwByLibtiff(DrawSunset(192, 144), 192, 144, 16, 1, folder + "/scratch.tif");
  const bool written =
      !sunset.empty() &&
      WriteFileBytes(
          folder + "/towns-32768colours-lzw.tif",
          TownsLayout({TTownsKind::Colours32768, 192, 144, sunset, {}, kCompressionLZW})) &&
      WriteFileBytes(
          folder + "/towns-16colours.tif",
          TownsLayout({TTownsKind::Colours16, 160, 120,
                       PackTownsNibbles(DrawNightTown(160, 120), 160, 120), NightTownMap()})) &&
      WriteTiff(folder + "/builtin-16colours.tif", 160, 100, {4}, 1, DrawColourBars(160, 100)) &&
      WriteTiff(folder + "/mandelbrot-source.tif", 200, 150, {8}, 3, DrawMandelbrot(200, 150),
                MandelbrotMap()) &&
      WriteTiff(folder + "/rgb-24bit.tif", 160, 120, {8, 8, 8}, 2, DrawBall(160, 120)) &&
      WriteTiff(folder + "/bilevel-odd-width.tif", 101, 64, {1}, 0, DrawRings(101, 64));
  return written ? 0 : 1;
}
