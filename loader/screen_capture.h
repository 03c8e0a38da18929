// A copy of a window's client area as the user sees it, for the screenshots of the tool's dialog
// and of the panel test (Windows only).
#pragma once

#include <cstdint>
#include <vector>

// The client area of `window` (an HWND), top row first, three bytes a pixel (red, green, blue).
// A copy of what is on the screen, because asking a window to print itself leaves out the
// controls' own painting on some systems (Wine saves a plain grey rectangle). False when the
// area is empty or cannot be copied.
bool CaptureClientArea(void* window, int& width, int& height, std::vector<uint8_t>& rgb);
