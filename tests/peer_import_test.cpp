// Every file of the peer corpus imported through the loaded plug-in, at full size and as
// previews: pixels and palettes must equal libtiff's decode (for the files libtiff wrote) or the
// pixels worked out from the picture (for the files laid out as the FM-TOWNS writes them), and
// the files of refused kinds must be refused for their reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/geometry_oracle.h"
#include "testkit/corpus_format.h"
#include "tests/plugin_loader.h"
#include "testkit/wine_path.h"

namespace {

std::string CorpusFolder() {
  const char* folder = std::getenv("VARNELTIFF_CORPUS");
  return WinePath(folder != nullptr ? folder : VARNELTIFF_DEFAULT_CORPUS);
}

// The files with an expected image (".expect"), or with the reason they are refused (".reason").
std::vector<std::string> CorpusFiles(const char* extension = ".expect") {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusFolder(), error)) {
    if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string gReason;
void PLUGIN_CALL RecordReason(const char* text) {
  gReason += text;
}

void ExpectImage(const HostImage& image, const ExpectedImage& expected, int step,
                 const std::string& label) {
  const int bytesPerPixel = HostPixelBytes(expected.kind);
  const int width = (expected.width + step - 1) / step;
  const int height = (expected.height + step - 1) / step;
  ASSERT_EQ(image.kind, expected.kind) << label;
  ASSERT_EQ(image.width, width) << label;
  ASSERT_EQ(image.height, height) << label;
  const int fileBits = expected.paletteCount == 2 ? 1 : expected.paletteCount == 16 ? 4 : 8;
  ASSERT_EQ(image.rowBytes, ExpectedRowBytes(width, expected.kind == kFullColourImage, fileBits))
      << label;
  ASSERT_EQ(image.paletteCount, expected.paletteCount) << label;
  for (int i = 0; i < 256; ++i) {
    const uint32_t want = i < expected.paletteCount ? expected.palette[i] : 0;
    ASSERT_EQ(image.palette[i], want) << label << " palette entry " << i;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* got = image.pixels + size_t(y) * image.rowBytes + size_t(x) * bytesPerPixel;
      const uint8_t* want = expected.pixels.data() + size_t(y) * step * expected.rowBytes +
                            size_t(x) * step * bytesPerPixel;
      ASSERT_EQ(std::memcmp(got, want, bytesPerPixel), 0)
          << label << " pixel " << x << "," << y << " step " << step;
    }
  }
}

// 15 sources in one strip, several strips and tiles, stored and LZW, with differencing and in
// FillOrder 2; 7 kinds of FM-TOWNS file, stored and LZW; 13 files of kinds that are refused.
TEST(PeerImport, CorpusIsThere) {
  EXPECT_GE(CorpusFiles().size(), 200u) << CorpusFolder();
  const auto towns = CorpusFiles();
  EXPECT_EQ(std::count_if(towns.begin(), towns.end(),
                          [](const std::string& name) { return name.rfind("towns-", 0) == 0; }),
            14)
      << CorpusFolder();
  EXPECT_GE(CorpusFiles(".reason").size(), 13u) << CorpusFolder();
}

TEST(PeerImport, RefusedFilesGiveTheirReasons) {
  ASSERT_NE(Plugin().VARNELTIFF_RefusalReason, nullptr);
  for (const std::string& name : CorpusFiles(".reason")) {
    std::ifstream file(CorpusFolder() + "/" + name + ".reason");
    const std::string expected{std::istreambuf_iterator<char>(file), {}};
    const std::string tiff = CorpusFolder() + "/" + name + ".tif";
    EXPECT_EQ(Plugin().IMPORT_ValidFileCheck(tiff.c_str()), 0) << name;
    HostImage* image = nullptr;
    Plugin().IMPORT_CreateImage(tiff.c_str(), &image);
    EXPECT_EQ(image, nullptr) << name;
    gReason.clear();
    Plugin().VARNELTIFF_RefusalReason(tiff.c_str(), RecordReason);
    EXPECT_EQ(gReason, expected) << name;
  }
  // A readable file has no reason.
  gReason.clear();
  Plugin().VARNELTIFF_RefusalReason((CorpusFolder() + "/" + CorpusFiles().front() + ".tif").c_str(),
                                    RecordReason);
  EXPECT_EQ(gReason, "");
}

TEST(PeerImport, FullImagesEqualLibtiff) {
  for (const std::string& name : CorpusFiles()) {
    ExpectedImage expected;
    ASSERT_TRUE(ReadExpectedImage(CorpusFolder() + "/" + name + ".expect", expected)) << name;
    const std::string tiff = CorpusFolder() + "/" + name + ".tif";
    EXPECT_EQ(Plugin().IMPORT_ValidFileCheck(tiff.c_str()), 1) << name;
    HostImage* image = nullptr;
    Plugin().IMPORT_CreateImage(tiff.c_str(), &image);
    ASSERT_NE(image, nullptr) << name;
    ExpectImage(*image, expected, 1, name);
    Plugin().IMPORT_FreeImage(image);
  }
}

TEST(PeerImport, PreviewsKeepEveryStepthPixel) {
  struct Box {
    int width, height;
  };
  for (const std::string& name : CorpusFiles()) {
    ExpectedImage expected;
    ASSERT_TRUE(ReadExpectedImage(CorpusFolder() + "/" + name + ".expect", expected)) << name;
    const std::string tiff = CorpusFolder() + "/" + name + ".tif";
    const Box boxes[] = {{1, 1},      {7, 5}, {16, 16}, {64, 64}, {expected.width, expected.height},
                         {4000, 4000}};
    for (const Box& box : boxes) {
      HostImage* image = nullptr;
      Plugin().IMPORT_CreatePreviewImage(tiff.c_str(), box.width, box.height, &image);
      ASSERT_NE(image, nullptr) << name;
      const int step = ExpectedPreviewStep(expected.width, expected.height, box.width, box.height);
      ExpectImage(*image, expected, step, name + " box " + std::to_string(box.width));
      Plugin().IMPORT_FreeImage(image);
    }
  }
}

}  // namespace
