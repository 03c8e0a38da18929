// The varneltiff tool end to end: the built program run as a subprocess on files made here, on
// the peer corpus and on the bundled samples, with its PNG output decoded again by stb_image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "base/host_records.h"
#include "plugin/setting_store.h"
#include "testkit/corpus_format.h"
#include "testkit/tiff_builder.h"
#include "writer/tiff_encoder.h"

namespace {

namespace fs = std::filesystem;

const char kRefusal[] =
    "サポートできないTiffフォーマット、もしくは、イメージファイルでは、ないようです。";

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Picture pixels, rows top first, `channels` bytes per pixel.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<uint8_t> pixels;
  bool operator==(const Picture&) const = default;
};

Picture ReadPng(const fs::path& path) {
  Picture picture;
  int fileChannels = 0;
  if (stbi_info(path.c_str(), &picture.width, &picture.height, &fileChannels) == 0) return {};
  picture.channels = fileChannels;
  uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &fileChannels, 0);
  if (pixels == nullptr) return {};
  picture.pixels.assign(pixels, pixels + picture.width * picture.height * picture.channels);
  stbi_image_free(pixels);
  return picture;
}

// A PNG built chunk by chunk; each chunk's length and checksum are added.
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> PngBytes(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto put32 = [&bytes](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
  };
  for (const Chunk& chunk : chunks) {
    put32(static_cast<uint32_t>(chunk.data.size()));
    std::vector<uint8_t> typed(chunk.type.begin(), chunk.type.end());
    typed.insert(typed.end(), chunk.data.begin(), chunk.data.end());
    bytes.insert(bytes.end(), typed.begin(), typed.end());
    put32(static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  }
  return bytes;
}

// An IDAT chunk of the rows given, each starting with its filter byte.
Chunk Pixels(const std::vector<uint8_t>& rows) {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(size);
  return {"IDAT", packed};
}

Picture RgbPicture(int width, int height, std::vector<uint8_t> pixels) {
  return {width, height, 3, std::move(pixels)};
}

std::set<uint32_t> ColoursOf(const Picture& picture) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
    colours.insert(picture.pixels[i] << 16 | picture.pixels[i + 1] << 8 | picture.pixels[i + 2]);
  }
  return colours;
}

double RootMeanSquareError(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double difference = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += difference * difference;
  }
  return std::sqrt(sum / static_cast<double>(a.pixels.size()));
}

// A photograph's worth of colours: smooth gradients, a shaded disc, and grain.
Picture PhotoLike(int width, int height) {
  Picture picture{width, height, 3, {}};
  uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>(seed >> 16) % 11 - 5;
      const int dx = x - width / 2, dy = y - height / 2;
      const bool disc = dx * dx + dy * dy < width * height / 8;
      int rgb[3] = {x * 255 / width, y * 255 / height, 255 - (x + y) * 255 / (width + height)};
      if (disc) rgb[0] = 200 - dy, rgb[1] = 120 + dx / 2, rgb[2] = 60;
      for (int value : rgb)
        picture.pixels.push_back(static_cast<uint8_t>(std::clamp(value + grain, 0, 255)));
    }
  }
  return picture;
}

// `count` distinct colours spread over the picture.
Picture FewColours(int width, int height, int count) {
  Picture picture{width, height, 3, {}};
  for (int i = 0; i < width * height; ++i) {
    const int colour = (i * 7 + i / width) % count;
    picture.pixels.push_back(static_cast<uint8_t>(colour * 37));
    picture.pixels.push_back(static_cast<uint8_t>(colour * 11 + 3));
    picture.pixels.push_back(static_cast<uint8_t>(255 - colour));
  }
  return picture;
}

class HostToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("host_tool_") + test->test_suite_name() + "_" + test->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "config");
    // The conversion setting is kept per test, never in the user's own folder.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path File(const std::string& name) const { return folder / name; }

  fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path path = File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path WritePng(const std::string& name, const Picture& picture) const {
    const fs::path path = File(name);
    EXPECT_NE(stbi_write_png(path.c_str(), picture.width, picture.height, picture.channels,
                             picture.pixels.data(), picture.width * picture.channels),
              0);
    return path;
  }

  // Starts the tool with stdout and stderr going to files of the test folder.
  pid_t Start(const std::vector<std::string>& arguments) const {
    const pid_t child = fork();
    if (child != 0) return child;
    const int out = open(File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv = {const_cast<char*>(VARNELTIFF_TOOL)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(VARNELTIFF_TOOL, argv.data());
    _exit(127);
  }

  ToolResult Finish(pid_t child) const {
    int status = 0;
    waitpid(child, &status, 0);
    ToolResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(File("stdout"));
    run.err = ReadText(File("stderr"));
    return run;
  }

  ToolResult Tool(const std::vector<std::string>& arguments) const {
    return Finish(Start(arguments));
  }

  // Exports `picture` with `method` and reads the TIFF file back through the tool.
  Picture RoundTrip(const Picture& picture, const std::string& method, uintmax_t& tiffSize) const {
    const fs::path png = WritePng("in.png", picture);
    const ToolResult exported = Tool({"export", png, "-o", File("out.tif"), "--method", method});
    EXPECT_EQ(exported.status, 0) << exported.err;
    tiffSize = fs::exists(File("out.tif")) ? fs::file_size(File("out.tif")) : 0;
    const ToolResult imported = Tool({"import", File("out.tif"), "-o", File("back.png")});
    EXPECT_EQ(imported.status, 0) << imported.err;
    return ReadPng(File("back.png"));
  }

  // Nothing but the expected files in the test folder: no output or temporary file left behind.
  std::set<std::string> FolderNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }

  fs::path folder;
};

