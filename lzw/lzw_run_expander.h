// TIFF LZW decoder, the run form: the code stream taken a piece at a time, the decoded bytes
// handed over in long runs from a window of recent output; for the reader's previews and tiles.
#pragma once

#include <cstdint>

#include "lzw/byte_events.h"
#include "lzw/string_table.h"

class TLZWRunExpander {
 public:
  TLZWRunExpander();
  ~TLZWRunExpander();
  TLZWRunExpander(const TLZWRunExpander&) = delete;
  TLZWRunExpander& operator=(const TLZWRunExpander&) = delete;

  // False when the tables or the window could not be allocated; Execute then fails at once.
  bool IsReady() const { return window != nullptr; }

  // Runs one pass: true unless the output refused a run or the tables are missing. Codes are
  // decoded ahead within the piece of input at hand, and a refusal is seen only when a run is
  // handed over: at the end of the pass, when the window fills, and before each new piece. So
  // the pass may decode further than the byte form does, but it reads no piece the byte form
  // would not.
  bool Execute(TPutBytesEvent putBytes, TGetBytesEvent getBytes);

  // Decoded output is kept in a window of 256 KiB: strings are copied from their last place in
  // it, and all but its last HistorySize bytes are handed over whenever it fills.
  static constexpr int32_t HistorySize = 64 * 1024;
  static constexpr int32_t WindowSize = 4 * HistorySize;

 private:
  int ExpandRuns(TPutBytesEvent putBytes, TGetBytesEvent getBytes);

  TLZWEntry* strings = nullptr;
  // Where in the window each entry's string was last written; below 0 once it has left it.
  int32_t* places = nullptr;
  uint8_t* window = nullptr;
};
