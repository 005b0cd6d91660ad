// Jumbotron reels: the one-bit and palette decoders against a plain decoder
// written here from the file layout, their edge cases, hostile files, and the
// reel writer's round trip; the movie that shows them on a screen texture.
#include "cmn/render_qxgl/jumbo_reel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "cmn/render_qxgl/jumbo_movie.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "arena_source.h"
#include "platform/image/shape_file.h"
#include "reel_writer.h"
#include "scoreboard_source.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Puts the value together byte by byte, so neither alignment nor the byte order of the host
// matters. The caller makes sure that four bytes follow at.
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Uses division where shifts would be usual, to stay independent of the code under test. For
// 0x080408 each component is just large enough to count: 2048 + 32 + 1 = 0x0821.
uint16_t Plain565(uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  return static_cast<uint16_t>(r / 8 * 2048 + g / 4 * 32 + b / 8);
}

// The frame as the file layout describes it, one pixel at a time; a run
// reaching past the frame stops at its end.
std::vector<uint16_t> PlainDecode(const Bytes& file, int frame) {
  // The header is eight bytes: three letters, the kind, width, height and a two-byte frame count.
  // One-bit frames follow directly, w / 8 bytes to a row.
  const size_t w = file[4], h = file[5], n = w * h;
  std::vector<uint16_t> out;
  if (file[3] == '1') {
    const size_t start = 8 + static_cast<size_t>(frame) * (w / 8 * h);
    // The lowest bit of a byte is its leftmost pixel, so 0x81 lights pixels 0 and 7.
    for (size_t p = 0; p < n; ++p) out.push_back((file[start + p / 8] >> (p % 8) & 1) ? 0xC5C0 : 0x0000);
    return out;
  }
  // A palette reel has one more word after the header, so its table of offsets starts at byte 12.
  // The offsets are in bits and count from the start of the table: 32 there means byte 16 of the
  // file.
  size_t at = 12 + Le32(file, 12 + 4 * static_cast<size_t>(frame)) / 8;
  uint16_t colours[8];
  for (int k = 0; k < 8; ++k) colours[k] = Plain565(Le32(file, at + 4 * k));
  at += 32;
  while (out.size() < n) {
    const uint32_t word = Le32(file, at);
    at += 4;
    // With the top bit set a word is a run: the colour sits in bits 16 to 18 and the low 16 bits
    // hold the length less one. 0x80030004 is five pixels of colour 3.
    if (word >> 31) {
      for (uint32_t i = 0; i <= (word & 0xFFFF) && out.size() < n; ++i) out.push_back(colours[word >> 16 & 7]);
    } else {
      // Otherwise it holds ten pixels of three bits each, the lowest bits first; those past the
      // end of the frame are dropped.
      for (int k = 0; k < 10 && out.size() < n; ++k) out.push_back(colours[word >> (3 * k) & 7]);
    }
  }
  return out;
}

// Width and height take one byte each, which is why a frame cannot exceed 255 pixels a side. The
// frame count is split into a low and a high byte.
Bytes Header(char kind, int width, int height, int frames) {
  return {'R', 'E', 'L', static_cast<uint8_t>(kind), static_cast<uint8_t>(width), static_cast<uint8_t>(height),
          static_cast<uint8_t>(frames), static_cast<uint8_t>(frames >> 8)};
}

// A palette reel of one frame: the colours i x 0x202020, then the words.
Bytes PaletteReel(int width, int height, const std::vector<uint32_t>& words) {
  Bytes file = Header('P', width, height, 1);
  // The word at byte 8 is zero here and random in the test on random reels, so a decoder must not
  // depend on it.
  Put32(file, 0);
  Put32(file, 32);  // the frame right after its one-word table
  for (uint32_t k = 0; k < 8; ++k) Put32(file, k * 0x202020u);
  for (uint32_t w : words) Put32(file, w);
  return file;
}

// Reels are released through the class's own Delete, so the smart pointer needs this in place of a
// plain delete.
struct ReelDeleter {
  void operator()(CHRJumboReel* reel) const { CHRJumboReel::Delete(reel); }
};
using ReelPtr = std::unique_ptr<CHRJumboReel, ReelDeleter>;