// Full palette and full colour images of every depth the plug-in reads, with the colours a
// reader must give them.
struct ImportCase {
  const char* name;
  int width, height;
  std::vector<uint32_t> bits;
  int samples;
  std::vector<uint32_t> colourMap;  // empty: none in the file
  std::vector<uint8_t> strip;
  std::vector<uint8_t> expected;  // RGB
};

const ImportCase kImportCases[] = {
    // 1 = black, 0 = white; each row of 10 pixels takes two bytes.
    {"Bilevel",
     10,
     2,
     {1},
     1,
     {},
     {0x80, 0x40, 0x00, 0xFF},
     {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 0, 0, 0,  // row 0: pixels 0 and 9
                                                   // black
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}},  // row 1: pixels 8 and
                                                    // 9 black
    // The high nibble is the left pixel; no colour map: the built-in 16 colours.
    {"NibblesBuiltIn", 3, 1, {4}, 1, {}, {0x12, 0xF0}, {0, 0, 128, 128, 0, 0, 240, 240, 240}},
    {"NibblesMapped",
     2,
     1,
     {4},
     1,
     [] {
       std::vector<uint32_t> map(48, 0);
       map[0] = 0xFFFF, map[16] = 0x8000, map[32] = 15;  // entry 0
       map[1] = 8;                                       // entry 1: red 0x80
       return map;
     }(),
     {0x10},
     {128, 0, 0, 240, 128, 240}},
    {"PaletteMapped",
     3,
     1,
     {8},
     1,
     [] {
       std::vector<uint32_t> map(768, 0);
       map[5] = 0xFFFF, map[256 + 5] = 0x8080, map[512 + 5] = 0x00FF;
       map[7] = 0xFF00;
       return map;
     }(),
     {5, 7, 0},
     {255, 128, 255, 255, 0, 0, 0, 0, 0}},
    // Green in the top three bits of the index, red in the middle three, blue in the low two.
    {"PaletteBuiltIn", 3, 1, {8}, 1, {}, {0x00, 0x24, 0xFF}, {0, 0, 0, 63, 63, 0, 255, 255, 255}},
    {"Rgb",
     2,
     1,
     {8, 8, 8},
     3,
     {},
     {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80},
     {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80}},
    // Colour words: blue in bits 0-4, red in 5-9, green in 10-14, each times 8.
    {"ColourWords",
     3,
     1,
     {16},
     1,
     {},
     {0x1F, 0x00, 0xE0, 0x03, 0x00, 0xFC},
     {0, 0, 248, 248, 0, 0, 0, 248, 0}},
};

std::vector<uint8_t> TiffOf(const ImportCase& c) {
  TTiffBuilder builder;
  builder.Image(c.width, c.height, c.bits, c.samples, c.strip);
  if (!c.colourMap.empty()) builder.Add(kColorMapTag, kShort, c.colourMap);
  return builder.Bytes();
}

