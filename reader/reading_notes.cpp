// The notes a tool shows for a readable file whose picture this reader gives otherwise than a
// general TIFF reader would (the choices the FM-TOWNS files rely on), and which reading a 16-bit
// file got.
#include <string>
#include <vector>

#include "reader/tiff_decoder.h"

std::vector<std::string> TTiffDecoder::ReadingNotes() const {
  std::vector<std::string> notes;
  if (refusal != TRefusal::None) return notes;
  const int depth = bitsPerSample[0];
  if (builtInColours) {
    notes.push_back(std::string("no colour map, so shown in the built-in ") +
                    (depth == 4 ? "16" : "256") + " colours, not as grey");
  }
  if (pixelLayout == TPixelLayout::FourBitLowFirst) {
    notes.push_back(
        "FillOrder 2 read as the FM-TOWNS writes it: the left pixel in the low nibble, no bits "
        "reversed");
  }
  if (pixelLayout == TPixelLayout::ColourWord) {
    notes.push_back("16-bit samples read as FM-TOWNS colour words, not as grey");
  } else if (depth == 16) {
    notes.push_back("16-bit samples read as grey, since MaxSampleValue is " +
                    std::to_string(static_cast<uint16_t>(maxSampleValue[0])) +
                    ", not the 32767 of FM-TOWNS colour words");
  }
  if (depth == 1 && photometric == kPhotometricBlackIsZero) {
    notes.push_back(
        "1-bit shown white for 0 and black for 1, though its Photometric says 0 is black");
  }
  return notes;
}