// The reel keeps pointing into the file: the file outlives it.
ReelPtr MakeReel(const Bytes& file) { return ReelPtr(CHRJumboReel::Create(file.data(), file.size())); }

std::vector<uint16_t> Decode(const CHRJumboReel& reel, int frame, bool* ok = nullptr) {
  // Four extra pixels and the fill of 0xBEEF show two things: a write past the end of the frame,
  // and a decoder that wrote nothing at all.
  std::vector<uint16_t> out(static_cast<size_t>(reel.FramePixels()) + 4, 0xBEEF);
  const bool decoded = reel.DecodeFrame(frame, out.data());
  if (ok) *ok = decoded;
  return out;
}

class JumboReel : public testing::Test {
 protected:
  // The memory system has to be up before a reel is created.
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
};

TEST_F(JumboReel, OneBitFramesOfSixteenByEightAreSixteenBytesAndFrameThreeStartsAtByte56) {
  Bytes file = Header('1', 16, 8, 4);
  // A frame is 16 x 8 / 8 = 16 bytes, so frame 3 starts at 8 + 3 x 16 = 56.
  file.resize(8 + 4 * 16, 0);
  file[56] = 0x81;  // pixels 0 and 7 of frame 3
  file[57] = 0x02;  // pixel 9
  ReelPtr reel = MakeReel(file);
  ASSERT_NE(reel, nullptr);
  // The cast also checks that the kind '1' in the header yields the one-bit class.
  EXPECT_EQ(dynamic_cast<CHRJumboReel1Bit*>(reel.get())->FrameBytes(), 16);
  const std::vector<uint16_t> out = Decode(*reel, 3);
  for (int p = 0; p < 128; ++p) EXPECT_EQ(out[p], p == 0 || p == 7 || p == 9 ? 0xC5C0 : 0x0000) << p;
  EXPECT_EQ(out[128], 0xBEEF) << "nothing past the frame";
  // The bits set for frame 3 must not show in the frames before it.
  for (int f : {0, 1, 2}) EXPECT_EQ(Decode(*reel, f)[0], 0x0000) << f;
}

TEST_F(JumboReel, PaletteWordsRunsAndAFrameEndingInsideAWord) {
  const uint16_t c[8] = {Plain565(0), Plain565(0x202020), Plain565(0x404040), Plain565(0x606060),
                         Plain565(0x808080), Plain565(0xA0A0A0), Plain565(0xC0C0C0), Plain565(0xE0E0E0)};
  // 3 x 4 = 12 pixels: a run of 5 of colour 3, then ten pixels of which 7 are used.
  uint32_t literal = 0;
  // The ten pixels are colours 0 to 7 and then 0 and 1. After the run of five only seven places
  // are left, so the word is used up to colour 6.
  for (int k = 0; k < 10; ++k) literal |= static_cast<uint32_t>(k % 8) << (3 * k);
  const Bytes file = PaletteReel(3, 4, {0x80030004u, literal});
  ReelPtr reel = MakeReel(file);
  ASSERT_NE(reel, nullptr);
  bool ok = false;
  const std::vector<uint16_t> out = Decode(*reel, 0, &ok);
  EXPECT_TRUE(ok);
  const std::vector<uint16_t> expected = {c[3], c[3], c[3], c[3], c[3], c[0], c[1], c[2], c[3], c[4], c[5], c[6]};
  EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 12), expected);
  EXPECT_EQ(out[12], 0xBEEF);
}

