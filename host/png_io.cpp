/*
 * Reads a picture file into an RgbImage, picking the decoder from its first eight bytes: a PNG
 * signature goes to PngReader, anything else to stb's BMP decoder, which reads through file
 * callbacks. Both paths check the size with SizeAllowed before any pixel is read. Both also turn a
 * std::bad_alloc while storing pixels into an emptied image and a message giving the memory an
 * export would need. The file is opened once and closed by the File deleter on every return.
 */
#include "host/png_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "base/tiff_format.h"

namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// stb's callbacks over an open file, so that a BMP is not read into memory first.
int ReadSome(void* user, char* data, int size) {
  // Returns the bytes actually read, fewer than asked at the end of the file or on an error.
  return static_cast<int>(
      std::fread(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(user)));
}
void SkipSome(void* user, int count) {
  std::fseek(static_cast<std::FILE*>(user), count, SEEK_CUR);
}
int AtEnd(void* user) {
  return std::feof(static_cast<std::FILE*>(user));
}
constexpr stbi_io_callbacks kFileCallbacks = {ReadSome, SkipSome, AtEnd};

// stb's short failure names, in plain words; others are shown as they are.
std::string DecodeFailure(const char* name) {
  struct Plain {
    const char* name;
    const char* words;
  };
  // Matched by exact text against stbi_failure_reason.
  static constexpr Plain kPlain[] = {
      {"outofmem", "not enough memory for the picture"},
      {"bad BMP", "the file is damaged"},
      {"bad header", "the file is damaged"},
  };
  for (const Plain& plain : kPlain) {
    if (std::strcmp(name, plain.name) == 0) return plain.words;
  }
  return std::string("cannot decode the picture: ") + name;
}

// The limits a picture must keep to, checked from its size alone.
bool SizeAllowed(uint32_t width, uint32_t height, std::string& error) {
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
    error = "picture of " + SizeText(width, height) + ": a side must be 1 to " +
            std::to_string(kLargestSide);
    return false;
  }
  // Counted in 64 bits: 20000 x 20000 needs 2,800,000,000 bytes (2670 MiB), more than the 2560 MiB
  // a 32-bit build allows, while 18000 x 18000 needs 2,268,000,000 and fits.
  const uint64_t needed = kExportBytesPerPixel * width * height;
  if (needed > kAddressableBytes) {
    error = "picture of " + SizeText(width, height) + ": an export needs " +
            std::to_string(needed >> 20) + " MiB for it, more than the " +
            std::to_string(kAddressableBytes >> 20) + " MiB this 32-bit program can count on";
    return false;
  }
  return true;
}

std::string NoMemory(uint32_t width, uint32_t height) {
  return "not enough memory for a picture of " + SizeText(width, height) + " (an export needs " +
         std::to_string((kExportBytesPerPixel * width * height) >> 20) + " MiB for it)";
}

// The file position is just past the eight signature bytes, which is where PngReader expects its
// first chunk.
bool ReadPng(std::FILE* file, RgbImage& image, ReadProgress progress, std::string& error) {
  PngReader reader(file);
  if (!reader.ReadHeader(error)) return false;
  const auto width = static_cast<uint32_t>(reader.Width());
  const auto height = static_cast<uint32_t>(reader.Height());
  if (!SizeAllowed(width, height, error)) return false;
  try {
    return reader.ReadPixels(image, progress, error);
  } catch (const std::bad_alloc&) {
    image = {};
    error = NoMemory(width, height);
    return false;
  }
}

// stb counts a picture's bytes in an int.
constexpr uint64_t kLargestBmpPixels = INT_MAX / 4;

bool ReadBmp(std::FILE* file, RgbImage& image, std::string& error) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // Only the header is read here; PNG was already ruled out, so a zero result means the file is
  // neither format.
  if (stbi_info_from_callbacks(&kFileCallbacks, file, &width, &height, &channels) == 0) {
    error = "not a PNG or BMP picture";
    return false;
  }
  if (!SizeAllowed(static_cast<uint32_t>(width), static_cast<uint32_t>(height), error))
    return false;
  if (uint64_t(width) * uint64_t(height) > kLargestBmpPixels) {
    error = "BMP picture of " + SizeText(width, height) + ": a BMP is read up to " +
            std::to_string(kLargestBmpPixels / 1000000) + " million pixels; save it as PNG";
    return false;
  }
  // stbi_info consumed the header, and the load must start again from the first byte.
  std::rewind(file);
  // A BMP with alpha is read as it is, to see whether any pixel is not opaque.
  const bool alpha = channels == 4;
  // stb converts any channel count to the one asked for here.
  const int loaded = alpha ? 4 : 3;
  stbi_uc* pixels =
      stbi_load_from_callbacks(&kFileCallbacks, file, &width, &height, &channels, loaded);
  if (pixels == nullptr) {
    error = DecodeFailure(stbi_failure_reason());
    return false;
  }
  // width x height is at most kLargestBmpPixels, so the 3- and 4-byte buffers fit.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  try {
    image.width = width;
    image.height = height;
    image.transparent = false;
    if (!alpha) {
      image.pixels.assign(pixels, pixels + 3 * count);
    } else {
      image.pixels.resize(3 * count);
      const stbi_uc* in = pixels;
      uint8_t* out = image.pixels.data();
      // Each pixel's fourth byte is dropped; a single value other than 255 marks the image
      // transparent.
      for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        std::memcpy(out, in, 3);
        image.transparent |= in[3] != 255;
      }
    }
  } catch (const std::bad_alloc&) {
    // stb's buffer is freed on the failing path as well as the successful one.
    stbi_image_free(pixels);
    image = {};
    error = NoMemory(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return false;
  }
  stbi_image_free(pixels);
  return true;
}

}  // namespace

std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

bool ReadPicture(const std::string& path, RgbImage& image, ReadProgress progress,
                 std::string& error) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  uint8_t signature[8] = {};
  // A file shorter than eight bytes gives a small count and fails the PNG test; ferror separates a
  // read error from that case.
  const size_t got = std::fread(signature, 1, sizeof signature, file.get());
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  if (IsPngSignature(signature, got)) return ReadPng(file.get(), image, progress, error);
  std::rewind(file.get());
  return ReadBmp(file.get(), image, error);
}
