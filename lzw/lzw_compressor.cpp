// The byte form of the LZW decoder: the string table and the expand routine.
#include "lzw/lzw_compressor.h"

using namespace lzw;

TLZWCompressor::TLZWCompressor() : strings(NewStringTable()) {}

TLZWCompressor::~TLZWCompressor() {
  delete[] strings;
}

bool TLZWCompressor::Execute(TPutByteEvent putByte, TGetByteEvent getByte) {
  if (!IsReady()) return false;
  onPutByte = putByte;
  onGetByte = getByte;
  ResetBits();
  return Expand() != -1;
}

void TLZWCompressor::InitTable() {
  StartTable(expandWidth, nextCode);
}

// Returns 0 at the end of the stream (EndCode, the end of the input, or a code that names no
// string, which only a damaged stream holds) and -1 when the output refuses a byte.
int TLZWCompressor::Expand() {
  InitTable();
  // No previous string yet: the start is taken like the moment after a clear (lzw/README.md).
  int prev = NoCode;
  for (;;) {
    const int code = ReadCode(expandWidth);
    if (code < 0 || code == EndCode) return 0;
    if (code == ClearCode) {
      InitTable();
      prev = NoCode;
      continue;
    }
    int length;
    // Right after a clear nextCode is FirstCode, so only the single bytes pass the first test.
    if (code < nextCode) {
      length = SpellString(code);
    } else if (code == nextCode && prev != NoCode) {
      // The code defines itself: the previous string followed by its own first byte.
      length = SpellString(prev);
      spelled[length++] = strings[prev].firstByte;
    } else {
      return 0;
    }
    if (PutString(length) < 0) return -1;
    if (prev != NoCode) AddEntry(prev, spelled[0]);
    prev = code;
  }
}

// A full table stays as it is until the next clear: its codes still decode (some encoders fill
// the table and go on without a clear).
void TLZWCompressor::AddEntry(int prefix, int lastByte) {
  if (nextCode >= TableSize) return;
  const TLZWEntry& head = strings[prefix];
  strings[nextCode] = {uint16_t(prefix), uint16_t(head.length + 1), uint8_t(lastByte),
                       head.firstByte};
  if (nextCode == WideningEntry(expandWidth)) ++expandWidth;
  ++nextCode;
}

// Writes the string of a code into `spelled`, last byte first, and returns its length. The walk
// takes exactly `length` records, so it never follows the NoCode link of the first byte.
int TLZWCompressor::SpellString(int code) {
  const int length = strings[code].length;
  for (int i = length - 1; i >= 0; --i) {
    spelled[i] = strings[code].suffix;
    code = strings[code].prefix;
  }
  return length;
}

int TLZWCompressor::PutString(int length) {
  for (int i = 0; i < length; ++i) {
    if (onPutByte(spelled[i]) == -1) return -1;
  }
  return 0;
}