TEST_F(JumboReel, RunsAreCutAtTheFrameEndAndShortDataLeavesZeros) {
  // 0x63 is 99, hence a run of 100 pixels of colour 5.
  const Bytes cutFile = PaletteReel(4, 2, {0x80050063u});  // a run of 100 in an 8-pixel frame
  ReelPtr cut = MakeReel(cutFile);
  ASSERT_NE(cut, nullptr);
  const std::vector<uint16_t> out = Decode(*cut, 0);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(out[p], Plain565(0xA0A0A0));
  EXPECT_EQ(out[8], 0xBEEF);
  // The low bits hold 3, so four pixels are written. The decoder then reports failure, but it
  // still fills the rest of the frame with zeros, so no stale pixels remain.
  const Bytes shortFile = PaletteReel(4, 4, {0x80050003u});  // 4 of 16 pixels, then the file ends
  ReelPtr shortData = MakeReel(shortFile);
  ASSERT_NE(shortData, nullptr);
  bool ok = true;
  const std::vector<uint16_t> partial = Decode(*shortData, 0, &ok);
  EXPECT_FALSE(ok);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(partial[p], p < 4 ? Plain565(0xA0A0A0) : 0) << p;
  EXPECT_EQ(partial[16], 0xBEEF);
}

TEST_F(JumboReel, ColoursTakeTheTopBitsOfEachComponent) {
  // 0x070307 lies just below the lowest bits that are kept, 8 for red and blue and 4 for green,
  // and so turns black; 0x080408 is the first to leave a trace in each. The last case shows that
  // the top byte is ignored.
  const struct {
    uint32_t rgb;
    uint16_t expected;
  } cases[] = {{0x000000, 0x0000}, {0xFFFFFF, 0xFFFF}, {0xFF0000, 0xF800}, {0x00FF00, 0x07E0},
               {0x0000FF, 0x001F}, {0x070307, 0x0000}, {0x080408, 0x0821}, {0xFF000000u, 0x0000}};
  for (const auto& c : cases) EXPECT_EQ(JUMBO_Colour565(c.rgb), c.expected) << std::hex << c.rgb;
}

TEST_F(JumboReel, HostileFilesAreRefused) {
  Bytes oneBit = Header('1', 16, 8, 2);
  oneBit.resize(8 + 32, 0);
  Bytes palette = PaletteReel(4, 4, {0x8001000Fu});
  struct Case {
    const char* what;
    Bytes file;
  };
  // Each case spoils a copy of a good reel in one place. For instance, 40 bits is byte 5 of the
  // table and so inside a word; 0x10 in the second byte makes the offset 0x1020 bits, or 516
  // bytes, far past the end; a count of 3 asks for 48 bytes where 32 are present.
  std::vector<Case> cases = {
      {"shorter than the header", Bytes(oneBit.begin(), oneBit.begin() + 7)},
      {"width 0", [&] { Bytes b = oneBit; b[4] = 0; return b; }()},
      {"height 0", [&] { Bytes b = palette; b[5] = 0; return b; }()},
      {"one-bit width 12", [&] { Bytes b = oneBit; b[4] = 12; return b; }()},
      {"one-bit frames past the end", Bytes(oneBit.begin(), oneBit.end() - 1)},
      {"one-bit frame count past the data", [&] { Bytes b = oneBit; b[6] = 3; return b; }()},
      {"table past the end", [&] { Bytes b = palette; b[6] = 200; return b; }()},
      {"offset inside a word", [&] { Bytes b = palette; b[12] = 40; return b; }()},
      {"frame past the end", [&] { Bytes b = palette; b[13] = 0x10; return b; }()},
      {"colours cut short", Bytes(palette.begin(), palette.begin() + 16 + 28)},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeReel(c.file), nullptr) << c.what;
  // The unspoiled reels must load, or the refusals above would prove nothing.
  EXPECT_NE(MakeReel(oneBit), nullptr);
  EXPECT_NE(MakeReel(palette), nullptr);
}

TEST_F(JumboReel, AReelOfNoFramesDecodesNothing) {
  for (char kind : {'1', 'P'}) {
    Bytes file = Header(kind, 16, 8, 0);
    // Even with no frames a palette reel carries the word after its header.
    if (kind == 'P') Put32(file, 0);
    ReelPtr reel = MakeReel(file);
    ASSERT_NE(reel, nullptr) << kind;
    bool ok = true;
    // Asking for frame 0 fails and leaves the output alone, unlike short data, where the rest of
    // the frame is zeroed.
    const std::vector<uint16_t> out = Decode(*reel, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out[0], 0xBEEF) << kind;
  }
}

