// Tests of TTiffDecoder on small TIFF files built byte by byte: the directory reader and its
// report, acceptance, palettes, geometry, and the pixels stored from stored and LZW strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/lzw_code_packer.h"
#include "testkit/tiff_builder.h"
#include "lzw/lzw_rules.h"
#include "lzw/lzw_run_expander.h"
#include "lzw/string_table.h"
#include "reader/tiff_decoder.h"
#include "tests/failing_allocations.h"
#include "testkit/temp_file.h"

namespace {

using TBytes = std::vector<uint8_t>;
using lzw_codes::Clear;
using lzw_codes::End;
using lzw_codes::PackCodes;

// An entry added after the image's own; a raw one gives {count, value field} as its values.
struct TAdded {
  // The tag and the field type are written as given, so a test can write a type the decoder does
  // not know, such as 9.
  uint16_t tag, type;
  // For a raw entry, values[0] is written as the entry's count and values[1] as its four-byte
  // value field. Otherwise these are the values the builder lays out for the entry.
  std::vector<uint32_t> values;
  // A raw entry goes through AddRaw and is never laid out by the builder, so a count and value
  // field can disagree with each other. For example, a huge count can sit beside an offset past
  // the end of the file.
  bool raw = false;
  bool fromData = false;  // values are offsets into the image data
  // Tiles and Strips set this to 0xFFFFFFFF to claim far more array values than the file holds.
  int64_t count = -1;     // written in place of the number of values when not negative
};

// A one-strip image; by default 8-bit, 4 x 2, no strip data.
struct TFile {
  // Positional TFile initialisers follow this member order: width, height, bits, samples, data,
  // compression, added, cut.
  int width = 4, height = 2;
  // One BitsPerSample value per sample. The list's length need not match `samples`, which lets
  // tests write mixed or inconsistent depths.
  std::vector<uint32_t> bits = {8};
  int samples = 1;
  TBytes data = {};
  // The acceptance table writes -1 here for its CompressionAbsent case and 2 or 32773 for refused
  // compressions.
  int compression = kCompressionNone;
  std::vector<TAdded> added = {};
  size_t cut = 0;  // bytes cut from the end of the file

