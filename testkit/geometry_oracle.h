// The geometry a host must get, worked out apart from the reader: the preview step for a box and
// the padded rows of the host's image. The fuzz checks and the peer tests hold the reader to it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/tiff_format.h"

// The preview reduction: the largest power of two that keeps the image at least as large as the
// box one way, or 1 when it is smaller than the box both ways. Box sides below 1 count as 1.
inline int32_t ExpectedPreviewStep(int32_t width, int32_t height, int32_t boxWidth,
                                   int32_t boxHeight) {
  const int64_t boxW = std::max(boxWidth, 1), boxH = std::max(boxHeight, 1);
  int64_t step = 1;
  while (width / (2 * step) >= boxW || height / (2 * step) >= boxH) step *= 2;
  return static_cast<int32_t>(step);
}

// Bytes of a row of the host's image `width` pixels wide: 4 a pixel in full colour, 1 in a
// palette image, where a row of a 1-bit or 4-bit file is padded to the pixels of its whole bytes
// in the file (a multiple of 8 pixels, or of 2).
inline int32_t ExpectedRowBytes(int32_t width, bool fullColour, int fileBits) {
  if (fullColour) return 4 * width;
  if (fileBits == 1 || fileBits == 4)
    return static_cast<int32_t>(RowBytes(width, fileBits) * 8 / fileBits);
  return width;
}