TEST_F(JumboReel, BothDecodersMatchThePlainDecoderOnRandomReels) {
  std::mt19937 random(106);
  for (int trial = 0; trial < 300; ++trial) {
    const bool oneBit = trial % 2 == 0;
    // One-bit widths are multiples of 8 from 8 to 248; palette widths take any value from 1 to
    // 255, so rows need not fit whole words.
    const int width = oneBit ? 8 * (1 + static_cast<int>(random() % 31)) : 1 + static_cast<int>(random() % 255);
    const int height = 1 + static_cast<int>(random() % 40);
    const int frames = 1 + static_cast<int>(random() % 4);
    const size_t pixels = static_cast<size_t>(width) * height;
    Bytes file = Header(oneBit ? '1' : 'P', width, height, frames);
    if (oneBit) {
      for (size_t i = 0; i < pixels / 8 * frames; ++i) file.push_back(static_cast<uint8_t>(random()));
    } else {
      Put32(file, random());
      const size_t table = file.size();
      file.resize(table + 4 * frames);
      for (int f = 0; f < frames; ++f) {
        // The offset is taken when the frame is about to be appended: the bytes since the start of
        // the table, times 8 to give bits.
        const uint32_t offset = static_cast<uint32_t>((file.size() - table) * 8);
        std::memcpy(&file[table + 4 * f], &offset, 4);
        for (int k = 0; k < 8; ++k) Put32(file, random());
        // Words until the frame is full; runs now and then reach past it.
        for (size_t produced = 0; produced < pixels;) {
          if (random() % 3 == 0) {
            // A quarter of the runs may be up to twice the frame long, to reach past its end. The
            // largest frame is 255 x 40 = 10200 pixels, so even twice that fits the 16 bits of the
            // length.
            const uint32_t length = random() % (random() % 4 == 0 ? 2 * pixels : 40);
            // The bits between the colour and the top bit are random too: a decoder has to ignore
            // them.
            Put32(file, 0x80000000u | (random() & 0x7FFF0000u) | length);
            produced += length + 1;
          } else {
            // Ten pixels use only 30 bits, so bit 30 is noise here and must not matter.
            Put32(file, random() & 0x7FFFFFFFu);
            produced += 10;
          }
        }
      }
    }
    ReelPtr reel = MakeReel(file);
    ASSERT_NE(reel, nullptr) << trial;
    for (int f = 0; f < frames; ++f) {
      const std::vector<uint16_t> out = Decode(*reel, f);
      // The four guard pixels are left out of the comparison; the first of them is checked on its
      // own below.
      ASSERT_EQ(std::vector<uint16_t>(out.begin(), out.end() - 4), PlainDecode(file, f)) << trial << " frame " << f;
      ASSERT_EQ(out[pixels], 0xBEEF);
    }
  }
}

// The same set-up under a name of its own, for the tests of the tools that write the arena files.
class ArenaWriter : public JumboReel {};

TEST_F(ArenaWriter, ReelsWrittenFromRandomFramesDecodeToTheirColours) {
  std::mt19937 random(2026);
  for (int trial = 0; trial < 100; ++trial) {
    tools::Reel reel;
    reel.oneBit = trial % 2 == 1;
    reel.width = reel.oneBit ? 8 * (1 + static_cast<int>(random() % 8)) : 1 + static_cast<int>(random() % 64);
    reel.height = 1 + static_cast<int>(random() % 32);
    for (int f = 1 + static_cast<int>(random() % 5); f > 0; --f) {
      tools::ReelFrame frame;
      for (uint32_t& c : frame.colours) c = random() & 0xFFFFFF;
      // Stretches of one colour, so that runs and literal words both occur.
      while (frame.pixels.size() < static_cast<size_t>(reel.width * reel.height)) {
        // One-bit frames may use only the indices 0 and 1; the writer refuses others.
        const uint8_t index = static_cast<uint8_t>(random() % (reel.oneBit ? 2 : 8));
        for (int n = 1 + static_cast<int>(random() % 25); n > 0 && frame.pixels.size() < static_cast<size_t>(reel.width * reel.height); --n)
          frame.pixels.push_back(index);
      }
      reel.frames.push_back(frame);
    }
    Bytes file;
    std::string error;
    ASSERT_TRUE(tools::writeReel(reel, &file, &error)) << error;
    // The reel reads from file for as long as it lives; being declared after it, it is destroyed
    // first.
    ReelPtr read = MakeReel(file);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->FrameCount(), static_cast<int>(reel.frames.size()));
    for (size_t f = 0; f < reel.frames.size(); ++f) {
      const std::vector<uint16_t> out = Decode(*read, static_cast<int>(f));
      for (size_t p = 0; p < reel.frames[f].pixels.size(); ++p) {
        const uint8_t index = reel.frames[f].pixels[p];
        // A one-bit reel does not store its colours: a set pixel comes back as 0xC5C0 whatever the
        // frame's palette says.
        const uint16_t expected = reel.oneBit ? (index ? 0xC5C0 : 0) : Plain565(reel.frames[f].colours[index]);
        ASSERT_EQ(out[p], expected) << trial << " frame " << f << " pixel " << p;
      }
    }
  }
}

