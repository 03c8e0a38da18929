// Test helper: TIFF LZW code streams, packed by the one code packer at the widths the decoder
// reads: a plain encoder, and random code sequences as a damaged or hostile encoder might send
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "testkit/lzw_code_packer.h"

namespace lzw_streams {

using lzw_codes::Bytes;
using lzw_codes::Clear;
using lzw_codes::End;

// A plain TIFF LZW encoder. Each code goes out at the width the decoder will read it with; when
// its table is full it either clears (as most encoders do) or goes on without new entries.
inline Bytes Encode(const Bytes& data, bool clearWhenFull) {
  lzw_codes::TCodePacker packer;
  auto put = [&packer](int code) { packer.Put(code); };
  std::vector<std::array<uint16_t, 256>> child(4096);  // 0: no such string yet
  int next = 258;
  put(Clear);
  if (!data.empty()) {
    int current = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
      const int byte = data[i];
      if (child[current][byte] != 0) {
        current = child[current][byte];
        continue;
      }
      put(current);
      if (next < 4096) child[current][byte] = uint16_t(next++);
      if (next == 4096 && clearWhenFull) {
        put(Clear);
        for (auto& row : child) row.fill(0);
        next = 258;
      }
      current = byte;
    }
    put(current);
  }
  put(End);
  return packer.out.bytes;
}

// Codes as a damaged or hostile encoder might send them: mostly codes that name a string
// (single bytes, table entries, the next free code), and now and then a clear, an end code in
// the middle, or any 12-bit value. Each goes out at the width the decoder reads it with.
inline Bytes RandomCodes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  lzw_codes::TCodePacker packer;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t roll = random() % 1000;
    int code;
    if (roll < 3) {
      code = Clear;
    } else if (roll < 4) {
      code = static_cast<int>(random() % 4096);
    } else if (roll < 6 && packer.hasPrev) {
      code = packer.next < 4096 ? packer.next : 4095;
    } else {
      code = static_cast<int>(random() % (packer.hasPrev ? packer.next : 256));
      if (code == Clear || code == End) code = 'x';
    }
    packer.Put(code);
  }
  return packer.out.bytes;
}

}  // namespace lzw_streams
