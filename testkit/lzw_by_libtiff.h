// The LZW code stream libtiff writes for one strip of image bytes (codes from the high bit, early
// change, no predictor), for files laid out around it by hand. Needs libtiff.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// `strip` holds `height` rows of `width` pixels of `samples` samples of `bits` bits, each row
// ending on a byte. `scratch` names a file this may write and removes. Empty on failure.
inline std::vector<uint8_t> LzwByLibtiff(const std::vector<uint8_t>& strip, int width, int height,
                                         int bits, int samples, const std::string& scratch) {
  std::vector<uint8_t> codes;
  TIFF* tiff = TIFFOpen(scratch.c_str(), "wl");
  if (tiff == nullptr) return codes;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  std::vector<uint8_t> bytes = strip;  // libtiff may encode in place
  const bool written = TIFFWriteEncodedStrip(tiff, 0, bytes.data(), tmsize_t(bytes.size())) >= 0;
  TIFFClose(tiff);
  tiff = written ? TIFFOpen(scratch.c_str(), "r") : nullptr;
  if (tiff != nullptr) {
    const uint64_t* counts = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1 && counts != nullptr) {
      codes.resize(counts[0]);
      if (TIFFReadRawStrip(tiff, 0, codes.data(), tmsize_t(codes.size())) != tmsize_t(codes.size()))
        codes.clear();
    }
    TIFFClose(tiff);
  }
  std::remove(scratch.c_str());
  return codes;
}
