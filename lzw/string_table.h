// The linked string table of the byte and run forms: one record per code, each string the string
// of its prefix code and one byte more.
#pragma once

#include <cstdint>
#include <new>

#include "lzw/lzw_rules.h"

// One string of the table. Each record knows its length and first byte, so a string is spelled
// back to front by a walk of exactly `length` records, and the string a code defines by its own
// use (code equal to the next free code) needs no walk at all.
struct TLZWEntry {
  uint16_t prefix;    // code of the string without its last byte, or NoCode
  uint16_t length;    // bytes in the string, 1..LongestString
  uint8_t suffix;     // last byte of the string
  uint8_t firstByte;  // first byte of the string
};

// A table of TableSize records with the single bytes filled in, or null when out of memory. The
// single-byte records never change: entries are only ever written from FirstCode up.
inline TLZWEntry* NewStringTable() {
  TLZWEntry* const table = new (std::nothrow) TLZWEntry[lzw::TableSize];
  if (table == nullptr) return nullptr;
  for (int i = 0; i < lzw::ClearCode; ++i) {
    table[i] = {uint16_t(lzw::NoCode), 1, uint8_t(i), uint8_t(i)};
  }
  return table;
}
