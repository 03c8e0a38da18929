// Which files are read: the size, the colour class chosen from the depth and the sample count,
// and the layout of the image data. Every other file is refused with its reason, since a file
// read by the wrong rules gives the host a wrong picture, which is worse than a refusal (the
// host then tries its next plug-in).
#include <algorithm>
#include <cstdint>

#include "reader/reversed_bits.h"
#include "reader/tiff_decoder.h"

namespace {

// The MaxSampleValue of the FM-TOWNS colour words: 15 bits.
constexpr uint16_t kColourWordMaximum = 32767;
// The first byte of an LZW strip written in FillOrder 2 by libtiff: the clear code's 0x80 reversed.
constexpr uint8_t kReversedClearCodeByte = 0x01;

// Tiles are meant to be a few hundred pixels; TIFF wants multiples of 16. A tile may be as large
// as the image rounded up to 16, or 1024 pixels for a small image; larger tiles hold nothing but
// padding, which would still have to be decoded.
uint32_t LargestTileSide(uint32_t imageSide) {
  return std::max<uint32_t>((imageSide + 15) / 16 * 16, 1024);
}

}  // namespace

// The size and the depth, then the colour class and the row length of the kinds that are read.
bool TTiffDecoder::ChooseColourClass() {
  // The geometry holds for 1 to 32767 pixels each way, whatever the field type says.
  if (widthValue < 1 || widthValue > kLargestSide) return Refuse(TRefusal::Width, widthValue);
  if (lengthValue < 1 || lengthValue > kLargestSide) return Refuse(TRefusal::Height, lengthValue);
  const int first = static_cast<uint16_t>(bitsPerSample[0]);
  if (first != 1 && first != 4 && first != 8 && first != 16)
    return Refuse(TRefusal::BitsPerSample, first);

  const int samples = static_cast<uint16_t>(samplesPerPixel);
  const auto allEight = [this](int count) {
    return std::all_of(sampleBits, sampleBits + count, [](int16_t bits) { return bits == 8; });
  };
  const bool redGreenBlue = samples == 3 && allEight(3);
  // Red, green, blue and one extra sample (alpha, associated or not): the extra is dropped.
  const bool withAlpha = samples == 4 && allEight(4) && photometric == kPhotometricRGB &&
                         extraSampleCount == 1 && extraSamples >= kExtraUnspecified &&
                         extraSamples <= kExtraUnassociatedAlpha;
  const int32_t width = static_cast<int32_t>(widthValue);
  fullColour = redGreenBlue || withAlpha || first == 16;
  if (redGreenBlue) {
    pixelLayout = TPixelLayout::RedGreenBlue;
  } else if (withAlpha) {
    pixelLayout = TPixelLayout::RedGreenBlueAlpha;
  } else if (first == 1) {
    pixelLayout = TPixelLayout::OneBit;
  } else if (first == 4) {
    pixelLayout = TPixelLayout::FourBit;  // the nibble order is chosen with the bit order
  } else if (first == 8) {
    pixelLayout = TPixelLayout::OneByte;
  } else if (IsColourWords()) {
    pixelLayout = TPixelLayout::ColourWord;
  } else {
    // A file without Photometric is taken as black for 0, as libtiff takes it.
    const bool whiteIsZero = hasPhotometric && photometric == kPhotometricWhiteIsZero;
    pixelLayout = whiteIsZero ? TPixelLayout::InvertedGreyWord : TPixelLayout::GreyWord;
  }
  imagePitch = static_cast<int32_t>(RowBytes(width, RowOf(pixelLayout).fileBits));
  return true;
}

// The FM-TOWNS writes its 32,768-colour files as one 16-bit sample under a header that says grey
// with MaxSampleValue 32767. A 16-bit sample is such a colour word where MaxSampleValue says
// 32767 or says nothing; any other maximum is a grey level's.
bool TTiffDecoder::IsColourWords() const {
  return !hasMaxSampleValue || static_cast<uint16_t>(maxSampleValue[0]) == kColourWordMaximum;
}

// Colour spaces whose samples are not red, green and blue (nor one level) would be shown as if
// they were; so would extra samples of any kind but the one alpha of a full-colour image.
bool TTiffDecoder::CheckSamples() {
  switch (static_cast<uint16_t>(photometric)) {
    case kPhotometricCMYK:
      return Refuse(TRefusal::Cmyk);
    case kPhotometricYCbCr:
      return Refuse(TRefusal::YCbCr);
    case kPhotometricCIELab:
      return Refuse(TRefusal::CieLab);
    case kPhotometricICCLab:
      return Refuse(TRefusal::IccLab);
    case kPhotometricITULab:
      return Refuse(TRefusal::ItuLab);
    default:
      break;
  }
  // One sample, or no SamplesPerPixel tag: the depth alone decides.
  const int samples = static_cast<uint16_t>(samplesPerPixel);
  if (samples > 1 && !(fullColour && bitsPerSample[0] == 8))
    return Refuse(TRefusal::SamplesPerPixel, samples);
  return true;
}

