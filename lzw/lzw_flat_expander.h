// TIFF LZW decoder, the flat form: the whole stream decoded into one block of the caller's
// memory, each string copied from its earlier place there; for full-size strips read in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzw/byte_events.h"
#include "lzw/lzw_rules.h"

class TLZWFlatExpander {
 public:
  TLZWFlatExpander();
  ~TLZWFlatExpander();
  TLZWFlatExpander(const TLZWFlatExpander&) = delete;
  TLZWFlatExpander& operator=(const TLZWFlatExpander&) = delete;

  // False when the table could not be allocated; ExpandInto then fails at once.
  bool IsReady() const { return placed != nullptr; }

  // Decodes into `destination` until the stream ends or `capacity` bytes are written, and
  // returns the bytes written (-1 when the table is missing or the capacity is above
  // MaxCapacity). They are exactly the bytes the byte form hands to an output that refuses the
  // byte after `capacity`. The Slack bytes after the bytes written may be overwritten too
  // (strings are copied in fixed steps), but nothing at or past `capacity`.
  int64_t ExpandInto(uint8_t* destination, int64_t capacity, TGetBytesEvent getBytes);
  // Places are 32-bit, and positions in the machine's natural width.
  static constexpr int64_t MaxCapacity = PTRDIFF_MAX < 0xFFFFFFFF ? PTRDIFF_MAX : 0xFFFFFFFF;
  static constexpr int64_t Slack = lzw::CopySlack;

 private:
  // Where an entry's string lies in the destination, and its length.
  struct TPlacedString {
    uint32_t place;
    uint32_t length;
  };
  TPlacedString* placed = nullptr;
};
