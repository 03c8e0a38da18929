// The rules of a TIFF LZW code stream, written once for the three decoding forms (lzw/README.md
// explains them with a worked stream), and the string copy the two fast forms share.
#pragma once

#include <cstdint>
#include <cstring>

namespace lzw {

// Codes below ClearCode are the single bytes. ClearCode empties the table, EndCode ends the
// stream, and FirstCode is the code the first entry after a clear gets.
constexpr int ClearCode = 256;
constexpr int EndCode = 257;
constexpr int FirstCode = 258;

// Codes are 9 to 12 bits wide, so the table holds at most 4096 codes; NoCode, one past the last,
// is the prefix of a single byte.
constexpr int MinWidth = 9;
constexpr int MaxWidth = 12;
constexpr int TableSize = 1 << MaxWidth;
constexpr int NoCode = TableSize;

// Entry FirstCode holds at most two bytes and each later entry at most one more than the one
// before it, so the last entry of a full table holds the longest string: 3839 bytes.
constexpr int LongestString = TableSize - FirstCode + 1;

// The width rule (early change): the entry whose addition makes the codes one bit wider than
// `width`, one entry before `width` bits are used up: 510 at 9 bits, 1022 at 10, 2046 at 11.
// None at 12: TableSize is never added, and a full table stays full until a clear.
constexpr int WideningEntry(int width) {
  return width < MaxWidth ? (1 << width) - 2 : TableSize;
}

// The start of a stream and every clear: the next code is 9 bits wide and the next entry is
// FirstCode. Nothing is erased: an entry at or past the next code is never read before it is
// written again.
inline void StartTable(int& width, int& nextCode) {
  width = MinWidth;
  nextCode = FirstCode;
}

// The fast forms copy strings CopyStep bytes at a time, so a copy may write into the CopySlack
// bytes past a string's end (never the last of them); the strings after it write them again.
constexpr int CopyStep = 16;
constexpr int CopySlack = CopyStep;

// All loads of a step before its stores: the source ends at or before the destination, so the
// bytes that matter are final when they are loaded. Most strings are short, and a fixed step
// avoids a mispredicted loop end for each. `length` is at least 1.
inline void CopyOneStep(uint8_t* to, const uint8_t* from) {
  uint64_t low, high;
  std::memcpy(&low, from, 8);
  std::memcpy(&high, from + 8, 8);
  std::memcpy(to, &low, 8);
  std::memcpy(to + 8, &high, 8);
}
inline void CopyString(uint8_t* to, const uint8_t* from, uint32_t length) {
  CopyOneStep(to, from);
  for (uint32_t i = CopyStep; i < length; i += CopyStep) CopyOneStep(to + i, from + i);
}

}  // namespace lzw
