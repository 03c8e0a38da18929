/*
 * Copies a window's client area off the screen with BitBlt into a top-down 32-bit DIB section,
 * then repacks each blue-green-red-unused pixel as three red-green-blue bytes.
 */
#include <windows.h>

#include "loader/screen_capture.h"

bool CaptureClientArea(void* window, int& width, int& height, std::vector<uint8_t>& rgb) {
  const HWND handle = static_cast<HWND>(window);
  RECT client;
  GetClientRect(handle, &client);
  width = client.right - client.left;
  height = client.bottom - client.top;
  if (width < 1 || height < 1) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDC(handle);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool captured = false;
  // If either object failed, nothing is copied, yet whatever was created is still released below.
  if (bitmap != nullptr && memory != nullptr) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    captured = BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    // GdiFlush makes the batched BitBlt finish before the bits are read through the section's
    // pointer.
    GdiFlush();
    if (captured) {
      const auto* bgra = static_cast<const uint8_t*>(bits);
      const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
      rgb.resize(3 * count);
      for (size_t i = 0; i < count; ++i) {
        rgb[3 * i] = bgra[4 * i + 2];
        rgb[3 * i + 1] = bgra[4 * i + 1];
        rgb[3 * i + 2] = bgra[4 * i];
      }
    }
    // The original bitmap goes back first, since a bitmap still selected into a context cannot be
    // deleted.
    SelectObject(memory, previous);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(handle, windowDc);
  return captured;
}