class ImportPixels : public HostToolTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportPixels, GivesTheColoursOfTheFile) {
  const ImportCase& c = GetParam();
  const fs::path tiff = WriteFile("in.tif", TiffOf(c));
  const ToolResult run = Tool({"import", tiff, "-o", File("out.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadPng(File("out.png")), RgbPicture(c.width, c.height, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Depths, ImportPixels, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostToolTest, IndexWritesAPaletteImagesIndicesAsGreyAndRefusesFullColour) {
  const fs::path palette = WriteFile("palette.tif", TiffOf(kImportCases[4]));
  ToolResult run = Tool({"import", palette, "-o", File("indices.png"), "--index"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadPng(File("indices.png")), (Picture{3, 1, 1, {0x00, 0x24, 0xFF}}));

  const fs::path rgb = WriteFile("rgb.tif", TiffOf(kImportCases[5]));
  run = Tool({"import", rgb, "-o", File("rgb.png"), "--index"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(LineCount(run.err), 1u) << run.err;
  EXPECT_FALSE(fs::exists(File("rgb.png")));
}

TEST_F(HostToolTest, PreviewKeepsEveryStepthPixel) {
  // 100 x 60 into a 32 x 32 box: halving twice brings both sides below the box, so one halving.
  std::vector<uint8_t> strip;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 100; ++x) strip.insert(strip.end(), {uint8_t(x), uint8_t(y), 7});
  }
  TTiffBuilder builder;
  builder.Image(100, 60, {8, 8, 8}, 3, strip);
  const fs::path tiff = WriteFile("in.tif", builder.Bytes());
  const ToolResult run = Tool({"import", tiff, "-o", File("out.png"), "--preview", "32x32"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> expected;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 50; ++x)
      expected.insert(expected.end(), {uint8_t(2 * x), uint8_t(2 * y), 7});
  }
  EXPECT_EQ(ReadPng(File("out.png")), RgbPicture(50, 30, expected));
}

TEST_F(HostToolTest, ImportsTheLzwPeerCorpus) {
  const fs::path corpus = VARNELTIFF_CORPUS;
  if (!fs::exists(corpus / "words-lzw.tif")) GTEST_SKIP() << "no peer corpus in " << corpus;
  std::vector<std::string> arguments = {"import"};
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string name = entry.path().stem();
    if (entry.path().extension() != ".tif" || name.find("-lzw") == std::string::npos) continue;
    arguments.push_back(entry.path());
    names.push_back(name);
  }
  arguments.insert(arguments.end(), {"-d", File("out"), "-q"});
  const ToolResult run = Tool(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& name : names) {
    ExpectedImage expected;
    ASSERT_TRUE(ReadExpectedImage(corpus / (name + ".expect"), expected)) << name;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const uint8_t* pixel = expected.pixels.data() + y * expected.rowBytes;
        const uint32_t colour = expected.kind == kPaletteImage
                                    ? expected.palette[pixel[x]]
                                    : pixel[4 * x] | pixel[4 * x + 1] << 8 | pixel[4 * x + 2] << 16;
        rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
      }
    }
    EXPECT_EQ(ReadPng(File("out") / (name + ".png")),
              RgbPicture(expected.width, expected.height, rgb))
        << name;
  }
}

TEST_F(HostToolTest, ImportsTheSamples) {
  const fs::path samples = VARNELTIFF_SAMPLES;
  const ToolResult run =
      Tool({"import", samples / "towns-32768colours-lzw.tif", samples / "towns-16colours.tif",
            samples / "builtin-16colours.tif", samples / "palette-8bit-lzw.tif",
            samples / "rgb-24bit.tif", samples / "bilevel-odd-width.tif", "-d", File("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture words = ReadPng(File("out/towns-32768colours-lzw.png"));
  EXPECT_EQ(words.width, 192);
  EXPECT_EQ(words.height, 144);
  for (uint8_t value : words.pixels) ASSERT_EQ(value % 8, 0);  // five bits a channel
  // The moon and the street of the machine's 16 colours, each channel a level of 16.
  const Picture town = ReadPng(File("out/towns-16colours.png"));
  ASSERT_EQ(town.width, 160);
  ASSERT_EQ(town.height, 120);
  const auto at = [&town](int x, int y) {
    const uint8_t* pixel = &town.pixels[3 * (size_t(y) * town.width + x)];
    return uint32_t{pixel[0]} << 16 | pixel[1] << 8 | pixel[2];
  };
  EXPECT_EQ(at(120, 22), 0xF0F0D0u);
  EXPECT_EQ(at(50, 119), 0x303030u);
  const Picture nibbles = ReadPng(File("out/builtin-16colours.png"));
  EXPECT_EQ(nibbles.width, 160);
  EXPECT_EQ(ColoursOf(nibbles).size(), 16u);
  EXPECT_EQ(ReadPng(File("out/palette-8bit-lzw.png")).width, 200);
  EXPECT_GT(ColoursOf(ReadPng(File("out/rgb-24bit.png"))).size(), 256u);
  const Picture bilevel = ReadPng(File("out/bilevel-odd-width.png"));
  EXPECT_EQ(bilevel.width, 101);
  EXPECT_EQ(ColoursOf(bilevel), (std::set<uint32_t>{0x000000, 0xFFFFFF}));
}

TEST_F(HostToolTest, ManyFilesGoOnPastOneThatFails) {
  const fs::path good = WriteFile("good.tif", TiffOf(kImportCases[5]));
  const fs::path bad = WriteFile("bad.tif", {'n', 'o', 't', '\n'});
  const fs::path other = WriteFile("other.tif", TiffOf(kImportCases[0]));
  const ToolResult run = Tool({"import", good, bad, other, "-d", File("out")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "varneltiff: " + bad.string() + ": shorter than a TIFF header (" + kRefusal +
                         ")\nvarneltiff: 2 converted, 1 refused\n");
  EXPECT_TRUE(fs::exists(File("out/good.png")));
  EXPECT_TRUE(fs::exists(File("out/other.png")));
  EXPECT_EQ(std::distance(fs::directory_iterator(File("out")), fs::directory_iterator()), 2);
}

TEST_F(HostToolTest, FullColourRoundTripsExactly) {
  uintmax_t size = 0;
  const Picture photo = PhotoLike(61, 37);
  ASSERT_GT(ColoursOf(photo).size(), 256u);
  EXPECT_EQ(RoundTrip(photo, "0", size), photo);
  EXPECT_EQ(size, 222u + 3 * 61 * 37);  // the full-colour layout
  // Method 1 keeps full colour when the picture has more than 256 colours.
  EXPECT_EQ(RoundTrip(photo, "1", size), photo);
  EXPECT_EQ(size, 222u + 3 * 61 * 37);
}

// Every kind of PNG a picture can come in is read as stb reads it: each colour type and depth,
// interlaced or not, with alpha or a transparent colour (dropped, with a warning).
struct PngKind {
  const char* name;
  const char* convertArguments;  // ImageMagick's, from an 8-bit RGB picture
  bool transparent;
};

const PngKind kPngKinds[] = {
    {"Grey1", "-colorspace gray -define png:color-type=0 -define png:bit-depth=1", false},
    {"Grey2", "-colorspace gray -define png:color-type=0 -define png:bit-depth=2", false},
    {"Grey4", "-colorspace gray -define png:color-type=0 -define png:bit-depth=4", false},
    {"Grey8", "-colorspace gray -define png:color-type=0 -define png:bit-depth=8", false},
    {"Grey16", "-colorspace gray -depth 16 -define png:color-type=0", false},
    {"Palette2", "-colors 3 -define png:color-type=3 -define png:bit-depth=2", false},
    {"Palette8", "-colors 200 -define png:color-type=3", false},
    {"Rgb16", "-depth 16", false},
    {"Interlaced", "-interlace PNG", false},
    {"InterlacedGrey16", "-colorspace gray -depth 16 -interlace PNG -define png:color-type=0",
     false},
    {"Rgba", "-alpha set -channel A -evaluate set 50% +channel -define png:color-type=6", true},
    {"Rgba16", "-alpha set -channel A -evaluate set 50% +channel -depth 16", true},
    {"GreyAlpha", "-colorspace gray -alpha set -channel A -evaluate set 50% +channel", true},
    {"OpaqueRgba", "-alpha set -define png:color-type=6", false},
};

class PngKinds : public HostToolTest, public ::testing::WithParamInterface<PngKind> {};

TEST_P(PngKinds, AreReadAsThePeerReadsThem) {
  const PngKind& kind = GetParam();
  WritePng("base.png", PhotoLike(37, 23));
  const std::string convert = "convert " + File("base.png").string() + " " + kind.convertArguments +
                              " " + File("kind.png").string();
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  int width = 0, height = 0, channels = 0;
  uint8_t* peer = stbi_load(File("kind.png").c_str(), &width, &height, &channels, 3);
  ASSERT_NE(peer, nullptr);
  const Picture expected = RgbPicture(width, height, {peer, peer + size_t{3} * width * height});
  stbi_image_free(peer);

  const ToolResult run = Tool({"export", File("kind.png"), "-o", File("out.tif"), "--method", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("transparency dropped") != std::string::npos, kind.transparent) << run.err;
  ASSERT_EQ(Tool({"import", File("out.tif"), "-o", File("back.png")}).status, 0);
  EXPECT_EQ(ReadPng(File("back.png")), expected);
}

INSTANTIATE_TEST_SUITE_P(Export, PngKinds, ::testing::ValuesIn(kPngKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostToolTest, PicturesOfFewColoursRoundTripAsPaletteImages) {
  for (const char* method : {"1", "2"}) {
    for (int colours : {2, 256}) {
      uintmax_t size = 0;
      const Picture picture = FewColours(33, 20, colours);
      EXPECT_EQ(RoundTrip(picture, method, size), picture) << method << ", " << colours;
      EXPECT_EQ(size, TTiffEncoder::PaletteStripOffset + 33 * 20) << method << ", " << colours;
    }
  }
}

TEST_F(HostToolTest, QuantisedPhotoHasAtMost256ColoursAndSmallError) {
  // The grain alone costs about 3 levels of error; the fixed palette's cube has steps of 51.
  const Picture photo = PhotoLike(160, 120);
  ASSERT_GT(ColoursOf(photo).size(), 256u);
  double errors[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string method = i == 0 ? "2" : "3";
    uintmax_t size = 0;
    const Picture back = RoundTrip(photo, method, size);
    ASSERT_EQ(back.width, photo.width);
    EXPECT_EQ(size, TTiffEncoder::PaletteStripOffset + 160 * 120) << method;
    EXPECT_LE(ColoursOf(back).size(), 256u) << method;
    errors[i] = RootMeanSquareError(photo, back);
  }
  EXPECT_LT(errors[0], 6.0);
  EXPECT_LT(errors[1], 18.0);
  EXPECT_LT(errors[0], errors[1] / 2) << "the optimised palette fits the picture better";
}

TEST_F(HostToolTest, WindowsPaletteKeepsItsOwnColoursExactly) {
  // Colours of the 6x6x6 cube and the system colours map to themselves.
  Picture picture{4, 2, 3, {0,    0,    0,    255,  255,  255,  51,   102,  153,  255, 0,   0,
                            0xC0, 0xDC, 0xC0, 0xA6, 0xCA, 0xF0, 0x80, 0x80, 0x80, 204, 255, 0}};
  uintmax_t size = 0;
  EXPECT_EQ(RoundTrip(picture, "3", size), picture);
}

TEST_F(HostToolTest, TheSavedSettingChoosesTheTransformAndMethodDoesNotChangeIt) {
  std::string key = kSettingKeyPath;
  for (char& c : key) c = c == '\\' ? '/' : c;
  const fs::path store = (folder / "config").string() + key;
  const fs::path png = WritePng("in.png", FewColours(10, 10, 5));

  // First run: setting 0, full colour; the setting is saved on the way out.
  ToolResult run = Tool({"export", png, "-o", File("a.tif")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::file_size(File("a.tif")), TTiffEncoder::FullColourStripOffset + 300);
  EXPECT_EQ(ReadText(store), "TransformMethod=dword:00000000\n");

  run = Tool({"export", png, "-o", File("b.tif"), "--method", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::file_size(File("b.tif")), TTiffEncoder::PaletteStripOffset + 100);
  EXPECT_EQ(ReadText(store), "TransformMethod=dword:00000000\n");

  std::ofstream(store) << "TransformMethod=dword:00000001\n";
  run = Tool({"export", png, "-o", File("c.tif")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::file_size(File("c.tif")), TTiffEncoder::PaletteStripOffset + 100);
}

// The plug-in puts even a stopped export in the target's place, so the tool lets an interrupt
// that comes while the plug-in writes wait for the complete file: never a cut-off picture in
// place of the old one, and no other file left behind.
TEST_F(HostToolTest, InterruptedExportFinishesTheFileAndLeavesNoOther) {
  // Big enough that the plug-in is still writing rows when the stop arrives.
  const int side = 3000;
  std::vector<uint8_t> pixels(size_t{3} * side * side);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31 / 7);
  ASSERT_NE(stbi_write_bmp(File("big.bmp").c_str(), side, side, 3, pixels.data()), 0);
  // The plug-in's file beside the target appears when it starts writing.
  const auto waitForTheWriting = [this] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : FolderNames()) writing |= name.rfind("out.tif.", 0) == 0;
      if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return writing;
  };
  // Ctrl-C, a stop asked for by the system, and the terminal closed.
  for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(stop));
    WriteFile("out.tif", {'o', 'l', 'd'});
    const pid_t child = Start({"export", File("big.bmp"), "-o", File("out.tif"), "--method", "0"});
    ASSERT_GT(child, 0);  // a failed fork must not turn the stop below into kill(-1)
    ASSERT_TRUE(waitForTheWriting());
    kill(child, stop);
    const ToolResult run = Finish(child);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(fs::file_size(File("out.tif")), 222u + 3u * side * side);
    EXPECT_EQ(FolderNames(),
              (std::set<std::string>{"big.bmp", "config", "out.tif", "stderr", "stdout"}));
  }
  // A second stop does not wait for the file. Both stops arrive while the tool is held still, so
  // that it cannot finish the file between them on a busy machine (two of one signal would merge
  // into one while held, hence Ctrl-C and then the system's stop).
  const pid_t child = Start({"export", File("big.bmp"), "-o", File("out.tif"), "--method", "0"});
  ASSERT_GT(child, 0);
  ASSERT_TRUE(waitForTheWriting());
  kill(child, SIGSTOP);
  kill(child, SIGINT);
  kill(child, SIGTERM);
  kill(child, SIGCONT);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM))
      << status;
}

// What the output name leads to decides how it is written, the same way for both commands and
// as the plug-in does: a file or a link's file is replaced (its mode kept), a device or a FIFO
// is written straight through, a folder or a read-only file is refused.
enum class Target { kLinkToFile, kPrivateFile, kDevice, kFifo, kFolder, kReadOnlyFile };

struct TargetCase {
  const char* name;
  const char* command;
  Target target;
  int status;
  const char* reason;  // after "varneltiff: out: " when the status is 1
};

const TargetCase kTargetCases[] = {
    {"ImportThroughALink", "import", Target::kLinkToFile, 0, ""},
    {"ExportThroughALink", "export", Target::kLinkToFile, 0, ""},
    {"ImportKeepsTheMode", "import", Target::kPrivateFile, 0, ""},
    {"ExportKeepsTheMode", "export", Target::kPrivateFile, 0, ""},
    {"ImportOntoADevice", "import", Target::kDevice, 0, ""},
    {"ExportOntoADevice", "export", Target::kDevice, 0, ""},
    {"ImportIntoAFifo", "import", Target::kFifo, 0, ""},
    {"ExportIntoAFifo", "export", Target::kFifo, 0, ""},
    {"ImportOntoAFolder", "import", Target::kFolder, 1, "is a folder"},
    {"ExportOntoAFolder", "export", Target::kFolder, 1, "is a folder"},
    {"ImportOntoAReadOnlyFile", "import", Target::kReadOnlyFile, 1, "the file is read-only"},
    {"ExportOntoAReadOnlyFile", "export", Target::kReadOnlyFile, 1, "the file is read-only"},
};

void PrintTo(const TargetCase& c, std::ostream* out) {
  *out << c.name;
}

class OutputTargets : public HostToolTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(OutputTargets, AreWrittenByWhatTheyAre) {
  const TargetCase& c = GetParam();
  const fs::path out = File("out");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  switch (c.target) {
    case Target::kLinkToFile:
      WriteFile("linked", old);
      fs::create_symlink("linked", out);
      break;
    case Target::kPrivateFile:
      WriteFile("out", old);
      fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
      break;
    case Target::kDevice:
      // Never the machine's own /dev/null: a node of the same device, made here.
      if (mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << strerror(errno);
      }
      break;
    case Target::kFifo:
      ASSERT_EQ(mkfifo(out.c_str(), 0644), 0);
      break;
    case Target::kFolder:
      fs::create_directory(out);
      break;
    case Target::kReadOnlyFile:
      WriteFile("out", old);
      fs::permissions(out, fs::perms::owner_read | fs::perms::group_read);
      break;
  }
  TTiffBuilder tiff;
  tiff.Image(2, 1, {8}, 1, {1, 2});
  WriteFile("in.tif", tiff.Bytes());
  WritePng("in.png", FewColours(4, 4, 3));
  std::set<std::string> before = FolderNames();
  before.insert({"stdout", "stderr"});  // the tool's own streams
  const bool import = std::string(c.command) == "import";
  const pid_t child = Start({c.command, File(import ? "in.tif" : "in.png"), "-o", out});
  ASSERT_GT(child, 0);
  size_t streamed = 0;
  if (c.target == Target::kFifo) {
    // Read without waiting, so that a tool that never opens the FIFO fails the test, not hangs it.
    const int fifo = open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    char buffer[65536];
    for (bool running = true;;) {
      const ssize_t got = read(fifo, buffer, sizeof buffer);
      if (got > 0) {
        streamed += size_t(got);
        continue;
      }
      if (!running) break;
      siginfo_t ended = {};
      running =
          waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fifo);
  }
  const ToolResult run = Finish(child);
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.status == 1) {
    EXPECT_EQ(run.err, "varneltiff: " + out.string() + ": " + c.reason + "\n");
  }
  EXPECT_EQ(FolderNames(), before) << "a file was left behind, or one went";
  const fs::file_status status = fs::symlink_status(out);
  switch (c.target) {
    case Target::kLinkToFile:
      EXPECT_TRUE(fs::is_symlink(status));
      EXPECT_GT(fs::file_size(File("linked")), old.size());
      break;
    case Target::kPrivateFile:
      EXPECT_EQ(status.permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_GT(fs::file_size(out), old.size());
      break;
    case Target::kDevice:
      EXPECT_TRUE(fs::is_character_file(status));
      break;
    case Target::kFifo:
      EXPECT_TRUE(fs::is_fifo(status));
      EXPECT_GT(streamed, 57u);  // a PNG's signature, header and end, and some pixels
      break;
    case Target::kFolder:
      EXPECT_TRUE(fs::is_directory(status));
      break;
    case Target::kReadOnlyFile: {
      std::ifstream file(out, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "old");
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, OutputTargets, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each failure: exit 1, one line "varneltiff: FILE: reason" on stderr, nothing on stdout and no
// output file.
struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;  // "@x" names the file x of the test folder
  std::string subject;
  std::string reason;
};

const FailureCase kFailureCases[] = {
    {"ImportMissingFile",
     {"import", "@missing.tif", "-o", "@out.png"},
     "missing.tif",
     "No such file or directory"},
    // The plug-in's English reason first, its own message after it.
    {"ImportNotTiff",
     {"import", "@text.tif", "-o", "@out.png"},
     "text.tif",
     std::string("shorter than a TIFF header (") + kRefusal + ")"},
    {"ImportUnsupported",
     {"import", "@packbits.tif", "-o", "@out.png"},
     "packbits.tif",
     std::string("compression 32773 (") + kRefusal + ")"},
    {"InfoMissingFile", {"info", "@missing.tif"}, "missing.tif", "No such file or directory"},
    {"InfoNotTiff",
     {"info", "@text.tif"},
     "text.tif",
     std::string("shorter than a TIFF header (") + kRefusal + ")"},
    {"InfoUnsupported",
     {"info", "@motorola.tif"},
     "motorola.tif",
     std::string("Motorola byte order (") + kRefusal + ")"},
    {"ExportMissingInput",
     {"export", "@missing.png", "-o", "@out.png"},
     "missing.png",
     "No such file or directory"},
    {"ExportNotAPicture",
     {"export", "@text.tif", "-o", "@out.png"},
     "text.tif",
     "not a PNG or BMP picture"},
    {"ExportCutShortPng",
     {"export", "@cut.png", "-o", "@out.tif"},
     "cut.png",
     "the file ends before the picture does"},
    {"ExportPngPixelPastThePalette",
     {"export", "@index.png", "-o", "@out.tif"},
     "index.png",
     "the file is damaged: a pixel names colour 5 of a palette of 2"},
    {"ExportPngChunkUnknown",
     {"export", "@chunk.png", "-o", "@out.tif"},
     "chunk.png",
     "a PNG chunk this tool does not know (ABCD)"},
    {"ExportPngTooWide",
     {"export", "@wide.png", "-o", "@out.tif"},
     "wide.png",
     "picture of 40000 x 1 pixels: a side must be 1 to 32767"},
    {"ExportIntoMissingFolder",
     {"export", "@in.png", "-o", "@no/out.tif"},
     "no/out.tif",
     "No such file or directory"},
    {"ExportOverItsInput",
     {"export", "@in.png", "-o", "@in.png"},
     "in.png",
     "is the input itself, which it would overwrite"},
    {"ImportOverItsInput",
     {"import", "@text.tif", "-o", "@text.tif"},
     "text.tif",
     "is the input itself, which it would overwrite"},
    {"MissingPlugin", {"check", "@text.tif", "--plugin", "@no.so"}, "no.so", ""},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const ImportCase& c, std::ostream* out) {
  *out << c.name;
}

class Failures : public HostToolTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, GiveExitOneAndOneClearLine) {
  const FailureCase& c = GetParam();
  WriteFile("text.tif", {'h', 'e', 'l', 'l', 'o', '\n'});
  TTiffBuilder packbits;
  packbits.Image(2, 1, {8}, 1, {1, 2}, 32773);
  WriteFile("packbits.tif", packbits.Bytes());
  TTiffBuilder motorola;
  motorola.byteOrder = 'M';
  motorola.Image(2, 1, {8}, 1, {1, 2});
  WriteFile("motorola.tif", motorola.Bytes());
  WritePng("in.png", PhotoLike(64, 64));
  const std::string png = ReadText(File("in.png"));
  WriteFile("cut.png", {png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)});
  // 8-bit palette pictures of one row: a pixel naming entry 5 of 2, a critical chunk no reader
  // knows, and one wider than a TIFF side can be.
  const Chunk header = {"IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0}};
  const Chunk palette = {"PLTE", {0, 0, 0, 255, 255, 255}};
  WriteFile("index.png", PngBytes({header, palette, Pixels({0, 0, 5}), {"IEND", {}}}));
  WriteFile("chunk.png",
            PngBytes({header, {"ABCD", {1}}, palette, Pixels({0, 0, 1}), {"IEND", {}}}));
  const Chunk wide = {"IHDR", {0, 0, 0x9C, 0x40, 0, 0, 0, 1, 8, 3, 0, 0, 0}};
  WriteFile("wide.png", PngBytes({wide, palette, Pixels({0, 0, 1}), {"IEND", {}}}));
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(argument[0] == '@' ? File(argument.substr(1)).string() : argument);
  }
  // The tool's own streams and the setting saved by the export side are not outputs.
  auto outputs = [this] {
    std::set<std::string> names = FolderNames();
    for (const char* own : {"stdout", "stderr", "config"}) names.erase(own);
    return names;
  };
  const std::set<std::string> before = outputs();

  const ToolResult run = Tool(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(LineCount(run.err), 1u) << run.err;
  EXPECT_EQ(run.err.rfind("varneltiff: " + File(c.subject).string() + ": " + c.reason, 0), 0u)
      << run.err;
  EXPECT_EQ(outputs(), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, Failures, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed export names its cause, found by the tool after the plug-in's failure: in the CTest
// fixture's folders (tests/scratch_folders.sh) a disk with no room and one that takes no file.
TEST_F(HostToolTest, FailedExportsNameTheCause) {
  const char* scratch = std::getenv("VARNELTIFF_SCRATCH_FOLDERS");
  if (scratch == nullptr) GTEST_SKIP() << "no scratch folders: the CTest fixture makes them";
  struct Case {
    const char* folder;
    std::set<std::string> reasons;  // a read-only mount as root, permissions otherwise
  };
  const Case cases[] = {{"small_disk", {"No space left on device"}},
                        {"locked_folder", {"Read-only file system", "Permission denied"}}};
  WritePng("in.png", PhotoLike(400, 400));  // 480 KB of rows: more than the small disk holds
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = fs::path(scratch) / c.folder;
    if (!fs::is_directory(folder)) continue;  // the small disk needs root
    const fs::path target = folder / "new.tif";
    const ToolResult run = Tool({"export", File("in.png"), "-o", target, "--method", "0"});
    EXPECT_EQ(run.status, 1);
    const std::string prefix = "varneltiff: " + target.string() + ": ";
    ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_EQ(c.reasons.count(run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1)),
              1u)
        << run.err;
    EXPECT_FALSE(fs::exists(target));
  }
}

// Where the result is not quite what was asked, the command succeeds with one warning.
TEST_F(HostToolTest, WarningsSayWhatChangesSilently) {
  Picture clear{2, 2, 4, {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 255, 1, 2, 3, 255}};
  WritePng("clear.png", clear);
  clear.pixels[7] = 255;
  WritePng("opaque.png", clear);
  TTiffBuilder tiff;
  tiff.Image(2, 1, {8}, 1, {1, 2});
  WriteFile("in.tif", tiff.Bytes());
  struct Case {
    std::vector<std::string> arguments;  // "@x" names the file x of the test folder
    std::string warning;                 // after "varneltiff: ", empty for none
  };
  const Case cases[] = {
      {{"export", "@clear.png", "-o", "@out.tif"},
       "@clear.png: warning: transparency dropped: the colours under transparent pixels show"},
      {{"export", "@opaque.png", "-o", "@out.TIFF"}, ""},
      {{"export", "@opaque.png", "-o", "@out.png"},
       "@out.png: warning: a TIFF file is written under a name ending in .png"},
      {{"import", "@in.tif", "-o", "@out.tif"},
       "@out.tif: warning: a PNG file is written under a name ending in .tif"},
  };
  auto named = [this](const std::string& text) {
    return text[0] == '@' ? File(text.substr(1)).string() : text;
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(named(argument));
    SCOPED_TRACE(arguments.back());
    const ToolResult run = Tool(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.warning.empty() ? "" : "varneltiff: " + named(c.warning) + "\n");
  }
}

TEST_F(HostToolTest, BadUsageGivesExitTwoAndNothingOnStdout) {
  const std::vector<std::vector<std::string>> kLines = {
      {},
      {"convert", "a.tif"},
      {"import", "a.tif"},
      {"import", "a.tif", "b.tif", "-o", "x.png"},
      {"import", "a.tif", "-o", "x.png", "-d", "out"},
      {"import", "a.tif", "-o", "x.png", "--preview", "0x5"},
      {"export", "a.png", "-o", "a.tif", "--method", "4"},
      {"export", "a.png"},
      {"info", "a.tif", "--method", "1"},
      {"check", "--bogus", "a.tif"},
      {"import", "a/x.tif", "b/x.tif", "-d", "out"},
  };
  for (const auto& line : kLines) {
    std::vector<std::string> arguments = line;
    for (std::string& argument : arguments) {
      if (argument.find(".tif") != std::string::npos) {
        argument = File(argument).string();
        fs::create_directories(File(argument).parent_path());
        WriteFile(argument, TiffOf(kImportCases[5]));
      }
    }
    const ToolResult run = Tool(arguments);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(line);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  const ToolResult help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: varneltiff", 0), 0u);
  const ToolResult version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("VarnelTiff"), std::string::npos) << version.out;
}

constexpr const char* kColourWordsNote =
    "16-bit samples read as FM-TOWNS colour words, not as grey";

// A readable file shown otherwise than a general reader would show it gets a note.
TEST_F(HostToolTest, CheckNotesHowAReadableFileIsShown) {
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {TiffOf(kImportCases[0]), ""},
      {TiffOf(kImportCases[1]),
       " (no colour map, so shown in the built-in 16 colours, not as grey)"},
      {TiffOf(kImportCases[3]), ""},
      {TiffOf(kImportCases[4]),
       " (no colour map, so shown in the built-in 256 colours, not as grey)"},
      {TiffOf(kImportCases[5]), ""},
      {TiffOf(kImportCases[6]), std::string(" (") + kColourWordsNote + ")"},
      {TTiffBuilder().Image(8, 1, {1}, 1, {0x0F}).Add(kPhotometricTag, kShort, {1}).Bytes(),
       " (1-bit shown white for 0 and black for 1, though its Photometric says 0 is black)"},
      {TTiffBuilder().Image(2, 1, {4}, 1, {0x21}).Add(kFillOrderTag, kShort, {2}).Bytes(),
       " (no colour map, so shown in the built-in 16 colours, not as grey; FillOrder 2 read as the "
       "FM-TOWNS writes it: the left pixel in the low nibble, no bits reversed)"},
      {TTiffBuilder().Image(1, 1, {16}, 1, {0, 0}).Add(kMaxSampleValueTag, kShort, {32767}).Bytes(),
       std::string(" (") + kColourWordsNote + ")"},
      {TTiffBuilder().Image(1, 1, {16}, 1, {0, 0}).Add(kMaxSampleValueTag, kShort, {65535}).Bytes(),
       " (16-bit samples read as grey, since MaxSampleValue is 65535, not the 32767 of FM-TOWNS "
       "colour words)"},
  };
  for (const auto& [bytes, note] : cases) {
    const fs::path tiff = WriteFile("in.tif", bytes);
    const ToolResult run = Tool({"check", tiff});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, tiff.string() + ": readable" + note + "\n");
  }
}

TEST_F(HostToolTest, CheckAndInfoReportOnStdout) {
  const fs::path good = WriteFile("good.tif", TiffOf(kImportCases[6]));
  const fs::path bad = WriteFile("bad.tif", {'x'});
  ToolResult run = Tool({"check", good, bad});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, good.string() + ": readable (" + kColourWordsNote + ")\n" + bad.string() +
                         ": not readable: shorter than a TIFF header (" + kRefusal + ")\n");
  run = Tool({"check", good});
  EXPECT_EQ(run.status, 0);

  run = Tool({"info", good});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out.rfind("* TIFF FILE (decoder records) *\n\nNewSubFileType : 0\nImageWidth : 3\n", 0),
      0u)
      << run.out;
  EXPECT_NE(run.out.find("BitsPerSample : 16\n"), std::string::npos);
  EXPECT_EQ(LineCount(run.out), 18u);
}

}  // namespace