TEST_F(ArenaWriter, ReelTextsAndTheirErrors) {
  tools::Reel reel;
  std::string error;
  // A dot stands for pixel 0, so 7.1 reads as 7, 0, 1. The rows of a frame follow one another
  // until it is full, and a # starts a comment.
  ASSERT_TRUE(tools::readReelText("reel palette 3 2\ncolours 0 0x10 0x20 0x30 0x40 0x50 0x60 0xFFFFFF\nframe\nrow 7.1\n"
                                  "row 234 # the last row\n",
                                  &reel, &error))
      << error;
  ASSERT_EQ(reel.frames.size(), 1u);
  EXPECT_EQ(reel.frames[0].pixels, (std::vector<uint8_t>{7, 0, 1, 2, 3, 4}));
  EXPECT_EQ(reel.frames[0].colours[7], 0xFFFFFFu);
  // Each text has one mistake, and the message must name the line it is on. 0x1000000 is one more
  // than a 24-bit colour can hold.
  const struct {
    const char* text;
    const char* message;
  } bad[] = {{"frame\n", "line 1: expected 'reel' first"},
             {"reel onebit 8 1\nframe\nrow 01x0.000\n", "line 3: a pixel is a digit 0-7 or '.'"},
             {"reel palette 4 1\nrow 0000\n", "line 2: expected a row of 4 pixels in a frame"},
             {"reel palette 4 1\ncolours 1 2 3\n", "line 2: expected eight colours 0xRRGGBB"},
             {"reel palette 4 1\ncolours 1 2 3 4 5 6 7 0x1000000\n", "line 2: expected eight colours 0xRRGGBB"},
             {"reel square 4 1\n", "line 1: expected one 'reel onebit|palette WIDTH HEIGHT' first"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(tools::readReelText(b.text, &reel, &error)) << b.text;
    EXPECT_EQ(error, b.message);
  }
  // These reels are built directly, without the text reader, so the writer has to find the
  // mistakes itself. A side of 256 would not fit the single byte it has in the header.
  const struct {
    tools::Reel reel;
    const char* message;
  } unwritable[] = {{{true, 12, 1, {}}, "a one-bit reel's width is a multiple of 8"},
                    {{false, 256, 1, {}}, "a reel's frames are 1 to 255 pixels a side"},
                    {{false, 2, 1, {tools::ReelFrame{{}, {0}}}}, "frame 0 has 1 pixels, not 2"},
                    {{true, 8, 1, {tools::ReelFrame{{}, {0, 0, 2, 0, 0, 0, 0, 0}}}}, "frame 0 uses colour 2"}};
  Bytes file;
  for (const auto& u : unwritable) {
    EXPECT_FALSE(tools::writeReel(u.reel, &file, &error));
    EXPECT_EQ(error, u.message);
  }
}

// The rectangle slot s covers on the default display: its glyph cells, or a logo.
struct SlotRect {
  int x, y, width, height;
};
// The layout holds an x and a y for each slot. Slot 0 and the odd slots from 9 to 27 are five
// glyphs wide, slot 1 is one glyph, slots 4 to 7 are 16 x 16 logos, and the rest are two glyphs
// wide.
SlotRect DefaultSlot(int s) {
  const std::vector<int32_t>& layout = tools::scoreboardLayout();
  int cells = 2;
  if (s == 0 || (s >= 8 && s <= 27 && s % 2 == 1)) cells = 5;
  if (s == 1) cells = 1;
  if (s >= 4 && s <= 7) return {layout[2 * s], layout[2 * s + 1], 16, 16};
  return {layout[2 * s], layout[2 * s + 1], cells * tools::SCOREBOARD_GLYPH_WIDTH, tools::SCOREBOARD_GLYPH_HEIGHT};
}

TEST_F(ArenaWriter, TheDefaultDisplayHoldsEverySlotWhole) {
  ASSERT_EQ(tools::scoreboardLayout().size(), 60u);
  for (int a = 0; a < 30; ++a) {
    const SlotRect r = DefaultSlot(a);
    // A slot at (0, 0) counts as not shown, so the default display may not place one there.
    EXPECT_TRUE(r.x != 0 || r.y != 0) << "slot " << a << " shown";
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 128 && r.y + r.height <= 64) << "slot " << a;
    for (int b = a + 1; b < 30; ++b) {
      const SlotRect q = DefaultSlot(b);
      // Two rectangles are apart when one ends at or before the start of the other in either
      // direction, so touching edges are allowed. Starting b at a + 1 compares each pair once.
      const bool apart = r.x + r.width <= q.x || q.x + q.width <= r.x || r.y + r.height <= q.y || q.y + q.height <= r.y;
      EXPECT_TRUE(apart) << "slots " << a << " and " << b << " overlap";
    }
  }
}