bool TTiffDecoder::IsTiled() const {
  return tileWidth != 0 || tileLength != 0 || tileOffsets.type != 0 || tileByteCounts.type != 0;
}

// The first two bytes of the first strip or tile as the file holds them; false when the file
// does not hold them.
bool TTiffDecoder::ReadFirstDataBytes(uint8_t (&start)[2]) {
  TStripArray& offsets = IsTiled() ? tileOffsets : stripOffsets;
  uint32_t offset = 0;
  return ReadStripValue(offsets, 0, offset) && ReadAt(offset, start, 2) == 2;
}

// FillOrder 2 stores the first pixel of each byte in its least significant bit. libtiff writes
// and reads it so at every depth: the bits of every byte are reversed as it comes from the file,
// before LZW decoding too (the code stream is stored reversed). The FM-TOWNS writes its 16-colour
// files in FillOrder 2 meaning something else: the left pixel is the low nibble, and the bytes,
// LZW codes included, are as they are. A 4-bit file in FillOrder 2 is therefore the machine's,
// unless its LZW data starts with 0x01: a clear code reversed, which libtiff wrote (the machine's
// start with 0x80, as every LZW strip must).
void TTiffDecoder::ChooseByteOrder() {
  reverseBits = fillOrder == kFillOrderLowBitFirst;
  if (reverseBits && pixelLayout == TPixelLayout::FourBit) {
    uint8_t start[2];
    const bool reversedLzw = compression == kCompressionLZW && ReadFirstDataBytes(start) &&
                             start[0] == kReversedClearCodeByte;
    if (!reversedLzw) {
      pixelLayout = TPixelLayout::FourBitLowFirst;
      reverseBits = false;
    }
  }
  predicting = compression == kCompressionLZW && predictor == kPredictorHorizontal;
}

// Early writers packed LZW codes least significant bit first, and their strips start with the
// clear code as the bytes 0x00 and then 0x01 in the low bit; a stream packed most significant bit
// first, as every strip must begin with the clear code, starts with 0x80. Read the other way
// round, the codes would make a wrong picture. The first strip or tile tells for the whole file.
bool TTiffDecoder::IsOldStyleLzw() {
  uint8_t start[2];
  if (!ReadFirstDataBytes(start)) return false;
  if (reverseBits) ReverseBits(start, 2);
  return start[0] == 0 && (start[1] & 1) != 0;
}

bool TTiffDecoder::CheckDataLayout() {
  // Separate planes (PlanarConfiguration 2) keep each colour channel in strips of its own; read
  // as interleaved samples they would scramble the picture.
  if (planarConfig == kPlanarSeparate && samplesPerPixel > 1)
    return Refuse(TRefusal::SeparatePlanes);
  if (compression != 0 && compression != kCompressionNone && compression != kCompressionLZW)
    return Refuse(TRefusal::Compression, static_cast<uint16_t>(compression));
  // The predictor belongs to the compression: stored data is taken as it is, whatever the tag
  // says. Differencing is defined for whole bytes and 16-bit values only.
  if (compression == kCompressionLZW) {
    const int used = static_cast<uint16_t>(predictor);
    if (used == kPredictorHorizontal && bitsPerSample[0] < 8)
      return Refuse(TRefusal::PredictorDepth, bitsPerSample[0]);
    if (used > kPredictorHorizontal) return Refuse(TRefusal::Predictor, used);
    if (IsOldStyleLzw()) return Refuse(TRefusal::OldStyleLzw);
  }
  if (IsTiled()) {
    const auto width = static_cast<uint32_t>(tileWidth);
    const auto length = static_cast<uint32_t>(tileLength);
    if (width == 0 || length == 0) return Refuse(TRefusal::TileSizeZero);
    if (width > LargestTileSide(widthValue)) return Refuse(TRefusal::TileWidth, width);
    if (length > LargestTileSide(lengthValue)) return Refuse(TRefusal::TileLength, length);
    if (tileOffsets.count == 0) return Refuse(TRefusal::NoTileOffsets);
  }
  return true;
}
