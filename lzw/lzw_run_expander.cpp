// The run form of the LZW decoder: input taken a piece at a time into a wide bit buffer, output
// decoded into a window and handed over in long runs. A string is copied from where its entry
// was last written when that place is still in the window, else spelled from the table.
#include "lzw/lzw_run_expander.h"

#include <cstring>
#include <new>

#include "lzw/bit_buffer.h"
#include "lzw/lzw_rules.h"

using namespace lzw;

TLZWRunExpander::TLZWRunExpander()
    : strings(NewStringTable()),
      places(new (std::nothrow) int32_t[TableSize]),
      // Zeroed once, so the reads of a copy's slack never see undefined bytes.
      window(new (std::nothrow) uint8_t[WindowSize + CopySlack]()) {
  if (strings == nullptr || places == nullptr || window == nullptr) {
    delete[] strings;
    delete[] places;
    delete[] window;
    strings = nullptr;
    places = nullptr;
    window = nullptr;
  }
}

TLZWRunExpander::~TLZWRunExpander() {
  delete[] strings;
  delete[] places;
  delete[] window;
}

bool TLZWRunExpander::Execute(TPutBytesEvent putBytes, TGetBytesEvent getBytes) {
  if (!IsReady()) return false;
  return ExpandRuns(putBytes, getBytes) != -1;
}

// The stream rules of lzw/README.md, as the byte form reads them. Returns -1 when the output
// refuses a run, else 0.
int TLZWRunExpander::ExpandRuns(TPutBytesEvent putBytes, TGetBytesEvent getBytes) {
  // Locals, not members: stores of output bytes could alias members and force reloads.
  TLZWEntry* const table = strings;
  int32_t* const lastPlaces = places;
  uint8_t* const out = window;
  const uint8_t* in = nullptr;
  size_t inLeft = 0;
  // The last `bitCount` bits are the next ones of the stream; the machine's natural width, as
  // 64-bit shifts on a 32-bit processor take register pairs.
  TBitBuffer bits = 0;
  int bitCount = 0;
  int32_t used = 0;    // bytes in the window
  int32_t handed = 0;  // bytes of the window already handed over
  int width, next;
  StartTable(width, next);
  int prev = NoCode;
  int32_t prevPlace = 0;

  for (;;) {
    if (bitCount < width) {
      // Whole bytes while a word's worth remains, MSB first: one load fills the buffer to
      // RefillBits bits or more.
      if (inLeft >= sizeof(TBitBuffer)) {
        const TBitBuffer word = LoadBigEndian(in);
        const int take = (BufferBits - 1 - bitCount) >> 3;
        bits = bits << (8 * take) | word >> (BufferBits - 8 * take);
        in += take;
        inLeft -= static_cast<size_t>(take);
        bitCount += 8 * take;
      }
      // Near the end of a piece, byte by byte up to RefillBits bits. The next piece is fetched
      // only for a code that needs bits from it, and only once the output so far is handed
      // over: an output that is complete with it ends the pass here, so the input read is the
      // input the byte form reads.
      while (bitCount <= RefillBits - 8) {
        if (inLeft == 0) {
          if (bitCount >= width) break;
          if (used > handed) {
            if (putBytes(out + handed, static_cast<size_t>(used - handed)) == -1) return -1;
            handed = used;
          }
          if ((inLeft = getBytes(&in)) == 0) break;
        }
        bits = bits << 8 | *in++;
        --inLeft;
        bitCount += 8;
      }
      if (bitCount < width) break;  // the input ends inside a code
    }
    bitCount -= width;
    const int code = static_cast<int>(bits >> bitCount) & ((1 << width) - 1);
    if (code == EndCode) break;
    if (code == ClearCode) {
      StartTable(width, next);
      prev = NoCode;
      continue;
    }
    const bool selfDefined = code == next && prev != NoCode;
    if (code >= next && !selfDefined) break;
    const int length = selfDefined ? table[prev].length + 1 : table[code].length;

    if (used + length > WindowSize) {
      if (used > handed && putBytes(out + handed, static_cast<size_t>(used - handed)) == -1) {
        return -1;
      }
      const int32_t shift = used - HistorySize;
      std::memmove(out, out + shift, HistorySize);
      // Places count from the window's start; a place that falls out of the window stays below
      // 0 without running down further.
      for (int i = FirstCode; i < next; ++i)
        lastPlaces[i] = lastPlaces[i] >= 0 ? lastPlaces[i] - shift : -1;
      prevPlace -= shift;  // the previous string lies in the history kept
      used = handed = HistorySize;
    }
    uint8_t* const to = out + used;
    const int32_t place = used;
    if (selfDefined) {
      // The previous string, just written, followed by its own first byte.
      CopyString(to, out + prevPlace, length - 1);
      to[length - 1] = to[0];
    } else if (code < ClearCode) {
      to[0] = static_cast<uint8_t>(code);
    } else if (lastPlaces[code] >= 0) {
      CopyString(to, out + lastPlaces[code], length);
    } else {
      int walk = code;
      for (int i = length - 1; i >= 0; --i) {
        to[i] = table[walk].suffix;
        walk = table[walk].prefix;
      }
    }
    used += length;

    // The new entry is the previous string and this one's first byte: in the output it starts
    // where the previous string does.
    if (prev != NoCode && next < TableSize) {
      const TLZWEntry& head = table[prev];
      table[next] = {uint16_t(prev), uint16_t(head.length + 1), to[0], head.firstByte};
      lastPlaces[next] = prevPlace;
      if (next == WideningEntry(width)) ++width;
      ++next;
    }
    prev = code;
    prevPlace = place;
  }
  if (used > handed && putBytes(out + handed, static_cast<size_t>(used - handed)) == -1) {
    return -1;
  }
  return 0;
}
