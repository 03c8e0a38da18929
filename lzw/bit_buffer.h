// The bit buffer of the two fast forms: a word of the machine's natural width (32 bits in the
// Windows DLL, 64 in the Linux build), so that no code takes a register pair to read.
#pragma once

#include <cstdint>
#include <cstring>

#include "lzw/lzw_rules.h"

namespace lzw {

// The next bits of the stream, first bit in the top bit.
using TBitBuffer = uintptr_t;
constexpr int BufferBits = 8 * sizeof(TBitBuffer);

// Whole bytes a refill adds (one word load, minus the byte a partly used buffer may not take),
// and the codes they hold: 56 bits and 4 codes of 12 bits in 64 bits, 24 bits and 2 codes in 32.
constexpr int RefillBits = BufferBits - 8;
constexpr int CodesPerRefill = RefillBits / MaxWidth;

// The buffer's width of stream bytes, first byte on top.
inline TBitBuffer LoadBigEndian(const uint8_t* bytes) {
  TBitBuffer word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (sizeof word == 8) {
    return static_cast<TBitBuffer>(__builtin_bswap64(word));
  } else {
    return static_cast<TBitBuffer>(__builtin_bswap32(static_cast<uint32_t>(word)));
  }
}

}  // namespace lzw