TEST_F(ArenaWriter, TeamArchivesCarryTheirScoreboardAndAReelByNumber) {
  TempHome home;
  const fs::path folder = home.root;
  std::ofstream(folder / "a.reel.txt") << "reel onebit 8 1\nframe\nrow 10000001\n";
  std::ofstream(folder / "b.reel.txt") << "reel palette 2 1\nframe\nrow 37\n";
  const std::string text =
      "rink 4800 960\narchives team_%02d.viv 0 2 width 2040\nscoreboard score_%02d\n"
      "reel logo_%02d.bit a.reel.txt b.reel.txt\n";
  // Three teams for two reel sources: team 0 takes a, team 1 takes b, and team 2 has to come round
  // to a again.
  for (int team : {0, 1, 2}) {
    std::vector<BigfMember> members;
    std::string error;
    char archive[32];
    std::snprintf(archive, sizeof archive, "team_%02d.viv", team);
    ASSERT_TRUE(tools::arenaArchiveMembers(text, archive, &members, &error, folder)) << error;
    char name[32];
    std::snprintf(name, sizeof name, "logo_%02d.bit", team);
    const auto reel = std::find_if(members.begin(), members.end(), [&](const BigfMember& m) { return m.name == name; });
    ASSERT_NE(reel, members.end()) << name;
    EXPECT_EQ(reel->data[3], team % 2 == 0 ? '1' : 'P') << "sources taken in turn";
    std::snprintf(name, sizeof name, "score_%02da.fsh", team);
    const auto display = std::find_if(members.begin(), members.end(), [&](const BigfMember& m) { return m.name == name; });
    ASSERT_NE(display, members.end()) << name;
    ASSERT_TRUE(FSH_check(display->data.data(), display->data.size()));
    // The positions travel as an attachment of the shape named DISP: 60 integers, which must equal
    // the layout the tool started from.
    const uint8_t* records = SHAPE_findattachment(SHAPE_findbyname(display->data.data(), "DISP"));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(std::vector<int32_t>(reinterpret_cast<const int32_t*>(records),
                                   reinterpret_cast<const int32_t*>(records) + 60),
              tools::scoreboardLayout());
    std::snprintf(name, sizeof name, "score_%02d.model.txt", team);
    EXPECT_TRUE(std::any_of(members.begin(), members.end(), [&](const BigfMember& m) { return m.name == name; }));
  }
  std::vector<BigfMember> members;
  std::string error;
  // A source file that does not exist must make the whole archive fail, with a message that gives
  // both the line of the text and the name of the file.
  EXPECT_FALSE(tools::arenaArchiveMembers("rink 4800 960\narchive t.viv width 2040\nreel x.bit missing.reel.txt\n",
                                          "t.viv", &members, &error, folder));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_NE(error.find("missing.reel.txt"), std::string::npos) << error;
}

