/*
 * Builds, in memory, the header and single directory of a little-endian TIFF file, with every
 * value too large for its 4-byte entry field gathered in a separate buffer. Entries go into the
 * header buffer as they are added; out-of-line values go into the values buffer. Each out-of-line
 * value records its future file offset, counted from valuesStart, which the constructor computes
 * from the announced entry count. Finish closes the directory, appends the values and hands back
 * the bytes.
 */
#include "writer/directory_builder.h"

#include <cassert>
#include <utility>

namespace {

// Low byte first, as the "II" byte order needs.
void PutShort(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLong(std::vector<uint8_t>& out, uint32_t value) {
  PutShort(out, static_cast<uint16_t>(value));
  PutShort(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

TiffDirectoryBuilder::TiffDirectoryBuilder(uint16_t entryCount)
    : valuesStart(kHeaderSize + 2 + kEntrySize * entryCount + 4) {
  // "II", 42, and the first directory right after the header.
  head = {kIntelByteOrder, kIntelByteOrder, static_cast<uint8_t>(kTiffMagic), 0};
  // Offset of the first directory, which starts right after the header.
  PutLong(head, kHeaderSize);
  PutShort(head, entryCount);
}

uint32_t TiffDirectoryBuilder::NextValueOffset() const {
  return valuesStart + static_cast<uint32_t>(values.size());
}

void TiffDirectoryBuilder::AddEntry(uint16_t tag, TFieldType type, uint32_t count, uint32_t value) {
  PutShort(head, tag);
  PutShort(head, type);
  PutLong(head, count);
  PutLong(head, value);
}

// An inline SHORT fills the 4-byte field as a 32-bit number, so its last two bytes are zero.
void TiffDirectoryBuilder::AddShort(uint16_t tag, uint16_t value) {
  AddEntry(tag, kShortField, 1, value);
}

void TiffDirectoryBuilder::AddLong(uint16_t tag, uint32_t value) {
  AddEntry(tag, kLongField, 1, value);
}

void TiffDirectoryBuilder::AddShorts(uint16_t tag, std::span<const uint16_t> values) {
  const auto count = static_cast<uint32_t>(values.size());
  if (count <= 2) {
    // Up to two fit in the entry, in order.
    const uint32_t first = count > 0 ? values[0] : 0;
    const uint32_t second = count > 1 ? values[1] : 0;
    // Little-endian, so the first value takes the lower two bytes: {8, 8} becomes 0x00080008.
    AddEntry(tag, kShortField, count, first | second << 16);
    return;
  }
  // The offset is taken before the bytes are appended, so it points at them.
  AddEntry(tag, kShortField, count, NextValueOffset());
  for (uint16_t value : values) PutShort(this->values, value);
}

void TiffDirectoryBuilder::AddRational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
  // Two LONGs take 8 bytes, too many for the entry, so a rational always goes out of line.
  AddEntry(tag, kRationalField, 1, NextValueOffset());
  PutLong(values, numerator);
  PutLong(values, denominator);
}

std::vector<uint8_t> TiffDirectoryBuilder::Finish() {
  PutLong(head, 0);  // no next directory
  // The out-of-line offsets were all computed from valuesStart, so they are right only if the head
  // ends exactly there.
  assert(head.size() == valuesStart && "entry count differs from the one announced");
  head.insert(head.end(), values.begin(), values.end());
  // Moves the buffer out, so Finish is meant to be called once.
  return std::move(head);
}