  // The image's own entries are added before any in `added`, and the added ones go in table order.
  // A repeated tag therefore appears later in the directory, which is what LaterEntryOverwrites
  // and ShorterLaterEntryKeepsTail rely on.
  TBytes Bytes() const {
    TTiffBuilder builder;
    builder.Image(width, height, bits, samples, data, compression);
    for (const TAdded& entry : added) {
      if (entry.raw) {
        // A raw entry must carry at least two values: the count and the value field.
        builder.AddRaw(entry.tag, entry.type, entry.values[0], entry.values[1]);
      } else if (entry.fromData) {
        builder.AddDataOffsets(entry.tag, entry.type, entry.values, entry.count);
      } else {
        builder.Add(entry.tag, entry.type, entry.values, entry.count);
      }
    }
    TBytes bytes = builder.Bytes();
    // `cut` must not exceed the file's size. In ValueCutByEndOfFile, removing 4 bytes drops the
    // rational's denominator, which the decoder then reads as 0.
    bytes.resize(bytes.size() - cut);
    return bytes;
  }
};

// Failing table cases are shown by their names.
template <typename T>
requires requires(T c) {
  // Any table case with a `name` member matches, so googletest prints a failing case by its name
  // instead of dumping its bytes.
  c.name;
}
void PrintTo(const T& c, std::ostream* out) {
  *out << c.name;
}

// The temporary file lives until this function returns, so it exists for the whole Decode call.
// The caller's decoder keeps every field that Decode set, for the test to inspect.
bool DecodeFile(TTiffDecoder& decoder, const TBytes& bytes) {
  TTempFile file(bytes);
  return decoder.Decode(file.path.c_str());
}

// An information-only pass; the slots are filled whether or not the file is accepted.
std::unique_ptr<TTiffDecoder> InfoOf(const TFile& file) {
  // The decoder is built fresh for each call, so no state from an earlier pass leaks into the
  // slots being checked.
  auto decoder = std::make_unique<TTiffDecoder>();
  decoder->infoOnly = true;
  // The verdict is dropped on purpose. Refused files are still read for their slots.
  DecodeFile(*decoder, file.Bytes());
  return decoder;
}

// Byte i holds i, so each stored pixel shows its own position in the data. The tables use counts
// of at most 81, well under the 256 where the cast would wrap.
TBytes Counting(int count) {
  TBytes bytes(count);
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// ---- Directory reader ----

enum class TSlotName { Width, Offset, Count, RowsPerStrip, Bits, XResolution, ColorMap };

// Each slot is widened to int64_t so that every case compares against one vector type.
std::vector<int64_t> SlotValues(const TTiffDecoder& d, TSlotName slot) {
  switch (slot) {
    case TSlotName::Width:
      return {d.imageWidth};
    case TSlotName::Offset:
      return {d.stripOffset};
    case TSlotName::Count:
      return {d.stripByteCount};
    case TSlotName::RowsPerStrip:
      return {d.rowsPerStrip};
    case TSlotName::Bits:
      // Only the first three of the BitsPerSample slots are returned. FourSamplesFillThree shows
      // that a fourth value is not stored in them.
      return {d.bitsPerSample[0], d.bitsPerSample[1], d.bitsPerSample[2]};
    case TSlotName::XResolution:
      return {d.xResolution[0], d.xResolution[1]};
    case TSlotName::ColorMap:
      // Index 767 is the last of the 768 ColorMap values, which are three blocks of 256. A map of
      // unknown type sets the flag and leaves both ends zero.
      return {d.hasColorMap, d.colorMap[0], d.colorMap[767]};
  }
  // This is reached only for a value outside the enumeration.
  return {};
}

struct TSlotCase {
  const char* name;
  TFile file;
  TSlotName slot;
  // Values are listed in SlotValues order. In LongIntoShortKeepsLow16Bits, 0x10280 keeps its low
  // 16 bits, 0x0280, which is 640. In ShortIgnoresValueFieldPadding the short sits in the low two
  // bytes of 0xFFFF0003, so the value is 3. In AsciiLaysRawBytes, 'a' 'b' 'c' and the terminating
  // zero fill the 16-bit slots little-endian, giving 0x6261 and 0x0063, and the third slot stays
  // 0.
  std::vector<int64_t> expected;
};

// In NegativeCountStoresNothing, a count of 0xFFFFFFFF leaves the default width of 4. In
// ValueBeyondEndOfFileReadsZero, two longs are too many for the value field, so 0xFFFFFF00 is read
// as an offset, and reading there yields 0. In ShorterLaterEntryKeepsTail, a later one-value
// BitsPerSample overwrites only the first slot, giving 4, 8, 8.
const TSlotCase kSlotCases[] = {
    {"LongWidth", {.added = {{kImageWidthTag, kLong, {640}}}}, TSlotName::Width, {640}},
    {"LongIntoShortKeepsLow16Bits",
     {.added = {{kImageWidthTag, kLong, {0x10280}}}},
     TSlotName::Width,
     {640}},
    {"ShortArrayOffsetsGiveFirst",
     {.added = {{kStripOffsetsTag, kShort, {100, 200}}}},
     TSlotName::Offset,
     {100}},
    {"ShortArrayCountsGiveFirst",
     {.width = 3, .added = {{kStripByteCountsTag, kShort, {7, 9}}}},
     TSlotName::Count,
     {7}},
    {"ShortIgnoresValueFieldPadding",
     {.added = {{kRowsPerStripTag, kShort, {1, 0xFFFF0003}, true}}},
     TSlotName::RowsPerStrip,
     {3}},
    {"LongArrayOffsetsGiveFirst",
     {.added = {{kStripOffsetsTag, kLong, {1000, 2000, 3000}}}},
     TSlotName::Offset,
     {1000}},
    {"FourSamplesFillThree",
     {.added = {{kBitsPerSampleTag, kShort, {8, 8, 8, 16}}}},
     TSlotName::Bits,
     {8, 8, 8}},
    {"ByteValuesConvert",
     {.added = {{kBitsPerSampleTag, kByte, {8, 8, 8}}}},
     TSlotName::Bits,
     {8, 8, 8}},
    {"AsciiLaysRawBytes",
     {.added = {{kBitsPerSampleTag, kAscii, {'a', 'b', 'c'}}}},
     TSlotName::Bits,
     {0x6261, 0x63, 0}},
    {"Rational",
     {.added = {{kXResolutionTag, kRational, {72, 1}}}},
     TSlotName::XResolution,
     {72, 1}},
    {"ValueCutByEndOfFile",
     {.added = {{kXResolutionTag, kRational, {72, 1}}}, .cut = 4},
     TSlotName::XResolution,
     {72, 0}},
    {"ValueBeyondEndOfFileReadsZero",
     {.added = {{kStripOffsetsTag, kLong, {2, 0xFFFFFF00}, true}}},
     TSlotName::Offset,
     {0}},
    {"LaterEntryOverwrites",
     {.added = {{kImageWidthTag, kShort, {10}}, {kImageWidthTag, kShort, {20}}}},
     TSlotName::Width,
     {20}},
    {"ShorterLaterEntryKeepsTail",
     {.added = {{kBitsPerSampleTag, kShort, {8, 8, 8}}, {kBitsPerSampleTag, kShort, {4}}}},
     TSlotName::Bits,
     {4, 8, 8}},
    {"NegativeCountStoresNothing",
     {.added = {{kImageWidthTag, kShort, {0xFFFFFFFF, 99}, true}}},
     TSlotName::Width,
     {4}},
    {"UnknownTypeMarksColorMapOnly",
     {.added = {{kColorMapTag, 9, {768, 0x01010101}, true}}},
     TSlotName::ColorMap,
     {1, 0, 0}},
};

class SlotTest : public ::testing::TestWithParam<TSlotCase> {};

TEST_P(SlotTest, FillsSlot) {
  // This is an information-only pass, so refused files are checked too.
  EXPECT_EQ(SlotValues(*InfoOf(GetParam().file), GetParam().slot), GetParam().expected);
}

// The name generator turns each case name into the test's name. Case names must therefore be
// unique within the table and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Directory, SlotTest, ::testing::ValuesIn(kSlotCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Directory, AppliesOnlyCompleteEntries) {
  // The Photometric entry is added last, after the image's own entries, so it is the entry that
  // the cut reaches first.
  TBytes bytes = TFile{.added = {{kPhotometricTag, kShort, {2}}}}.Bytes();
  // The claimed entry count now exceeds the entries present by five. The directory is read until
  // the file ends, not until the claimed count is reached.
  bytes[8] += 5;  // the entry count runs past the end of the file
  TTiffDecoder decoder;
  decoder.infoOnly = true;
  // Truncating the file leaves the last entry incomplete. That entry is skipped while the earlier
  // complete ones still apply, and the file is still accepted.
  EXPECT_TRUE(DecodeFile(decoder, TBytes(bytes.begin(), bytes.end() - 10)));  // last entry cut
  EXPECT_EQ(decoder.photometric, 0);
  EXPECT_EQ(decoder.imageWidth, 4);
  // The same decoder is reused on the whole file. Photometric now reads 2, so the second pass
  // applies the entry instead of keeping the earlier pass's 0.
  EXPECT_TRUE(DecodeFile(decoder, bytes));
  EXPECT_EQ(decoder.photometric, 2);
}

// ---- DecoderRecords ----

TEST(Records, ListsSixteenTags) {
  // The image is 3 x 2 with three 8-bit samples, 18 bytes of data and compression 1. ImagePitch is
  // 3 pixels × 3 bytes = 9, and StripsByteCount is 18. The strip data ends the file, so
  // StripOffset is the file size minus 18.
  const TBytes bytes = TFile{3,
                             2,
                             {8, 8, 8},
                             3,
                             TBytes(18, 0),
                             1,
                             {{kNewSubfileTypeTag, kLong, {0}},
                              {kPhotometricTag, kShort, {2}},
                              {kFillOrderTag, kShort, {1}},
                              {kRowsPerStripTag, kLong, {2}},
                              {kMaxSampleValueTag, kShort, {255, 255, 255}},
                              {kXResolutionTag, kRational, {72, 1}},
                              {kYResolutionTag, kRational, {300, 2}},
                              {kPlanarConfigurationTag, kShort, {1}}}}
                           .Bytes();
  TTiffDecoder decoder;
  decoder.infoOnly = true;
  ASSERT_TRUE(DecodeFile(decoder, bytes));
  // Lines appear in a fixed order, whichever order the tags take in the file. PlanerConfig is
  // spelled as the decoder writes it, and a maintainer must keep that spelling in the expectation.
  EXPECT_EQ(decoder.records,
            "* TIFF FILE (decoder records) *\n\nNewSubFileType : 0\n"
            "ImageWidth : 3\nImageLength : 2\nImagePitch : 9\n"
            "BitsPerSample : 8,8,8\nCompression : 1\nPhotometric : 2\n"
            "FillOrder : 1\nStripOffset : " +
                std::to_string(bytes.size() - 18) +
                "\nSamplesPerPixel : 3\nRowsPerStrip : 2\n"
                "StripsByteCount : 18\nMaxSampleValue : 255,255,255\n"
                "XResolution : 72/1\nYResolution : 300/2\nPlanerConfig : 1\n");
}

TEST(Records, LinesFiveAndThirteenFollowSamplesPerPixel) {
  // With samples = -1 and one 1-bit value, the lists that follow SamplesPerPixel print nothing.
  // ImagePitch is 2 because 10 one-bit pixels round up to two bytes.
  const auto none = InfoOf(
      {.width = 10, .bits = {1}, .samples = -1, .added = {{kStripByteCountsTag, kLong, {0}}}});
  const std::string& text = none->records;
  EXPECT_NE(text.find("\nImagePitch : 2\nBitsPerSample : Compression : 1\nPhotometric"),
            std::string::npos);
  // An absent XResolution prints as 0/0.
  EXPECT_NE(text.find("\nStripsByteCount : 0\nMaxSampleValue : XResolution : 0/0\n"),
            std::string::npos);

  const auto six = InfoOf({.bits = {8, 8, 8, 8, 8, 8},
                           .samples = 6,
                           .added = {{kMaxSampleValueTag, kShort, {65535, 1, 2, 3, 4}}}});
  // Six samples still list only the three BitsPerSample slots.
  EXPECT_NE(six->records.find("\nBitsPerSample : 8,8,8\nC"), std::string::npos);
  // MaxSampleValue lists four of the five values written. 65535 prints as -1, which shows the slot
  // holds a signed 16-bit value.
  EXPECT_NE(six->records.find("\nMaxSampleValue : -1,1,2,3\nX"), std::string::npos);
}

// ---- Acceptance ----

struct TAcceptCase {
  const char* name;
  TFile file;
  bool accepted;
  // An accepted file keeps the empty default, matching the empty RefusalReason the test expects.
  const char* reason = "";  // why the file is refused
};

// Photometric 2 marks full colour. The four-sample cases need it, next to an ExtraSamples entry,
// to be accepted.
const TAdded kRgb = {kPhotometricTag, kShort, {2}};
TAdded Photometric(uint32_t value) {
  return {kPhotometricTag, kShort, {value}};
}
TAdded Predictor(uint32_t value) {
  return {kPredictorTag, kShort, {value}};
}
TAdded ExtraSamples(std::vector<uint32_t> values) {
  return {kExtraSamplesTag, kShort, std::move(values)};
}

// TileWidth, TileLength, and TileOffsets counted from the start of the image data with their
// TileByteCounts; `claimed` is written as the count of both arrays when given.
std::vector<TAdded> Tiles(uint32_t width, uint32_t length, std::vector<uint32_t> offsets,
                          std::vector<uint32_t> counts, int64_t claimed = -1) {
  // Only the offsets array is counted from the image data. The byte counts are plain values. A
  // claimed count applies to both arrays.
  return {{kTileWidthTag, kShort, {width}},
          {kTileLengthTag, kShort, {length}},
          {kTileOffsetsTag, kLong, std::move(offsets), false, true, claimed},
          {kTileByteCountsTag, kLong, std::move(counts), false, false, claimed}};
}

// LongWidthIsNotCutTo16Bits writes 65636, which is 65536 + 100. If the long were cut to 16 bits it
// would read as 100 and pass, so the refusal proves the full value is compared. The same holds for
// LongHeightIsNotCutTo16Bits with 0x10002, which is 65538. Widths of up to 32767 pass and 40000
// does not. Tiles 1024 wide pass and tiles 1040 wide do not. An LZW strip opening 0x00 0x01 is
// refused as old-style, while one opening 0x00 0x02 is accepted.
const TAcceptCase kAcceptCases[] = {
    {"Plain", {}, true},
    {"Bits1", {.bits = {1}}, true},
    {"Bits2", {.bits = {2}}, false, "2 bits per sample"},
    {"Bits4", {.bits = {4}}, true},
    {"Bits12", {.bits = {12}}, false, "12 bits per sample"},
    {"Bits16", {.bits = {16}}, true},
    {"Bits32", {.bits = {32}}, false, "32 bits per sample"},
    {"CompressionAbsent", {.compression = -1}, true},
    {"Compression2", {.compression = 2}, false, "compression 2"},
    {"Compression5", {.compression = kCompressionLZW}, true},
    {"Compression32773", {.compression = 32773}, false, "compression 32773"},
    {"OldStyleLzwInTheMachinesNibbles",
     {.bits = {4},
      .data = {0x00, 0x01, 0x04},
      .compression = kCompressionLZW,
      .added = {{kFillOrderTag, kShort, {2}}}},
     false,
     "old-style LZW"},
    // Codes packed from the low bit: the clear code makes the bytes 0x00 0x01 (0x80 0x00 from the
    // high bit, as tested with every LZW strip).
    {"OldStyleLzw",
     {.data = {0x00, 0x01, 0x04}, .compression = kCompressionLZW},
     false,
     "old-style LZW"},
    {"LzwStartingWithAZeroByte", {.data = {0x00, 0x02}, .compression = kCompressionLZW}, true},
    {"Width0", {.width = 0}, false, "width 0"},
    {"Width32767", {.width = 32767}, true},
    {"Width40000", {.width = 40000}, false, "width 40000"},
    {"Height0", {.height = 0}, false, "height 0"},
    {"LongWidthIsNotCutTo16Bits",
     {.added = {{kImageWidthTag, kLong, {65636}}}},
     false,
     "width 65636"},
    {"LongHeightIsNotCutTo16Bits",
     {.added = {{kImageLengthTag, kLong, {0x10002}}}},
     false,
     "height 65538"},
    {"SeparatePlanesRefused",
     {.bits = {8, 8, 8}, .samples = 3, .added = {{kPlanarConfigurationTag, kShort, {2}}}},
     false,
     "separate colour planes"},
    {"SeparatePlanesOfOneSample", {.added = {{kPlanarConfigurationTag, kShort, {2}}}}, true},
    {"InterleavedColour",
     {.bits = {8, 8, 8}, .samples = 3, .added = {{kPlanarConfigurationTag, kShort, {1}}}},
     true},
    // Sample counts: one, or none given, for every depth; three or four only as full colour.
    {"TwoSamples", {.bits = {8, 8}, .samples = 2}, false, "2 samples per pixel"},
    {"ThreeSamplesOfOneDepthValue", {.samples = 3}, false, "3 samples per pixel"},
    {"MixedDepths", {.bits = {8, 16, 8}, .samples = 3}, false, "3 samples per pixel"},
    {"SeparateWordPlanesRefused",
     {.bits = {16, 16}, .samples = 2, .added = {{kPlanarConfigurationTag, kShort, {2}}}},
     false,
     "2 samples per pixel"},
    {"FourSamplesWithoutExtra",
     {.bits = {8, 8, 8, 8}, .samples = 4, .added = {kRgb}},
     false,
     "4 samples per pixel"},
    {"AssociatedAlpha",
     {.bits = {8, 8, 8, 8}, .samples = 4, .added = {kRgb, ExtraSamples({1})}},
     true},
    {"AlphaOfSixteenBits",
     {.bits = {8, 8, 8, 16}, .samples = 4, .added = {kRgb, ExtraSamples({2})}},
     false,
     "4 samples per pixel"},
    {"TwoExtraSamples",
     {.bits = {8, 8, 8, 8}, .samples = 4, .added = {kRgb, ExtraSamples({2, 0})}},
     false,
     "4 samples per pixel"},
    {"FiveSamples", {.bits = {8, 8, 8, 8, 8}, .samples = 5}, false, "5 samples per pixel"},
    {"Cmyk", {.bits = {8, 8, 8, 8}, .samples = 4, .added = {Photometric(5)}}, false, "CMYK"},
    // Horizontal differencing belongs to LZW data.
    {"PredictorTwo", {.compression = kCompressionLZW, .added = {Predictor(2)}}, true},
    {"PredictorThree",
     {.compression = kCompressionLZW, .added = {Predictor(3)}},
     false,
     "predictor 3"},
    {"PredictorOfNibbles",
     {.bits = {4}, .compression = kCompressionLZW, .added = {Predictor(2)}},
     false,
     "predictor 2 on 4-bit samples"},
    {"PredictorOfStoredDataIgnored", {.added = {Predictor(3)}}, true},
    // Tiles: sizes of 0 or far beyond the image, and tiles without offsets.
    {"Tiled", {.added = Tiles(16, 16, {0}, {0})}, true},
    {"TileWidth0", {.added = Tiles(0, 16, {0}, {0})}, false, "tiles of size 0"},
    {"TileLengthMissing",
     {.added = {{kTileWidthTag, kShort, {16}}, {kTileOffsetsTag, kLong, {0}}}},
     false,
     "tiles of size 0"},
    {"TileWidthOfTheLargestImage", {.added = Tiles(1024, 16, {0}, {0})}, true},
    {"TileWidth1040", {.added = Tiles(1040, 16, {0}, {0})}, false, "tiles 1040 pixels wide"},
    {"TileLength65535", {.added = Tiles(16, 65535, {0}, {0})}, false, "tiles 65535 rows long"},
    {"TilesWithoutOffsets",
     {.added = {{kTileWidthTag, kShort, {16}}, {kTileLengthTag, kShort, {16}}}},
     false,
     "tiles without offsets"},
};

class AcceptTest : public ::testing::TestWithParam<TAcceptCase> {};

TEST_P(AcceptTest, InfoAndFullPassAgree) {
  const TBytes bytes = GetParam().file.Bytes();
  // Both passes run on the same bytes, so the information pass and the full pass must give the
  // same verdict and the same reason.
  for (bool infoOnly : {true, false}) {
    TTiffDecoder decoder;
    decoder.infoOnly = infoOnly;
    EXPECT_EQ(DecodeFile(decoder, bytes), GetParam().accepted) << "infoOnly " << infoOnly;
    // A pixel buffer exists only after a full pass over an accepted file. An information-only pass
    // never allocates one, and neither does a refused file.
    EXPECT_EQ(decoder.pixels != nullptr, GetParam().accepted && !infoOnly);
    EXPECT_EQ(decoder.RefusalReason(), GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Header, AcceptTest, ::testing::ValuesIn(kAcceptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Header, RejectsForeignOrMissingHeaders) {
  const TBytes plain = TFile{}.Bytes();
  // Each of the six copies of a plain file changes one thing in its header and is paired with the
  // reason it must be refused for.
  std::vector<std::pair<TBytes, std::string>> files(6, {plain, ""});
  // The plain file is little-endian. Setting the first two bytes to 'M' makes it a big-endian
  // file.
  files[0].first[0] = files[0].first[1] = 'M';  // Motorola byte order
  files[0].second = "Motorola byte order";
  // Byte 2 is the low byte of the magic number 42. 43 is the BigTIFF magic number.
  files[1].first[2] = 43;  // 64-bit offsets
  files[1].second = "BigTIFF";
  files[2].first[2] = 44;
  files[2].second = "magic number 44";
  // Seven bytes are one short of the 8-byte header.
  files[3].first.resize(7);
  files[3].second = "shorter than a TIFF header";
  // Byte 7 is the high byte of the little-endian directory offset in bytes 4 to 7. Setting it to
  // 0x7F points the offset about 2 GB past the file.
  files[4].first[7] = 0x7F;  // directory far past the end
  files[4].second = "no directory";
  // The byte-order mark is neither the little-endian nor the big-endian pair, so the file is not
  // taken as TIFF at all.
  files[5].first[1] = 'X';
  files[5].second = "not a TIFF file";
  for (const auto& [bytes, reason] : files) {
    TTiffDecoder decoder;
    // No header refusal may leave a pixel buffer behind.
    EXPECT_FALSE(DecodeFile(decoder, bytes));
    EXPECT_EQ(decoder.pixels, nullptr);
    EXPECT_EQ(decoder.RefusalReason(), reason);
  }
  TTiffDecoder decoder;
  EXPECT_FALSE(decoder.Decode((::testing::TempDir() + "no_such_file.tif").c_str()));
  // A file that cannot be opened leaves only the heading in the records.
  EXPECT_EQ(decoder.records, "* TIFF FILE (decoder records) *\n\n");
  EXPECT_EQ(decoder.RefusalReason(), "the file cannot be read");
  // A null path is refused, not dereferenced.
  EXPECT_FALSE(decoder.Decode(nullptr));
}

// ---- Palettes ----

struct TPaletteCase {
  const char* name;
  TFile file;
  int count;
  // Each pair is a palette index and the colour value expected there. Entries not listed are left
  // unchecked below the count.
  std::vector<std::pair<int, uint32_t>> entries;
};

// Indices not given stay zero. Each index must be below `size`. The size is three blocks of 2^bits
// values: 768 for 8 bits and 48 for 4 bits.
std::vector<uint32_t> ColorMap(size_t size, std::vector<std::pair<int, uint32_t>> values) {
  std::vector<uint32_t> map(size);
  for (const auto& [index, value] : values) map[index] = value;
  return map;
}

const TPaletteCase kPaletteCases[] = {
    {"OneBitIsWhiteThenBlack",
     {.bits = {1}, .added = {{kPhotometricTag, kShort, {1}}}},
     2,
     {{0, 0xFFFFFF}, {1, 0}}},
    {"FourBitBuiltIn",
     {.bits = {4}},
     16,
     {{1, 0x000080}, {2, 0x800000}, {4, 0x008000}, {8, 0x404040}, {11, 0xF000F0}, {15, 0xF0F0F0}}},
    {"EightBitBuiltIn", {}, 256, {{0, 0}, {32 * 3 + 4 * 5 + 2, 0xBF7FBF}, {255, 0xFFFFFF}}},
    {"EightBitMapScaled",
     {.added = {{kColorMapTag, kShort,
                 ColorMap(
                     768,
                     {{0, 0xFFFF}, {256, 0x8080}, {512, 0x00FF}, {1, 0xFF00}, {513, 0x0101}})}}},
     256,
     {{0, 0xFF80FF}, {1, 0xFF0001}, {2, 0}}},
    {"FourBitMapScaled",
     {.bits = {4},
      .added = {{kColorMapTag, kShort,
                 ColorMap(48, {{0, 0xFFFF}, {16, 15}, {32, 8}, {1, 0x1000}, {17, 0x0120}})}}},
     16,
     {{0, 0xF0F080}, {1, 0x103000}}},
    {"RedGreenBlueGetsBuiltIn", {.bits = {8, 8, 8}, .samples = 3}, 256, {{255, 0xFFFFFF}}},
    {"ColourWordsHaveNone", {.bits = {16}}, 0, {}},
    {"MapOfUnknownTypeIsBlack", {.added = {{kColorMapTag, 9, {768, 0}, true}}}, 256, {{255, 0}}},
};

class PaletteTest : public ::testing::TestWithParam<TPaletteCase> {};

TEST_P(PaletteTest, Entries) {
  const auto decoder = InfoOf(GetParam().file);
  // A count of 0 means no palette at all, as with 16-bit colour words.
  EXPECT_EQ(decoder->paletteCount, GetParam().count);
  for (const auto& [index, colour] : GetParam().entries) {
    EXPECT_EQ(decoder->palette[index], colour) << "entry " << index;
  }
  // Every slot from the count up to 256 must stay zero. The first nonzero one stops the test so it
  // does not report every following slot.
  for (int i = GetParam().count; i < 256; ++i) ASSERT_EQ(decoder->palette[i], 0u) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Palette, PaletteTest, ::testing::ValuesIn(kPaletteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Geometry ----

struct TGeometryCase {
  const char* name;
  TFile file;
  // A negative box is kept as a case of its own. PreviewBoxBelowOneTreatedAsOne uses -5.
  int box;  // 0: full size
  int step, outWidth, outHeight, srcRowBytes, outRowBytes;
};

// For 640 x 480 in a box of 64, a step of 8 gives 80 x 60. For 1024 x 768, a step of 16 gives 64 x
// 48. With box -5, taken as 1, a step of 64 on 100 x 30 gives ceil(100/64) = 2 columns and 1 row.
// One-bit and four-bit images keep one byte per pixel, padded to whole file bytes: 100 one-bit
// pixels give 104 and 15 four-bit pixels give 16. Colour keeps four bytes per pixel, so 100 pixels
// give 400.
const TGeometryCase kGeometryCases[] = {
    {"Preview640x480", {640, 480}, 64, 8, 80, 60, 640, 80},
    {"Preview1024x768", {1024, 768}, 64, 16, 64, 48, 1024, 64},
    {"Preview100x30StaysLarger", {100, 30}, 64, 1, 100, 30, 100, 100},
    {"Preview50x40", {50, 40}, 64, 1, 50, 40, 50, 50},
    {"PreviewBoxBelowOneTreatedAsOne", {100, 30}, -5, 64, 2, 1, 100, 2},
    {"OneBitRowPadded", {100, 2, {1}}, 0, 1, 100, 2, 104, 104},
    {"OneBitPreviewPadded", {100, 2, {1}}, 50, 2, 50, 1, 104, 56},
    {"FourBitRowPadded", {15, 2, {4}}, 0, 1, 15, 2, 16, 16},
    {"RedGreenBlue", {100, 2, {8, 8, 8}, 3}, 0, 1, 100, 2, 400, 400},
    {"ColourWords", {100, 2, {16}}, 0, 1, 100, 2, 400, 400},
    {"RedGreenBlueAlpha",
     {100, 2, {8, 8, 8, 8}, 4, {}, 1, {kRgb, ExtraSamples({1})}},
     0,
     1,
     100,
     2,
     400,
     400},
};

class GeometryTest : public ::testing::TestWithParam<TGeometryCase> {};

TEST_P(GeometryTest, Sizes) {
  const TGeometryCase& c = GetParam();
  TTiffDecoder decoder;
  // Preview is turned on only when a box is given. The same box size is used for both width and
  // height.
  decoder.preview = c.box != 0;
  decoder.boxWidth = decoder.boxHeight = c.box;
  ASSERT_TRUE(DecodeFile(decoder, c.file.Bytes()));
  EXPECT_EQ(decoder.step, c.step);
  // These checks require the step to be a power of two, with mask = step - 1 and shift =
  // log2(step).
  EXPECT_EQ(decoder.mask, c.step - 1);
  EXPECT_EQ(1 << decoder.shift, c.step);
  EXPECT_EQ(std::vector<int>(
                {decoder.outWidth, decoder.outHeight, decoder.srcRowBytes, decoder.outRowBytes}),
            std::vector<int>({c.outWidth, c.outHeight, c.srcRowBytes, c.outRowBytes}));
  // Rows the strip never reaches are zero.
  EXPECT_EQ(TBytes(decoder.pixels, decoder.pixels + c.outHeight * c.outRowBytes),
            TBytes(c.outHeight * c.outRowBytes, 0));
}

INSTANTIATE_TEST_SUITE_P(Geometry, GeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Pixels ----

struct TPixelCase {
  const char* name;
  TFile file;
  int box;  // 0: full size
  // The expected bytes cover outHeight × outRowBytes, padding included: one byte per grey, palette
  // or bit pixel, and four bytes per colour pixel.
  TBytes expected;
};

const TAdded kCountZero = {kStripByteCountsTag, kLong, {0}};
const TAdded kFillOrder2 = {kFillOrderTag, kShort, {2}};

// The bytes with the bits of each in the opposite order.
TBytes BitsReversed(TBytes bytes) {
  for (uint8_t& byte : bytes) {
    uint8_t reversed = 0;
    // The bits are taken from bit 0 upward and shifted in from the right, so bit 0 ends up as bit
    // 7. For example, 0x01 becomes 0x80.
    for (int bit = 0; bit < 8; ++bit)
      reversed = static_cast<uint8_t>(reversed << 1 | (byte >> bit & 1));
    byte = reversed;
  }
  return bytes;
}
// A clear code, four literal codes and an end code decode to 10, 20, 30, 40, which fills a 2 x 2
// strip.
const TBytes kLzwFour = PackCodes({Clear, 10, 20, 30, 40, End});

// In OneBitTenWide, 0xB0 is 10110000, which gives 1,0,1,1,0,0,0,0. Each 10-pixel row holds two
// file bytes and so sixteen output bytes. A four-bit byte 0x21 gives 2 then 1. Colour triplets are
// stored in reverse order with a zero fourth byte. A colour word's bits 0 to 4 go to the first
// byte, bits 10 to 14 to the second and bits 5 to 9 to the third, each ×8: 0x001F gives F8 0 0,
// 0x7C00 gives 0 F8 0, and 0xFFFF gives F8 F8 F8.
const TPixelCase kPixelCases[] = {
    {"OneBitTenWide", {10, 2, {1}, 1, {0xB0, 0xC5, 0x01, 0x80}}, 0, {1, 0, 1, 1, 0, 0, 0, 0,
                                                                     1, 1, 0, 0, 0, 1, 0, 1,
                                                                     0, 0, 0, 0, 0, 0, 0, 1,
                                                                     1, 0, 0, 0, 0, 0, 0, 0}},
    {"FourBitHighNibbleFirst", {3, 1, {4}, 1, {0x21, 0x43}}, 0, {2, 1, 4, 3}},
    {"EightBitUnchanged", {3, 1, {8}, 1, {7, 8, 255}}, 0, {7, 8, 255}},
    {"RedGreenBlueTriplets",
     {2, 1, {8, 8, 8}, 3, {0x10, 0x20, 0x30, 1, 2, 3}},
     0,
     {0x30, 0x20, 0x10, 0, 3, 2, 1, 0}},
    {"ColourWords",
     {4, 1, {16}, 1, {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0xFF}},
     0,
     {0xF8, 0, 0, 0, 0, 0, 0xF8, 0, 0, 0xF8, 0, 0, 0xF8, 0xF8, 0xF8, 0}},
    {"RedGreenBlueAlphaDropsAlpha",
     {2, 1, {8, 8, 8, 8}, 4, {1, 2, 3, 9, 4, 5, 6, 9}, 1, {kRgb, ExtraSamples({2})}},
     0,
     {3, 2, 1, 0, 6, 5, 4, 0}},
    {"PreviewKeepsEverySecond", {5, 5, {8}, 1, Counting(25)}, 2, {0, 2, 4, 10, 12, 14, 20, 22, 24}},
    {"PreviewOfColourWords",
     {4, 2, {16}, 1, Counting(16)},
     2,
     {0, 0, 0x40, 0, 0x20, 0x08, 0x40, 0}},
    // The only strip runs to the end of the file when its count is short of the picture (the
    // FM-TOWNS's 256-colour writer puts garbage there), or 0 or 5, as far as the picture needs.
    {"ShortCountRunsToEndOfFile",
     {2, 3, {8}, 1, {1, 2, 3, 4, 5, 6}, 1, {{kStripByteCountsTag, kLong, {3}}}},
     0,
     {1, 2, 3, 4, 5, 6}},
    {"StripCutByEndOfFile", {2, 2, {8}, 1, {1, 2, 3, 4}, 1, {}, 1}, 0, {1, 2, 3, 0}},
    {"DataPastLastRowIgnored",
     {2, 2, {1}, 1, TBytes(4000, 0xFF), 1, {kCountZero}},
     0,
     TBytes(16, 1)},
    {"ColourDataPastLastRowIgnored",
     {1, 1, {8, 8, 8}, 3, TBytes(4000, 0x11), 1, {kCountZero}},
     0,
     {0x11, 0x11, 0x11, 0}},
    {"CountZeroRunsToEnd", {6, 1, {8}, 1, Counting(6), 1, {kCountZero}}, 0, Counting(6)},
    {"CountFiveRunsToEnd",
     {6, 1, {8}, 1, Counting(6), 1, {{kStripByteCountsTag, kLong, {5}}}},
     0,
     Counting(6)},
    {"ShortCountInAShortFileReadsWhatExists",
     {2, 3, {8}, 1, {1, 2, 3, 4}, 1, {{kStripByteCountsTag, kLong, {2}}}},
     0,
     {1, 2, 3, 4, 0, 0}},
    {"CountPastEndReadsWhatExists",
     {2, 1, {8}, 1, {1, 2}, 1, {{kStripByteCountsTag, kLong, {0xFFFFFFFF}}}},
     0,
     {1, 2}},
    {"OffsetPastEndReadsNothing",
     {2, 1, {8}, 1, {1, 2}, 1, {{kStripOffsetsTag, kLong, {0xFFFFFFF0}}}},
     0,
     {0, 0}},
    {"OffsetPastEndWithoutCountReadsNothing",
     {2, 1, {8}, 1, {1, 2}, 1, {{kStripOffsetsTag, kLong, {0x7FFFFFF0}}, kCountZero}},
     0,
     {0, 0}},
    {"LzwExample", {3, 1, {8}, 1, {0x80, 0x10, 0x60, 0x50, 0x10}, 5}, 0, {0x41, 0x41, 0x41}},
    {"LzwStrip", {2, 2, {8}, 1, kLzwFour, 5}, 0, {10, 20, 30, 40}},
    {"LzwCountEndingBeforeEndCodeReadsOn",
     {2, 2, {8}, 1, kLzwFour, 5, {{kStripByteCountsTag, kLong, {4}}}},
     0,
     {10, 20, 30, 40}},
    {"LzwPastLastRowIgnored",
     {2, 1, {8}, 1, PackCodes({Clear, 1, 2, 3, 4, 5, 6, 7, 8, End}), 5},
     0,
     {1, 2}},
    {"LzwColourWord", {1, 1, {16}, 1, PackCodes({Clear, 0x1F, 0, End}), 5}, 0, {0xF8, 0, 0, 0}},
    // 16-bit samples are FM-TOWNS colour words under MaxSampleValue 32767 or none; under any other
    // they are grey, shown by their high byte (white for 0 under Photometric 0).
    {"ColourWordsOfMaxSampleValue32767",
     {1, 1, {16}, 1, {0x1F, 0x80}, 1, {{kMaxSampleValueTag, kShort, {32767}}}},
     0,
     {0xF8, 0, 0, 0}},
    {"GreyWords",
     {2, 1, {16}, 1, {0xFF, 0x12, 0x00, 0xFF}, 1, {{kMaxSampleValueTag, kShort, {65535}}}},
     0,
     {0x12, 0x12, 0x12, 0, 0xFF, 0xFF, 0xFF, 0}},
    {"WhiteIsZeroGreyWords",
     {2,
      1,
      {16},
      1,
      {0xFF, 0x12, 0x00, 0xFF},
      1,
      {{kMaxSampleValueTag, kShort, {4095}}, Photometric(0)}},
     0,
     {0xED, 0xED, 0xED, 0, 0, 0, 0, 0}},
    {"LzwGreyWordsWithPredictor",
     {2,
      1,
      {16},
      1,
      PackCodes({Clear, 0x00, 0x40, 0x00, 0x20, End}),
      5,
      {{kMaxSampleValueTag, kShort, {65535}}, Predictor(2)}},
     0,
     {0x40, 0x40, 0x40, 0, 0x60, 0x60, 0x60, 0}},
    // FillOrder 2: the bits of every byte are reversed as they come from the file, LZW code
    // streams included, whole bytes too; but at 4 bits it is the FM-TOWNS packing, the left
    // pixel in the low nibble and the bytes as they are, unless the LZW data starts with a
    // reversed clear code (0x01), as libtiff writes it.
    {"FillOrderReversesBits",
     {8, 1, {1}, 1, {0x01}, 1, {kFillOrder2}},
     0,
     {1, 0, 0, 0, 0, 0, 0, 0}},
    {"FillOrderTwoNibblesLowFirst",
     {3, 1, {4}, 1, {0x21, 0xF3}, 1, {kFillOrder2}},
     0,
     {1, 2, 3, 15}},
    {"FillOrderTwoNibblesOfLzwLowFirst",
     {2, 1, {4}, 1, PackCodes({Clear, 0x21, End}), 5, {kFillOrder2}},
     0,
     {1, 2}},
    {"FillOrderTwoNibblesOfLibtiffsLzwReversed",
     {2, 1, {4}, 1, BitsReversed(PackCodes({Clear, 0x21, End})), 5, {kFillOrder2}},
     0,
     {2, 1}},
    {"FillOrderReversesTheLzwStream",
     {8, 1, {1}, 1, BitsReversed(PackCodes({Clear, 0x01, End})), 5, {kFillOrder2}},
     0,
     {0, 0, 0, 0, 0, 0, 0, 1}},
    {"FillOrderReversesWholeBytes", {2, 1, {8}, 1, {1, 2}, 1, {kFillOrder2}}, 0, {0x80, 0x40}},
    // Horizontal differencing, undone row by row: per byte, per colour and per 16-bit value.
    {"PredictorPerRow",
     {3, 2, {8}, 1, PackCodes({Clear, 10, 1, 1, 20, 2, 254, End}), 5, {Predictor(2)}},
     0,
     {10, 11, 12, 20, 22, 20}},
    {"PredictorPerColour",
     {2, 1, {8, 8, 8}, 3, PackCodes({Clear, 10, 20, 30, 1, 2, 3, End}), 5, {Predictor(2)}},
     0,
     {30, 20, 10, 0, 33, 22, 11, 0}},
    {"PredictorPerWordWithCarry",
     {2, 1, {16}, 1, PackCodes({Clear, 0xFF, 0, 1, 0, End}), 5, {Predictor(2)}},
     0,
     {248, 0, 56, 0, 0, 0, 64, 0}},
    {"PredictorOfStoredDataIgnored", {3, 1, {8}, 1, {10, 5, 5}, 1, {Predictor(2)}}, 0, {10, 5, 5}},
};

// The same fixture serves the single-strip, several-strip and tiled tables.
class PixelTest : public ::testing::TestWithParam<TPixelCase> {};

TEST_P(PixelTest, Stored) {
  TTiffDecoder decoder;
  decoder.preview = GetParam().box != 0;
  decoder.boxWidth = decoder.boxHeight = GetParam().box;
  // Every pixel case must be accepted, so that the buffer exists for comparison.
  ASSERT_TRUE(DecodeFile(decoder, GetParam().file.Bytes()));
  // The whole output buffer is compared, padding included. A stray byte anywhere fails the case.
  EXPECT_EQ(TBytes(decoder.pixels, decoder.pixels + decoder.outHeight * decoder.outRowBytes),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Strip, PixelTest, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Images of several strips ----

// RowsPerStrip, StripOffsets counted from the start of the image data, and StripByteCounts;
// `claimed` is written as the count of both arrays when given.
std::vector<TAdded> Strips(uint32_t rows, std::vector<uint32_t> offsets,
                           std::vector<uint32_t> counts, uint16_t type = kLong,
                           int64_t claimed = -1) {
  // RowsPerStrip is always written as a long, whatever type the arrays use.
  return {{kRowsPerStripTag, kLong, {rows}},
          {kStripOffsetsTag, type, std::move(offsets), false, true, claimed},
          {kStripByteCountsTag, type, std::move(counts), false, false, claimed}};
}

// 3 x 5 at 8 bits; two rows a strip make strips of rows 0-1, 2-3 and 4.
TFile ThreeStrips(std::vector<TAdded> strips, TBytes data = Counting(15),
                  int compression = kCompressionNone) {
  // With 3-pixel rows, Counting(15) holds strip 0 at bytes 0 to 5, strip 1 at 6 to 11 and strip 2
  // at 12 to 14.
  return {3, 5, {8}, 1, std::move(data), compression, std::move(strips)};
}

TBytes Joined(std::vector<TBytes> parts) {
  TBytes joined;
  for (const TBytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Counting(15) with the rows of the middle strip left zero.
const TBytes kMiddleStripZero = {0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 12, 13, 14};

// In AnywhereInTheFile, offsets 9, 3 and 0 take the strips out of reordered data and rebuild
// Counting(15). With fewer offsets or counts than strips, the last strip stays zero. In
// LzwEachStripItsOwnStream, the second stream has no clear code, yet it decodes from a fresh
// table: 6, then code 258, the first new code, which here is 6 followed by 6. In LzwStripCutShort,
// 4 bytes are 32 bits, enough for three 9-bit codes, so the output is clear, 50, 51, and the rest
// of the rows stay zero.
const TPixelCase kStripCases[] = {
    {"InOrder", ThreeStrips(Strips(2, {0, 6, 12}, {6, 6, 3})), 0, Counting(15)},
    {"AnywhereInTheFile",
     ThreeStrips(Strips(2, {9, 3, 0}, {6, 6, 3}),
                 {12, 13, 14, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5}),
     0, Counting(15)},
    {"ShortArrays", ThreeStrips(Strips(2, {0, 6, 12}, {6, 6, 3}, kShort)), 0, Counting(15)},
    {"TwoShortsInTheValueField",
     {3, 4, {8}, 1, Counting(12), 1, Strips(2, {0, 6}, {6, 6}, kShort)},
     0,
     Counting(12)},
    {"OtherTypesSupplyNothing", ThreeStrips(Strips(2, {0, 6, 12}, {6, 6, 3}, kByte)), 0,
     TBytes(15, 0)},
    {"MoreOffsetsThanStrips", ThreeStrips(Strips(2, {0, 6, 12, 0, 3}, {6, 6, 3, 15, 15})), 0,
     Counting(15)},
    {"FewerOffsetsThanStrips",
     ThreeStrips(Strips(2, {0, 6}, {6, 6, 3})),
     0,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0}},
    {"FewerCountsThanStrips",
     ThreeStrips(Strips(2, {0, 6, 12}, {6, 6})),
     0,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0}},
    {"BillionsClaimedReadOnlyTheStripsNeeded",
     ThreeStrips(Strips(2, {0, 6, 12}, {6, 6, 3}, kLong, 0xFFFFFFFF)), 0, Counting(15)},
    {"OffsetPastEndOfFile", ThreeStrips(Strips(2, {0, 0xFFFFF000, 12}, {6, 6, 3})), 0,
     kMiddleStripZero},
    {"CountPastEndOfFileReadsWhatExists", ThreeStrips(Strips(2, {0, 6, 12}, {6, 6, 0xFFFFFFFF})), 0,
     Counting(15)},
    // A single strip's count is unsigned too: 2^31 is no negative number.
    {"OneStripCountOfTwoGigabytes", ThreeStrips(Strips(5, {0}, {0x80000000})), 0, Counting(15)},
    {"CountZeroSuppliesNothing", ThreeStrips(Strips(2, {0, 6, 12}, {6, 0, 3})), 0,
     kMiddleStripZero},
    // The middle strip starts at the end of the file: its seek must not leave the first strip's
    // end on record as the stream's position, where the last strip starts.
    {"StripAtTheEndOfTheFileThenOneWhereTheFirstEnded",
     ThreeStrips(Strips(2, {0, 15, 6}, {6, 6, 3})),
     0,
     {0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 6, 7, 8}},
    {"TooManyBytesStayInTheirRows", ThreeStrips(Strips(2, {0, 6, 12}, {15, 0, 3})), 0,
     kMiddleStripZero},
    {"CountFiveIsFiveBytes",
     ThreeStrips(Strips(2, {0, 6, 12}, {5, 6, 3})),
     0,
     {0, 1, 2, 3, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"ShortStripThenNextOnItsOwnRow",
     ThreeStrips(Strips(2, {0, 6, 12}, {6, 4, 3})),
     0,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 12, 13, 14}},
    {"RowsPerStripZeroIsOneStrip", ThreeStrips(Strips(0, {0, 3}, {15, 3})), 0, Counting(15)},
    {"RowsPerStripAllOnesIsOneStrip", ThreeStrips(Strips(0xFFFFFFFF, {0, 3}, {15, 3})), 0,
     Counting(15)},
    {"OneBitRowsStartOnBytes",
     {10, 3, {1}, 1, {0xB0, 0xC0, 0xFF, 0xC0, 0x80, 0x40}, 1, Strips(1, {0, 2, 4}, {2, 1, 2})},
     0,
     {1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
      0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"ColourStripEndingInsideAPixel",
     {2, 2, {8, 8, 8}, 3, {1, 2, 3, 4, 10, 20, 30, 40, 50, 60}, 1, Strips(1, {0, 4}, {4, 6})},
     0,
     {3, 2, 1, 0, 0, 0, 0, 0, 30, 20, 10, 0, 60, 50, 40, 0}},
    {"LzwEachStripItsOwnStream",
     ThreeStrips(Strips(2, {0, 9, 16}, {9, 7, 6}),
                 Joined({PackCodes({Clear, 0, 1, 2, 3, 4, 5, End}),
                         PackCodes({6, 258, 7, 8, 9, End}), PackCodes({Clear, 12, 13, 14, End})}),
                 5),
     0,
     {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8, 9, 12, 13, 14}},
    {"LzwStripCutShort",
     ThreeStrips(
         Strips(2, {0, 9, 18}, {4, 9, 6}),
         Joined({PackCodes({Clear, 50, 51, 52, 53, 54, 55, End}),
                 PackCodes({Clear, 6, 7, 8, 9, 10, 11, End}), PackCodes({Clear, 12, 13, 14, End})}),
         5),
     0,
     {50, 51, 0, 0, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"LzwStripRunningPastItsRows",
     ThreeStrips(Strips(2, {0, 13, 13}, {13, 0, 6}),
                 Joined({PackCodes({Clear, 0, 1, 2, 3, 4, 5, 6, 7, 8, End}),
                         PackCodes({Clear, 12, 13, 14, End})}),
                 5),
     0, kMiddleStripZero},
};

INSTANTIATE_TEST_SUITE_P(Strips, PixelTest, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads a 9 x 9 image whose pixel at (x, y) is 9y + x at full size and as previews of every step,
// and checks that each kept pixel is the one at its place.
void ExpectEveryStepthPixel(const TBytes& bytes, const std::string& layout) {
  // Boxes of 3, 2 and 1 give steps of 2, 4 and 8 on a 9 x 9 image. A box of 0 reads at full size.
  for (const auto& [box, step] : {std::pair{0, 1}, {3, 2}, {2, 4}, {1, 8}}) {
    TTiffDecoder decoder;
    decoder.preview = box != 0;
    decoder.boxWidth = decoder.boxHeight = box;
    ASSERT_TRUE(DecodeFile(decoder, bytes));
    ASSERT_EQ(decoder.step, step);
    // Kept pixels per side are ceil(9 / step): 9, 5, 3 and 2.
    const int side = (9 + step - 1) / step;
    TBytes expected;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x)
        expected.push_back(static_cast<uint8_t>(9 * y * step + x * step));
    }
    // Eight-bit preview rows are taken as unpadded here, so side × side bytes cover the whole
    // image.
    EXPECT_EQ(TBytes(decoder.pixels, decoder.pixels + side * side), expected)
        << layout << ", step " << step;
  }
}

// Previews of a 9 x 9 image cut into strips of every height: strips that start on a dropped row
// must still put the next kept row in its own output row.
TEST(Strips, PreviewsKeepEveryStepthRow) {
  for (uint32_t rows : {1, 2, 3, 4, 5, 8}) {
    std::vector<uint32_t> offsets, counts;
    // Each strip starts at 9 bytes per row. The last strip holds only the rows that remain. With 4
    // rows a strip, the strips start at rows 0, 4 and 8, with counts 36, 36 and 9.
    for (uint32_t first = 0; first < 9; first += rows) {
      offsets.push_back(9 * first);
      counts.push_back(9 * std::min(rows, 9 - first));
    }
    const TBytes bytes =
        TFile{9, 9, {8}, 1, Counting(81), 1, Strips(rows, offsets, counts)}.Bytes();
    ExpectEveryStepthPixel(bytes, std::to_string(rows) + " rows a strip");
  }
}

// ---- Tiled images ----

// 5 x 3 at 8 bits in tiles of 4 x 2: tile k holds 10k, 10k + 1, ... row by row.
TFile FourTiles(std::vector<TAdded> tiles) {
  TBytes data;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(10 * k + i));
  }
  // Two by two tiles of 4 x 2 cover 8 x 4, so the tiles hold pixels beyond the 5 x 3 image, and
  // these must be dropped.
  return {5, 3, {8}, 1, std::move(data), 1, std::move(tiles)};
}

// Row 0 is tile 0's first row followed by tile 1's first pixel, 10. Row 1 ends with 14. Row 2 is
// tile 2's first row, then tile 3's first pixel, 30.
const TBytes kFourTiles = {0, 1, 2, 3, 10, 4, 5, 6, 7, 14, 20, 21, 22, 23, 30};

// OneBitTileCutInsideAByte keeps 10 of a 16-pixel tile row, so output bytes 10 to 15 stay zero
// even though the data is all ones. In PredictorInTileRows, the differencing starts again in each
// tile: 10 and 10 + 1 = 11 in the first tile, then 20 in the second, whose second pixel lies
// outside the image.
const TPixelCase kTileCases[] = {
    {"CutToTheImage", FourTiles(Tiles(4, 2, {0, 8, 16, 24}, {8, 8, 8, 8})), 0, kFourTiles},
    {"FewerOffsetsThanTiles",
     FourTiles(Tiles(4, 2, {0, 8}, {8, 8, 8, 8})),
     0,
     {0, 1, 2, 3, 10, 4, 5, 6, 7, 14, 0, 0, 0, 0, 0}},
    {"OffsetPastEndOfFile",
     FourTiles(Tiles(4, 2, {0, 8, 0xFFFFF000, 24}, {8, 8, 8, 8})),
     0,
     {0, 1, 2, 3, 10, 4, 5, 6, 7, 14, 0, 0, 0, 0, 30}},
    {"CountZeroSuppliesNothing",
     FourTiles(Tiles(4, 2, {0, 8, 16, 24}, {8, 0, 8, 8})),
     0,
     {0, 1, 2, 3, 0, 4, 5, 6, 7, 0, 20, 21, 22, 23, 30}},
    {"OneBitTileCutInsideAByte",
     {10, 1, {1}, 1, {0xFF, 0xFF}, 1, Tiles(16, 1, {0}, {2})},
     0,
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"PredictorInTileRows",
     {3,
      1,
      {8},
      1,
      Joined({PackCodes({Clear, 10, 1, End}), PackCodes({Clear, 20, 5, End})}),
      5,
      [] {
        // The Tiles helper returns the four tile entries, and the predictor entry is appended
        // after them.
        std::vector<TAdded> added = Tiles(2, 1, {0, 5}, {5, 5});
        added.push_back(Predictor(2));
        return added;
      }()},
     0,
     {10, 11, 20}},
};

INSTANTIATE_TEST_SUITE_P(Tiles, PixelTest, ::testing::ValuesIn(kTileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Previews of a 9 x 9 image in tiles of many shapes: every kept pixel comes from its tile, and
// tiles that hold no kept pixel are skipped without disturbing the others.
TEST(Tiles, PreviewsKeepEveryStepthPixel) {
  for (const auto& [tileWidth, tileLength] :
       {std::pair{1, 1}, {2, 3}, {4, 4}, {3, 8}, {16, 16}, {9, 2}}) {
    std::vector<uint32_t> offsets, counts;
    TBytes data;
    // Tiles run row by row over the image. Edge tiles extend past the 9 x 9 image and are filled
    // with 99 there, so any padding that leaks into the output shows up.
    for (int top = 0; top < 9; top += tileLength) {
      for (int left = 0; left < 9; left += tileWidth) {
        // Each tile's offset is where its bytes start in the image data, and its count is its full
        // width × length, padding included.
        offsets.push_back(static_cast<uint32_t>(data.size()));
        counts.push_back(static_cast<uint32_t>(tileWidth * tileLength));
        for (int y = top; y < top + tileLength; ++y) {
          for (int x = left; x < left + tileWidth; ++x)
            data.push_back(static_cast<uint8_t>(x < 9 && y < 9 ? 9 * y + x : 99));
        }
      }
    }
    const TBytes bytes =
        TFile{9, 9, {8}, 1, data, 1, Tiles(tileWidth, tileLength, offsets, counts)}.Bytes();
    ExpectEveryStepthPixel(
        bytes, std::to_string(tileWidth) + " x " + std::to_string(tileLength) + " tiles");
  }
}

// 30000 one-row strips whose arrays claim 2^32 - 1 values and run off the end of the file: the
// pass reads the strips that exist and allocates nothing for the rest.
TEST(Strips, HugeArraysRunOffTheFile) {
  const TBytes bytes =
      TFile{1, 30000, {8}, 1, {7, 8}, 1, Strips(1, {0, 1}, {1, 1}, kLong, 0xFFFFFFFF)}.Bytes();
  TTiffDecoder decoder;
  ASSERT_TRUE(DecodeFile(decoder, bytes));
  // Only the two strips with data are checked. Rows beyond them have no data to compare against.
  EXPECT_EQ(decoder.pixels[0], 7);
  EXPECT_EQ(decoder.pixels[1], 8);
}

// ---- Large strips ----

// The pixels of a one-strip image as the store lays them out, pixel by pixel from the file's
// bytes: a pixel is stored when all its bytes are in `data`, and rows hold their padding.
TBytes ExpectedPixels(int width, int height, int bits, int samples, const TBytes& data) {
  // Sixteen-bit words and three-sample pixels become four output bytes each, and every other pixel
  // becomes one byte.
  const bool colour = bits == 16 || samples == 3;
  // One-bit and four-bit rows count their padding pixels too. Because `data` lays rows at RowBytes
  // apart, the padding pixels are read from the file as well.
  const int64_t rowPixels = bits == 1 || bits == 4 ? RowBytes(width, bits) * 8 / bits : width;
  TBytes out(static_cast<size_t>(rowPixels * height * (colour ? 4 : 1)), 0);
  for (int64_t p = 0; p < rowPixels * height; ++p) {
    const int64_t fileBytes = colour ? (samples == 3 ? 3 : 2) : 1;
    // For bits below 8, the pixel's byte is p·bits/8: p/8 for one bit and p/2 for four bits.
    const int64_t first = bits < 8 ? p * bits / 8 : p * fileBytes;
    // The first pixel whose bytes are not all present ends the copy. That pixel and every later
    // one stay zero, which matches a file that ends inside a strip.
    if (first + (bits < 8 ? 1 : fileBytes) > static_cast<int64_t>(data.size())) break;
    const uint8_t* in = &data[static_cast<size_t>(first)];
    if (bits == 1) {
      // One-bit pixels are read from the high bit down.
      out[p] = in[0] >> (7 - p % 8) & 1;
    } else if (bits == 4) {
      // Even pixels are in the high nibble and odd pixels in the low nibble.
      out[p] = p % 2 == 0 ? in[0] >> 4 : in[0] & 15;
    } else if (!colour) {
      out[p] = in[0];
    } else if (samples == 3) {
      // Colour samples are stored in reverse order, and the fourth byte stays zero.
      out[4 * p] = in[2], out[4 * p + 1] = in[1], out[4 * p + 2] = in[0];
    } else {
      // The word is read little-endian. The fields are spread as in ColourWords: bits 0 to 4 go to
      // the first byte, 10 to 14 to the second and 5 to 9 to the third, each ×8.
      const int word = in[0] | in[1] << 8;
      out[4 * p] = static_cast<uint8_t>((word & 31) * 8);
      out[4 * p + 1] = static_cast<uint8_t>((word >> 10 & 31) * 8);
      out[4 * p + 2] = static_cast<uint8_t>((word >> 5 & 31) * 8);
    }
  }
  return out;
}

// Literal codes only, with a clear every 250 so they stay 9 bits wide.
TBytes LiteralStream(const TBytes& data) {
  std::vector<int> codes;
  for (size_t i = 0; i < data.size(); ++i) {
    // Starting from 258, 250 literal codes add table entries up to 507. That keeps the table below
    // 511, so the code width never leaves 9 bits.
    if (i % 250 == 0) codes.push_back(Clear);
    codes.push_back(data[i]);
  }
  codes.push_back(End);
  return PackCodes(codes);
}

// Strips of several hundred KiB go through the reader's fixed buffers in many pieces: pixels
// split across pieces, rows that end inside a piece, and files that end inside a strip.
TEST(LargeStrips, PiecesJoinIntoTheSamePixels) {
  const struct {
    const char* name;
    int bits, samples;
  } kinds[] = {{"one bit", 1, 1},
               {"four bits", 4, 1},
               {"eight bits", 8, 1},
               {"red green blue", 8, 3},
               {"colour words", 16, 1}};
  constexpr int kWidth = 1001, kHeight = 500;
  for (const auto& kind : kinds) {
    // This is the unpadded row size of the file. The bits are multiplied by the samples because
    // samples are interleaved.
    const int64_t rowBytes = RowBytes(kWidth, kind.bits * kind.samples);
    TBytes data(static_cast<size_t>(rowBytes * kHeight));
    // A fixed-seed linear congruential sequence gives the same bytes on every run. Bits 16 to 23
    // of each state are kept.
    uint32_t seed = 99;
    for (uint8_t& byte : data)
      byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::vector<uint32_t> bits(kind.samples, static_cast<uint32_t>(kind.bits));
    // A cut of a third of the data plus one makes the file end inside a row, and usually inside a
    // pixel too.
    for (const size_t cut : {size_t{0}, data.size() / 3 + 1}) {
      for (const int compression : {1, 5}) {
        SCOPED_TRACE(std::string(kind.name) +
                     (compression == kCompressionLZW ? ", LZW" : ", stored") +
                     (cut != 0 ? ", cut" : ""));
        const TBytes available(data.begin(), data.end() - static_cast<std::ptrdiff_t>(cut));
        TFile file{kWidth, kHeight, bits, kind.samples, data, compression};
        // For LZW, the stream encodes only the available bytes and still ends with an End code.
        // Stored data is cut off at the end of the file instead.
        if (compression == kCompressionLZW)
          file.data = LiteralStream(available);
        else
          file.cut = cut;
        TTiffDecoder decoder;
        ASSERT_TRUE(DecodeFile(decoder, file.Bytes()));
        // The size is computed in 64 bits, so outHeight × outRowBytes cannot overflow int.
        const TBytes pixels(decoder.pixels,
                            decoder.pixels + int64_t{decoder.outHeight} * decoder.outRowBytes);
        EXPECT_TRUE(pixels == ExpectedPixels(kWidth, kHeight, kind.bits, kind.samples, available));
      }
    }
  }
}

// ---- Read pass ----

TEST(ReadPass, InfoOnlyReadsNoData) {
  // Both files point their data about 2 GB past the end, once as a single strip and once in an
  // array of strips. An information pass must not try to read it.
  for (const TFile& file : {TFile{.added = {{kStripOffsetsTag, kLong, {0x7FFFFFF0}}}},
                            TFile{.added = Strips(1, {0x7FFFFFF0, 0}, {2, 2})}}) {
    const auto decoder = InfoOf(file);
    // The records are still written when no data is read.
    EXPECT_FALSE(decoder->records.empty());
    EXPECT_EQ(decoder->pixels, nullptr);
  }
}

TEST(ReadPass, HandsOverPixelsAndPalette) {
  const TBytes colour = TFile{2, 1, {8, 8, 8}, 3, Counting(6)}.Bytes();
  uint8_t* pixels = nullptr;
  {
    TTiffDecoder decoder;
    // The decoder is reused, so the second pass must take over cleanly from the first one's
    // buffer.
    ASSERT_TRUE(DecodeFile(decoder, TFile{}.Bytes()));  // the second pass frees this buffer
    ASSERT_TRUE(DecodeFile(decoder, colour));
    // The palette copy is a separate allocation released with free. The 1024 bytes compared are
    // 256 entries of 4 bytes.
    uint32_t* palette = decoder.CopyPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(std::memcmp(palette, decoder.palette, 1024), 0);
    std::free(palette);
    // TakePixels hands the buffer to the caller and clears the decoder's pointer. This lets the
    // buffer outlive the decoder and be released with free.
    pixels = decoder.TakePixels();
    EXPECT_EQ(decoder.pixels, nullptr);
  }
  ASSERT_NE(pixels, nullptr);
  // Counting(6) read as two colour pixels becomes 2,1,0,0 and 5,4,3,0.
  EXPECT_EQ(TBytes(pixels, pixels + 8), TBytes({2, 1, 0, 0, 5, 4, 3, 0}));
  std::free(pixels);

  TTiffDecoder decoder;
  ASSERT_TRUE(DecodeFile(decoder, colour));
  // A refused pass after an accepted one drops the earlier pixels. No stale buffer is left behind.
  EXPECT_FALSE(DecodeFile(decoder, TFile{.bits = {2}}.Bytes()));
  EXPECT_EQ(decoder.pixels, nullptr);
}

// The LZW form a path needs is made when its strips are read; a form that cannot be made refuses
// the file as out of memory instead of leaving its strips blank.
TEST(ReadPass, AnLzwFormThatCannotBeMadeRefusesTheFile) {
  // This is the kLzwFour stream as a 2 x 2 stored file. Each read path decodes it with its own LZW
  // form.
  const TBytes file = TFile{2, 2, {8}, 1, PackCodes({Clear, 10, 20, 30, 40, End}), 5}.Bytes();
  const struct {
    const char* name;
    TReadPath path;
    size_t failedSize;  // the form's largest allocation
  } cases[] = {
      {"byte form", TReadPath::Reference, sizeof(TLZWEntry) * lzw::TableSize},
      {"run form", TReadPath::RunStore, TLZWRunExpander::WindowSize + lzw::CopySlack},
      {"flat form", TReadPath::InPlace, (lzw::TableSize + 1) * 2 * sizeof(uint32_t)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TTiffDecoder decoder;
    // Each case forces one read path, so only that path's form is built.
    decoder.readPath = test.path;
    // The size is set just before the decode and reset to 0 straight after it. Only this decode is
    // subject to it.
    failing_allocations::failedSize = test.failedSize;
    EXPECT_FALSE(DecodeFile(decoder, file));
    failing_allocations::failedSize = 0;
    // The refusal must be out of memory. Strips left blank with the file still accepted would not
    // pass.
    EXPECT_EQ(decoder.refusal, TRefusal::OutOfMemory);
    EXPECT_EQ(decoder.pixels, nullptr);
    // The same decoder must decode the file once the size is reset, so a refused pass leaves it
    // ready for the next one.
    EXPECT_TRUE(DecodeFile(decoder, file));
  }
}

}  // namespace
