// What the host and the plug-in hand each other: the image record, the callbacks and the calling
// convention they are called with, and the codes of the transforms the host applies on export. On
// the 32-bit Windows target every entry point and callback is __stdcall: arguments pushed right to
// left, removed by the called function.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define PLUGIN_CALL __stdcall
#else
#define PLUGIN_CALL
#endif

enum ImageKind : int32_t {
  kPaletteImage = 1,     // one byte per pixel, 256-entry palette of blue, green, red, 0
  kFullColourImage = 5,  // four bytes per pixel: the little-endian word 0x00RRGGBB
};

// Bytes of one pixel in the rows of an image of this kind.
constexpr int32_t HostPixelBytes(int32_t kind) {
  return kind == kFullColourImage ? 4 : 1;
}

// Bytes of one pixel of an image of this kind in the TIFF file the plug-in writes of it: the
// palette index, or red, green and blue.
constexpr int32_t WrittenPixelBytes(int32_t kind) {
  return kind == kPaletteImage ? 1 : 3;
}

// The colour transforms the host applies to a picture before export, named by the code that
// EXPORT_BeforeTransform gives it.
enum TransformCode : int32_t {
  kKeepFullColour = 1,          // full colour as it is
  kPaletteWhereExact = 5,       // a palette image when at most 256 colours, else full colour
  kOptimisedPalette = 9,        // 256 colours chosen for the picture
  kWindowsPaletteColours = 10,  // nearest colours of the fixed Windows palette
};

// The transform of each of the export panel's four conversion methods, 0 to 3.
constexpr int kConversionMethodCount = 4;
constexpr TransformCode kTransformOfMethod[kConversionMethodCount] = {
    kKeepFullColour, kPaletteWhereExact, kOptimisedPalette, kWindowsPaletteColours};

// Seven 32-bit fields (28 bytes on the 32-bit target), a layout fixed by the host interface.
struct HostImage {
  int32_t kind;
  uint8_t* pixels;
  int32_t rowBytes;
  int32_t width;
  int32_t height;
  uint32_t* palette;  // 256 entries, each 0x00RRGGBB
  int32_t paletteCount;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostImage) == 28, "HostImage layout is fixed by the host interface");
#endif

// The host's callbacks. Texts are zero-terminated Shift-JIS, valid only during the call.
using ExtensionSink = void(PLUGIN_CALL*)(const char* extension);
using InfoSink = void(PLUGIN_CALL*)(const char* text);
using VerboseSink = void(PLUGIN_CALL*)(int32_t version, const char* name, const char* copyright,
                                       const char* description);
// Called before each pixel row with the 1-based number of that row; a result other than 0 stops
// the writing, which still counts as success.
using ProgressSink = int32_t(PLUGIN_CALL*)(int32_t row);
