// The flat form of the LZW decoder: the whole output lies in one block of the caller's memory,
// so every entry is the place and length of a string already written there, and emitting a
// string is a short copy from earlier in the block. No windows, no table walks.
#include "lzw/lzw_flat_expander.h"

#include <cstring>
#include <new>

#include "lzw/bit_buffer.h"
#include "lzw/lzw_rules.h"

using namespace lzw;

namespace {

// Near the end of the destination: nothing past it is written, and the string is cut there.
inline void CopyCut(uint8_t* to, const uint8_t* from, ptrdiff_t length, ptrdiff_t room) {
  std::memcpy(to, from, static_cast<size_t>(length < room ? length : room));
}

}  // namespace

// One record past the last code: a full table writes its would-be entry there, unread.
TLZWFlatExpander::TLZWFlatExpander() : placed(new (std::nothrow) TPlacedString[TableSize + 1]) {}

TLZWFlatExpander::~TLZWFlatExpander() {
  delete[] placed;
}

// The stream rules of lzw/README.md, as the byte form reads them; the last string is cut where
// the destination ends.
int64_t TLZWFlatExpander::ExpandInto(uint8_t* destination, int64_t capacity,
                                     TGetBytesEvent getBytes) {
  if (!IsReady() || capacity > MaxCapacity) return -1;
  // Positions in the machine's natural width: 64-bit arithmetic on a 32-bit processor takes
  // register pairs, and the loop would spill.
  const auto room = static_cast<ptrdiff_t>(capacity);
  // A single byte has no place until it is first written; its record then keeps that place, so
  // single bytes and strings are copied alike. Length 0 marks "not written yet", and it stays
  // on ClearCode and EndCode, so one test sends all three to the rare path. Older places are
  // better sources: a copy from bytes still waiting to be stored stalls the processor.
  for (int i = 0; i < FirstCode; ++i) placed[i] = {0, 0};

  // Locals, not members, so the hot state stays in registers across the stores of output.
  TPlacedString* const table = placed;
  uint8_t* const out = destination;
  // While `at` is at or before `fastEnd`, the strings of the codes of the next refill fit in the
  // destination with room for the copies' slack.
  const ptrdiff_t fastEnd = room - ptrdiff_t{CodesPerRefill} * LongestString - CopySlack;
  const uint8_t* in = nullptr;
  size_t inLeft = 0;
  // Below the `bitCount` valid bits lie zeros or the bits that follow, so a refill may OR the same
  // bits in again.
  TBitBuffer bits = 0;
  int bitCount = 0;
  bool inputEnded = false;
  int width, next;
  StartTable(width, next);
  int widthLimit = WideningEntry(width) + 1;  // the entry count at which the width grows
  ptrdiff_t at = 0;
  uint32_t prevPlace = 0;
  uint32_t prevLength = 0;  // 0: no previous string (start of the stream, or after a clear)

  // Tops the bit buffer up byte by byte, near the end of a piece of input; false when the input
  // ends inside a code. The next piece is fetched only for a code that needs bits from it, so
  // the input read is the input the byte form reads.
  auto refillSlowly = [&]() {
    while (bitCount <= RefillBits && !inputEnded) {
      if (inLeft == 0) {
        if (bitCount >= width) break;
        if ((inLeft = getBytes(&in)) == 0) {
          inputEnded = true;
          break;
        }
      }
      bits |= TBitBuffer{*in++} << (RefillBits - bitCount);
      --inLeft;
      bitCount += 8;
    }
    return bitCount >= width;
  };

  // Emits the string of the next code; false when the pass ends. Near the end of the
  // destination the string is cut where the destination ends.
  auto expandCode = [&](bool nearEnd) __attribute__((always_inline)) {
    const int code = static_cast<int>(bits >> (BufferBits - width));
    bits <<= width;
    bitCount -= width;

    uint32_t length;
    if (code < next) {
      const TPlacedString string = table[code];
      length = string.length;
      if (length != 0) {
        if (!nearEnd) {
          CopyString(out + at, out + string.place, length);
        } else {
          CopyCut(out + at, out + string.place, length, room - at);
        }
      } else if (code < ClearCode) {
        // A single byte written for the first time.
        out[at] = static_cast<uint8_t>(code);
        length = 1;
        table[code] = {static_cast<uint32_t>(at), length};
      } else if (code == ClearCode) {
        StartTable(width, next);
        widthLimit = WideningEntry(width) + 1;
        prevLength = 0;
        return true;
      } else {
        return false;  // EndCode
      }
    } else if (code == next && prevLength != 0) {
      // The code defines itself: the previous string, just written, and its own first byte.
      length = prevLength + 1;
      const uint8_t* from = out + prevPlace;
      if (!nearEnd) {
        CopyString(out + at, from, prevLength);
        out[at + prevLength] = *from;
      } else {
        CopyCut(out + at, from, prevLength, room - at);
        if (static_cast<ptrdiff_t>(prevLength) < room - at) out[at + prevLength] = *from;
      }
    } else {
      return false;  // a code that names no string
    }

    // The new entry is the previous string and this one's first byte: it starts where the
    // previous string does.
    if (prevLength != 0) {
      table[next] = {prevPlace, prevLength + 1};
      // One test per entry: `widthLimit` is one past TableSize at 12 bits, where a full table
      // stays full (its would-be entries all go to the record past the last code).
      if (++next >= widthLimit) {
        if (next > TableSize) {
          next = TableSize;
        } else {
          ++width;
          widthLimit = WideningEntry(width) + 1;
        }
      }
    }
    prevPlace = static_cast<uint32_t>(at);
    prevLength = length;
    at += length;
    return true;
  };

  // Far from the end, one word load brings at least RefillBits bits, CodesPerRefill codes of 12
  // bits, and those are expanded without a test of the bits in between: a loop whose count
  // depends on the widths would be mispredicted at nearly every refill.
  static_assert(CodesPerRefill == 2 || CodesPerRefill == 4);
  const auto expandRefill = [&]() __attribute__((always_inline)) {
    if (!expandCode(false) || !expandCode(false)) return false;
    return CodesPerRefill == 2 || (expandCode(false) && expandCode(false));
  };
  while (at <= fastEnd) {
    if (inLeft >= sizeof(TBitBuffer)) {
      bits |= LoadBigEndian(in) >> bitCount;
      const int taken = (BufferBits - 1 - bitCount) >> 3;
      in += taken;
      inLeft -= static_cast<size_t>(taken);
      bitCount |= RefillBits;  // RefillBits to BufferBits - 1 bits are valid now
      if (!expandRefill()) return at;
    } else if (!refillSlowly() || !expandCode(false)) {
      return at;
    }
  }
  while (at < room && refillSlowly() && expandCode(true)) {
  }
  return at < room ? at : room;
}
