// TIFF LZW decoder, the byte form: a byte pulled from one closure and pushed into another at a
// time; the plain reading of the rules in lzw/README.md, which the two fast forms are held to.
#pragma once

#include <cstdint>

#include "lzw/byte_events.h"
#include "lzw/lzw_rules.h"
#include "lzw/string_table.h"

class TLZWCompressor {
 public:
  TLZWCompressor();
  virtual ~TLZWCompressor();
  TLZWCompressor(const TLZWCompressor&) = delete;
  TLZWCompressor& operator=(const TLZWCompressor&) = delete;

  // False when the string table could not be allocated; Execute then fails at once.
  bool IsReady() const { return strings != nullptr; }

  // Runs one pass: true unless the output refused a byte or the table is missing.
  bool Execute(TPutByteEvent putByte, TGetByteEvent getByte);

  // The bit layer, exposed for its own tests: the next code of `width` bits (1..MaxWidth), most
  // significant bit first, or -1 when the input ends before the code is complete.
  int ReadCode(int width);
  void ResetBits() { inByte = 0, inBitsLeft = 0; }
  void SetInput(TGetByteEvent getByte) { onGetByte = getByte; }

 private:
  void InitTable();
  int Expand();
  void AddEntry(int prefix, int lastByte);
  int SpellString(int code);
  int PutString(int length);

  TPutByteEvent onPutByte;
  TGetByteEvent onGetByte;
  int32_t inBitsLeft = 0;
  int32_t inByte = 0;
  int32_t expandWidth = lzw::MinWidth;
  TLZWEntry* strings = nullptr;
  int32_t nextCode = 0;
  // The string being emitted, spelled back to front before it goes out in order.
  uint8_t spelled[lzw::LongestString];
};