// A 5-6-5 screen texture of the given size, owned by the test.
struct Screen {
  Screen(int width, int height) {
    texture.Init(SHAPE_create(width, height, 565, 0, 0, 0, 0, 0), "JUM1", true);
    // Points into the texture's own shape, so it is good only while the texture lives.
    pixels = reinterpret_cast<uint16_t*>(SHAPE_pixels(texture.GetEntry()));
  }
  CTexture texture;
  uint16_t* pixels;
};

// One-bit reel of 8 x 2 whose frame f lights pixel f.
Bytes CountingReel(int frames) {
  // A frame is two bytes, one for each row, and only the first row is ever lit. The lit bit must
  // fit one byte, so the reel can have eight frames at most.
  Bytes file = Header('1', 8, 2, frames);
  for (int f = 0; f < frames; ++f) {
    file.push_back(static_cast<uint8_t>(1u << f));
    file.push_back(0);
  }
  return file;
}

// Looks at the 16 pixels of one frame and gives the first lit one, or -1 for a dark frame. Pass
// pixels + 16 to look at the lower half.
int LitPixel(const uint16_t* pixels) {
  for (int p = 0; p < 16; ++p)
    if (pixels[p] == 0xC5C0) return p;
  return -1;
}

TEST_F(JumboReel, AMovieAdvancesWhenPlayingAndWrapsAtTheFrameCount) {
  const Bytes file = CountingReel(3);
  CHRJumboReel* reel = CHRJumboReel::Create(file.data(), file.size());
  ASSERT_NE(reel, nullptr);
  Screen screen(8, 4);  // halves of 16 pixels
  CHRJumboMovie movie(&screen.texture);
  movie.SetReels(1, &reel);
  movie.SetReel(0);
  // A negative frame is raised to 0.
  movie.SetFrame(-5);
  EXPECT_EQ(movie.frame[0], 0);
  std::vector<int> shown;
  for (int step = 0; step < 5; ++step) {
    // Play lasts for one update and has to be set again each time: the update after the loop,
    // without it, leaves the picture as it was. The first update shows frame 0 before anything
    // advances, hence 0, 1, 2 and round to 0.
    movie.play = 1;
    movie.Update();
    shown.push_back(LitPixel(screen.pixels));
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_EQ(LitPixel(screen.pixels + 16), -1) << "the lower half shows nothing";
  movie.Update();
  EXPECT_EQ(LitPixel(screen.pixels), 1) << "neither playing nor changed: nothing decoded";
  // The pair calls set both halves, the upper one first. A changed frame is decoded at the next
  // update even though play is not set.
  movie.SetReelPair(0, 0);
  movie.SetFramePair(2, 1);
  movie.Update();
  EXPECT_EQ(LitPixel(screen.pixels), 2);
  EXPECT_EQ(LitPixel(screen.pixels + 16), 1);
  // The reel belongs to the test; the movie only uses it.
  CHRJumboReel::Delete(reel);
}

TEST_F(JumboReel, AMovieRefusesAFrameLargerThanHalfItsScreen) {
  const Bytes file = CountingReel(1);
  CHRJumboReel* reel = CHRJumboReel::Create(file.data(), file.size());
  // A half is 4 x 3 = 12 pixels, so a 16-pixel frame would run on into the lower half.
  Screen small(4, 6);  // 12-pixel halves for 16-pixel frames
  CHRJumboMovie movie(&small.texture);
  movie.SetReels(1, &reel);
  EXPECT_FALSE(movie.Fits(reel));
  movie.SetReelPair(0, 0);
  movie.Update();
  // Frame 0 of this reel lights pixel 0, so even a frame decoded in part would show up here.
  for (int p = 0; p < 24; ++p) EXPECT_EQ(small.pixels[p], 0) << p;
  CHRJumboReel::Delete(reel);
}

}  // namespace
