// Test helper: packs TIFF LZW codes into bytes, most significant bit first, each at the width the
// decoder reads it with. The width rule is spelled here on its own, apart from lzw/, so that the
// tests and the hostile files do not take the product's rule on trust.
#pragma once

#include <cstdint>
#include <vector>

namespace lzw_codes {

using Bytes = std::vector<uint8_t>;
constexpr int Clear = 256;
constexpr int End = 257;

// Codes of any width, most significant bit first, with no padding between them; the last byte
// is padded with zeros.
struct TBitWriter {
  Bytes bytes;
  int bitCount = 0;
  void Write(int code, int width) {
    for (int bit = width - 1; bit >= 0; --bit, ++bitCount) {
      if (bitCount % 8 == 0) bytes.push_back(0);
      if ((code >> bit) & 1) bytes.back() |= uint8_t(0x80 >> (bitCount % 8));
    }
  }
};

// Codes at the decoder's widths. Codes are 9 bits wide at the start and after every clear; every
// code but the first after a clear (and but an end code) adds the next entry while the table has
// room for it, and the entries 510, 1022 and 2046 each make the codes after them one bit wider.
// Codes a decoder would stop at are packed all the same.
struct TCodePacker {
  TBitWriter out;
  int width = 9;
  int next = 258;        // the entry the next code adds
  bool hasPrev = false;  // a code since the last clear, so the next one adds an entry

  void Put(int code) {
    out.Write(code, width);
    if (code == Clear) {
      width = 9, next = 258, hasPrev = false;
      return;
    }
    if (code == End) return;
    if (hasPrev && next <= 4095) {
      if (next == 510 || next == 1022 || next == 2046) ++width;
      ++next;
    }
    hasPrev = true;
  }
};

inline Bytes PackCodes(const std::vector<int>& codes) {
  TCodePacker packer;
  for (int code : codes) packer.Put(code);
  return packer.out.bytes;
}

}  // namespace lzw_codes
