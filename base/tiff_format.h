// The numbers of the TIFF format that this plug-in reads and writes, each defined once.
//
// A file opens with an 8-byte header: the byte order as two letters, "II" for Intel
// (little-endian, the only order read here) or "MM" for Motorola; the number 42 as a 16-bit word
// (43 marks a BigTIFF); and the 32-bit offset of the first image file directory. A directory is a
// 16-bit count of entries, the entries of 12 bytes each, and the 32-bit offset of the next
// directory (0: none). An entry is the tag (16 bits), the field type (16), the count of values
// (32) and 4 bytes that hold the values when they fit and otherwise their offset in the file:
//
//   00 01  03 00  01 00 00 00  80 02 00 00    ImageWidth, SHORT, 1 value: 640
//   tag    type   count        value
#pragma once

#include <cstdint>

constexpr uint8_t kIntelByteOrder = 'I';     // "II"
constexpr uint8_t kMotorolaByteOrder = 'M';  // "MM"
constexpr uint32_t kTiffMagic = 42;
constexpr uint32_t kBigTiffMagic = 43;
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kEntrySize = 12;

// The largest picture side, in pixels, that is read or handed to the writer: sizes are read back
// as signed 16-bit numbers.
constexpr int32_t kLargestSide = 32767;

// Bytes of a row of `width` pixels of `bitsPerPixel` bits each: a row ends on a byte boundary,
// its last byte filled up with padding bits. In 64 bits, which every width and depth fit.
constexpr int64_t RowBytes(int64_t width, int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 7) / 8;
}

// Every tag the reader looks at or the writer writes, in ascending order.
enum TTag : uint16_t {
  kNewSubfileTypeTag = 254,
  kImageWidthTag = 256,
  kImageLengthTag = 257,
  kBitsPerSampleTag = 258,
  kCompressionTag = 259,
  kPhotometricTag = 262,  // PhotometricInterpretation
  kFillOrderTag = 266,
  kStripOffsetsTag = 273,
  kSamplesPerPixelTag = 277,
  kRowsPerStripTag = 278,
  kStripByteCountsTag = 279,
  kMaxSampleValueTag = 281,
  kXResolutionTag = 282,
  kYResolutionTag = 283,
  kPlanarConfigurationTag = 284,
  kPredictorTag = 317,
  kColorMapTag = 320,
  kTileWidthTag = 322,
  kTileLengthTag = 323,
  kTileOffsetsTag = 324,
  kTileByteCountsTag = 325,
  kExtraSamplesTag = 338,
};

enum TFieldType : uint16_t {
  kByteField = 1,
  kAsciiField = 2,
  kShortField = 3,
  kLongField = 4,
  kRationalField = 5,  // two LONGs: numerator, denominator
};

// Bytes of one value of the type; 0 for a type this plug-in does not know.
constexpr int FieldTypeSize(int type) {
  switch (type) {
    case kByteField:
    case kAsciiField:
      return 1;
    case kShortField:
      return 2;
    case kLongField:
      return 4;
    case kRationalField:
      return 8;
    default:
      return 0;
  }
}

// Compression
constexpr int kCompressionNone = 1;
constexpr int kCompressionLZW = 5;

// PhotometricInterpretation
constexpr int kPhotometricWhiteIsZero = 0;
constexpr int kPhotometricBlackIsZero = 1;
constexpr int kPhotometricRGB = 2;
constexpr int kPhotometricPalette = 3;
constexpr int kPhotometricCMYK = 5;
constexpr int kPhotometricYCbCr = 6;
constexpr int kPhotometricCIELab = 8;
constexpr int kPhotometricICCLab = 9;
constexpr int kPhotometricITULab = 10;

// Predictor
constexpr int kPredictorNone = 1;
constexpr int kPredictorHorizontal = 2;  // each sample stored as its difference from the left

// FillOrder
constexpr int kFillOrderHighBitFirst = 1;
constexpr int kFillOrderLowBitFirst = 2;

// PlanarConfiguration
constexpr int kPlanarChunky = 1;    // the samples of a pixel together
constexpr int kPlanarSeparate = 2;  // one plane a sample

// ExtraSamples
constexpr int kExtraUnspecified = 0;
constexpr int kExtraAssociatedAlpha = 1;
constexpr int kExtraUnassociatedAlpha = 2;
