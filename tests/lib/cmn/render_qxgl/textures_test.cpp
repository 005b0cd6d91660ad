/*
 * Checks how shape files become textures, from format support and in-place conversion up to
 * texture files, libraries and the manager. A test calls Open with a list of formats, and that
 * list decides whether an entry keeps its type or is rewritten when a CTextureFile takes the
 * image. Images are built in memory; the file tests also write them to a temporary game folder and
 * read them back through LoadFile. A texture points into the image it was made from, so the image
 * must outlive it. The adapter profile, capability record and allocation hooks are shared between
 * tests, so TearDown resets them.
 */
#include "lib/cmn/render_qxgl/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/d3d8/device_fixture.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/image/shape_file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/textures/tar.h"
#include "captured_errors.h"
#include "sheet_fixture.h"
#include "temp_home.h"

namespace {

using namespace D3D8;
using sheet_fixture::Entry;

// A profile offering the formats given (A8R8G8B8 and R5G6B5 besides, for the back buffer).
AdapterProfile ProfileWith(std::vector<Format> formats) {
  AdapterProfile profile = d3d8_test::TestProfile();
  profile.textureFormats = std::move(formats);
  // The largest entry built in these tests is 512 wide, so the size limit never decides a result;
  // only the format list does.
  profile.caps.MaxTextureWidth = profile.caps.MaxTextureHeight = 1024;
  return profile;
}

// V8U8 is left out on purpose of the support test, which needs one real format that the device
// refuses.
const std::vector<Format> kEveryGameFormat = {D3DFMT_DXT1, D3DFMT_DXT3,     D3DFMT_DXT5,     D3DFMT_A8,
                                              D3DFMT_A8L8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5,   D3DFMT_P8,
                                              D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R8G8B8};
// No DXT and no 8888.
const std::vector<Format> kPlainFormats = {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};

// Brings up the heap but no device: each test calls Open itself, because the formats have to be
// chosen before the device is created.
class Textures : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);  // the rendering, library and texture categories
  }
  // The order matters: the manager goes while the renderer still runs, and the renderer goes
  // before its allocation hooks are cleared. Most tests never create a manager, so Destroy has to
  // accept that there is none.
  void TearDown() override {
    CTextureManager::Destroy();
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    // Without this the next test would start with the record of this test's profile, and the "no
    // record" check in the format test would depend on the test order.
    QXGL::ForgetCaps();
  }
  // The profile must be installed before CreateDevice. A failing ASSERT here returns from Open
  // only; the calling test carries on with its next line.
  void Open(const std::vector<Format>& formats) {
    InstallAdapterProfile(ProfileWith(formats));
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(64, 48, nullptr, false, 0));
  }
  ErrorCapture errors;  // refused files are reported, not fatal
};

// An uncompressed entry that needs no conversion where R5G6B5 is offered. The fill bytes are the
// 565 word 0x001F, low byte first, which is pure blue. Names are four characters, padded with
// spaces where shorter, and lookups have to include the padding.
Entry Plain(const char* name, int width = 4, int height = 4) {
  return {name, sheet_fixture::RawImage(SHAPE_565, width, height, {0x1F, 0x00}), true, "", false, {}};
}

TEST_F(Textures, FormatSupportFollowsTheCapabilityRecord) {
  // Asked before Open, so there is no capability record yet; the answer must be false and not a
  // crash.
  EXPECT_FALSE(CRender::IsFormatSupported(D3DFMT_R5G6B5)) << "no record";
  Open(kEveryGameFormat);
  EXPECT_FALSE(CRender::IsFormatSupported(-1));
  EXPECT_TRUE(CRender::IsFormatSupported(D3DFMT_A8L8));
  EXPECT_FALSE(CRender::IsFormatSupported(D3DFMT_V8U8));
  // Every type of the table on a device that holds every format the game names.
  const struct {
    int type;
    bool supported;
  } types[] = {{0x60, true},  {0x61, true},  {0x62, true},  {0x64, true}, {0x65, true},
               {0x67, false}, {0x68, false}, {0x6D, true},  {0x78, true}, {0x7B, true},
               {0x7D, true},  {0x7E, true},  {0x7F, false}, {0x66, false}, {0x79, false}};
  // A supported type is its own fallback. Of the refused ones only 0x7F has a substitute, 0x7E;
  // the others answer -1. 0x7F is refused although R8G8B8 is in the device's list.
  for (const auto& t : types) {
    EXPECT_EQ(CRender::IsShapeTypeSupported(t.type), t.supported) << std::hex << t.type;
    EXPECT_EQ(CRender::FallbackShapeType(t.type), t.supported ? t.type : t.type == 0x7F ? 0x7E : -1)
        << std::hex << t.type;
  }
}

// Here only 0x6D, 0x78 and 0x7E are held. 0x60 and 0x7F fall back to 0x7E, while 0x61, 0x62 and
// 0x7D fall back to 0x6D. The X8R8G8B8 in the list does not make 0x7D supported. Types such as
// 0x64 and 0x7B have no substitute and give -1.
TEST_F(Textures, FallbacksWithoutCompressionOr8888) {
  Open(kPlainFormats);
  const struct {
    int type, fallback;
  } table[] = {{0x60, 0x7E}, {0x61, 0x6D}, {0x62, 0x6D}, {0x64, -1}, {0x65, -1}, {0x67, -1}, {0x68, -1},
               {0x6D, 0x6D}, {0x78, 0x78}, {0x7B, -1},   {0x7D, 0x6D}, {0x7E, 0x7E}, {0x7F, 0x7E}};
  for (const auto& row : table) EXPECT_EQ(CRender::FallbackShapeType(row.type), row.fallback) << std::hex << row.type;
}

class TextureFiles : public Textures {
 protected:
  // The base comes first for the heap. The settings are then zeroed, so nothing from an earlier
  // test remains, and the game folder is pointed into the temporary home before FILELOC_start
  // runs.
  void SetUp() override {
    Textures::SetUp();
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    FILELOC_start();
  }
  // Reverse of SetUp: the file layer is shut down while the heap and renderer of the base fixture
  // are still up.
  void TearDown() override {
    FILE_shutdown();
    Textures::TearDown();
  }
  // Writes the words as raw bytes. An ofstream creates a file but no directory, so the game folder
  // has to exist already; a failed write is not reported here and shows up as a failing LoadFile.
  void Write(const char* name, const std::vector<uint32_t>& file) {
    std::ofstream out(home.root / "game" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(sheet_fixture::Bytes(file)));
  }
  TempHome home;
};

// Both files share the stem "pitch" but hold two entries and one, so the entry count tells which
// was opened. A name without a dot gets the .fsh extension, and a name with one is used as it
// stands.
TEST_F(TextureFiles, ANameWithoutADotLoadsItsShapeFile) {
  Open(kEveryGameFormat);
  Write("pitch.fsh", sheet_fixture::Build({Plain("ICE1"), Plain("ICE2")}));
  Write("pitch.tga", sheet_fixture::Build({Plain("TGA1")}));
  CTextureFile file;
  ASSERT_TRUE(file.LoadFile("pitch", 0));
  EXPECT_EQ(file.GetNumEntries(), 2);
  ASSERT_TRUE(file.LoadFile("pitch.tga", 0));
  EXPECT_EQ(file.GetNumEntries(), 1);
  // The same object held a good file a moment ago. A failed load must not leave that one behind:
  // the image is null and there is nothing to make textures from.
  EXPECT_FALSE(file.LoadFile("nothing", 0));
  EXPECT_EQ(file.GetImage(), nullptr);
  EXPECT_EQ(file.CreateTextures(true), 0);
}

TEST_F(TextureFiles, AFileThatIsNoShapeFileLeavesNoImage) {
  Open(kEveryGameFormat);
  std::vector<uint32_t> file = sheet_fixture::Build({Plain("ICE1")});
  // Drops the last four words, 16 bytes, so the data ends before the file it describes does.
  Write("short.fsh", std::vector<uint32_t>(file.begin(), file.end() - 4));
  CTextureFile loaded;
  EXPECT_FALSE(loaded.LoadFile("short", 0));
  EXPECT_EQ(loaded.GetNumEntries(), 0);
  // The refusal has to be reported as well as returned, and the report has to name the check that
  // failed.
  EXPECT_NE(errors.reports().find("FSH_check"), std::string::npos);
}

// The first name in the list stands for the whole sheet, so "ALL,AAAA,BBBB" names two rectangles.
// SHT1 has two, giving one texture each. SHT2 has three, which does not agree, so it falls back to
// a single texture with the entry's label and full size. That makes 2 + 1 = 3.
TEST_F(Textures, NamedRectanglesMakeOneTextureEachWhenTheCountsAgree) {
  Open(kEveryGameFormat);
  // Four numbers per rectangle: x, y, width, height. The second ends at 8 + 8 = 16 and 4 + 12 =
  // 16, exactly on the sheet's edge, which is still inside.
  const std::vector<int32_t> two = {0, 0, 8, 4, 8, 4, 8, 12};
  const std::vector<int32_t> three = {0, 0, 8, 4, 8, 4, 8, 12, 0, 8, 4, 4};
  const std::vector<uint32_t> image = sheet_fixture::Build({
      {"SHT1", sheet_fixture::RawImage(SHAPE_565, 16, 16, {0}), true, "ALL,AAAA,BBBB", true, two},
      {"SHT2", sheet_fixture::RawImage(SHAPE_565, 16, 16, {0}), true, "ALL,AAAA,BBBB", true, three},
  });
  // The cast is needed because the constructor may rewrite entries in place. With 565 supported
  // nothing is converted, so the const image stays as it was.
  CTextureFile file(const_cast<uint32_t*>(image.data()), sheet_fixture::Bytes(image), false);
  ASSERT_EQ(file.CreateTextures(true), 3);
  const struct {
    const char* name;
    int x, y, width, height;
    bool ownsLibraryTexture;
  } expected[] = {{"AAAA", 0, 0, 8, 4, true}, {"BBBB", 8, 4, 8, 12, false}, {"SHT2", 0, 0, 16, 16, true}};
  for (int i = 0; i < 3; ++i) {
    const CTexture* texture = file.GetTexture(i);
    EXPECT_STREQ(texture->GetName(), expected[i].name);
    int x, y, width, height;
    texture->GetRect(&x, &y, &width, &height);
    EXPECT_EQ(x, expected[i].x);
    EXPECT_EQ(y, expected[i].y);
    EXPECT_EQ(width, expected[i].width);
    EXPECT_EQ(height, expected[i].height);
    EXPECT_NE(texture->PeekTAR(), nullptr);
  }
  EXPECT_EQ(file.GetTexture(0)->PeekTAR(), file.GetTexture(1)->PeekTAR()) << "one library texture per entry";
  // A file's own lookup ignores case, unlike the lookup by entry name and the one for a library's
  // loose textures.
  EXPECT_EQ(file.FindTexture("bbbb"), file.GetTexture(1));
  EXPECT_EQ(file.FindTexture("CCCC"), nullptr);
  EXPECT_EQ(file.GetTexture(3), nullptr);
  EXPECT_EQ(file.GetTexture(-1), nullptr);
  // A second call returns the count of the textures already made and does not make them again.
  EXPECT_EQ(file.CreateTextures(true), 3) << "made once";
}

// WIDE ends at 8 + 9 = 17 on a sheet 16 wide and NEGA starts at -1, so neither can be found
// afterwards. The returned count is still 3, so it must not be read as the number of usable
// textures.
TEST_F(Textures, RectanglesOutsideTheirEntryAreSkipped) {
  Open(kEveryGameFormat);
  const std::vector<int32_t> rects = {8, 8, 9, 4, 0, 0, 4, 4, -1, 0, 2, 2};
  const std::vector<uint32_t> image = sheet_fixture::Build(
      {{"SHT1", sheet_fixture::RawImage(SHAPE_565, 16, 16, {0}), true, "ALL,WIDE,GOOD,NEGA", true, rects}});
  CTextureFile file(const_cast<uint32_t*>(image.data()), sheet_fixture::Bytes(image), false);
  ASSERT_EQ(file.CreateTextures(true), 3);
  EXPECT_EQ(file.FindTexture("WIDE"), nullptr);
  EXPECT_EQ(file.FindTexture("NEGA"), nullptr);
  ASSERT_NE(file.FindTexture("GOOD"), nullptr);
  // The first rectangle was skipped, so the job of making the shared library texture has to pass
  // to the first one kept, not to the first one listed.
  EXPECT_NE(file.FindTexture("GOOD")->PeekTAR(), nullptr) << "the first texture kept owns the library texture";
}

// 300 is no power of two, so that entry is left without a library texture. PeekTAR only looks and
// stays null; GetTAR makes the texture on first use and returns the same one from then on.
TEST_F(Textures, OnlyPowerOfTwoEntriesGetALibraryTextureAtCreation) {
  Open(kEveryGameFormat);
  const std::vector<uint32_t> image = sheet_fixture::Build({Plain("WIDE", 512, 256), Plain("ODD ", 300, 256)});
  CTextureFile file(const_cast<uint32_t*>(image.data()), sheet_fixture::Bytes(image), false);
  ASSERT_EQ(file.CreateTextures(true), 2);
  EXPECT_NE(file.GetTexture(0)->PeekTAR(), nullptr);
  EXPECT_EQ(file.GetTexture(1)->PeekTAR(), nullptr);
  QXGL::TAR* made = file.GetTexture(1)->GetTAR();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->clampMode, 2);
  EXPECT_EQ(file.GetTexture(1)->GetTAR(), made);
}

// A part of a sheet is pulled in by 0.75 pixel on each side: x 16 to 32 becomes 16.75 to 31.25,
// and y 8 to 40 becomes 8.75 to 39.25, each divided by 64. Clamp mode 1 uses the exact edges. The
// width and height handed back are never inset.
TEST_F(Textures, UVRectanglesAreInsetUnlessTheModeIsOne) {
  Open(kEveryGameFormat);
  const std::vector<uint32_t> image = sheet_fixture::Build({Plain("SHT1", 64, 64)});
  auto* entry = const_cast<Shape*>(FSH_entry(image.data(), 0));
  CTexture texture;
  float u0, v0, u1, v1, width, height;
  // A texture covering its whole entry returns false and plain 0 to 1 coordinates; true means the
  // coordinates describe a part.
  texture.Init(entry, "WHOL", false);
  EXPECT_FALSE(texture.GetUVRect(&u0, &v0, &u1, &v1, &width, &height));
  EXPECT_EQ(u0, 0.0f);
  EXPECT_EQ(v1, 1.0f);
  EXPECT_EQ(width, 64.0f);
  texture.InitRect(entry, "PART", 16, 8, 16, 32, false);
  EXPECT_TRUE(texture.GetUVRect(&u0, &v0, &u1, &v1, &width, &height)) << "no library texture yet";
  EXPECT_FLOAT_EQ(u0, 16.75f / 64);
  EXPECT_FLOAT_EQ(u1, 31.25f / 64);
  EXPECT_FLOAT_EQ(v0, 8.75f / 64);
  EXPECT_FLOAT_EQ(v1, 39.25f / 64);
  EXPECT_EQ(width, 16.0f);
  EXPECT_EQ(height, 32.0f);
  ASSERT_NE(texture.GetTAR(), nullptr);
  EXPECT_TRUE(texture.GetUVRect(&u0, &v0, &u1, &v1, &width, &height)) << "mode 2";
  EXPECT_FLOAT_EQ(u0, 16.75f / 64);
  // Changed directly on the library texture, which shows that GetUVRect reads the mode at each
  // call and does not keep an earlier result.
  texture.GetTAR()->clampMode = 1;
  EXPECT_TRUE(texture.GetUVRect(&u0, &v0, &u1, &v1, &width, &height));
  EXPECT_FLOAT_EQ(u0, 16.0f / 64);
  EXPECT_FLOAT_EQ(u1, 32.0f / 64);
  EXPECT_FLOAT_EQ(v0, 8.0f / 64);
  EXPECT_FLOAT_EQ(v1, 40.0f / 64);
}

// One DXT1 block whose sixteen pixels all take colour 0 (pure red in 565).
const std::vector<uint8_t> kRedDxt1Block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};

// The sizes explain the halving. DXT1 at 256 x 256 takes 64 x 64 blocks of 8 bytes, 32768 in all;
// 16-bit pixels at full size would need 131072, but at 128 x 128 they need exactly 32768. So the
// new pixels fill the old space and nothing behind them has to move.
TEST_F(Textures, DXT1WithoutSupportBecomesAHalvedEntryInTheSameBytes) {
  Open(kPlainFormats);
  std::vector<uint32_t> image = sheet_fixture::Build(
      {{"DXT1", sheet_fixture::RawImage(SHAPE_DXT1, 256, 256, kRedDxt1Block), true, "RED", false, {}},
       Plain("NEXT")});
  // Copied by value, because the constructor below overwrites this header in place.
  const Shape before = *FSH_entry(image.data(), 0);
  // Four header words come first, then a label and an offset for each entry, so word 7 is the
  // offset of the second entry.
  const uint32_t secondOffset = image[7];
  CTextureFile file(image.data(), sheet_fixture::Bytes(image), false);
  ASSERT_NE(file.GetImage(), nullptr);
  const Shape* entry = FSH_entry(image.data(), 0);
  EXPECT_EQ(entry->type(), 0x7E);
  EXPECT_EQ(entry->width, 128);
  EXPECT_EQ(entry->height, 128);
  EXPECT_EQ(entry->next(), before.next()) << "the blocks after the pixels stay where they were";
  EXPECT_EQ(SHAPE_datasize(entry), 128 * 128 * 2);
  EXPECT_EQ(image[7], secondOffset);
  ASSERT_NE(SHAPE_findname(entry), nullptr);
  EXPECT_STREQ(SHAPE_findname(entry), "RED");
  // 0xFC00 is the alpha bit 0x8000 plus five full red bits, 0x7C00. The opposite corner is read
  // too, so a conversion that stops early is noticed.
  EXPECT_EQ(SHAPE_getpixel(entry, 0, 0, 0), 0xFC00u) << "opaque red in 1555";
  EXPECT_EQ(SHAPE_getpixel(entry, 127, 127, 0), 0xFC00u);
  EXPECT_TRUE(FSH_check(image.data(), sheet_fixture::Bytes(image)));
  ASSERT_EQ(file.CreateTextures(true), 2);
  EXPECT_NE(file.FindTexture("DXT1")->PeekTAR(), nullptr);
}

// Halving the picture must halve its rectangles too. ODD covers x 3 to 12 and y 1 to 6, which
// halves to 1.5 to 6 and 0.5 to 3. The start is rounded down and the far edge kept, giving x 1, y
// 0 and a size of 5 x 3, so no covered pixel is lost.
TEST_F(Textures, AHalvedSheetsRectanglesNameTheSameParts) {
  Open(kPlainFormats);
  // 16 x 8 in DXT1: two 8 x 8 halves, and an odd rectangle across them.
  const std::vector<int32_t> rects = {0, 0, 8, 8, 8, 0, 8, 8, 3, 1, 9, 5};
  std::vector<uint32_t> image = sheet_fixture::Build(
      {{"SHT1", sheet_fixture::RawImage(SHAPE_DXT1, 16, 8, kRedDxt1Block), true, "all,LEFT,RGHT,ODD", true, rects}});
  CTextureFile file(image.data(), sheet_fixture::Bytes(image), false);
  ASSERT_EQ(FSH_entry(image.data(), 0)->width, 8);
  ASSERT_EQ(file.CreateTextures(false), 3);
  const struct {
    const char* name;
    int x, y, width, height;
  } expected[] = {{"LEFT", 0, 0, 4, 4}, {"RGHT", 4, 0, 4, 4}, {"ODD", 1, 0, 5, 3}};
  for (const auto& row : expected) {
    const CTexture* texture = file.FindTexture(row.name);
    ASSERT_NE(texture, nullptr) << row.name;
    int x, y, width, height;
    texture->GetRect(&x, &y, &width, &height);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({row.x, row.y, row.width, row.height}))
        << row.name;
  }
}

// Compressed types lose half their width: DXT3 at 8 x 8 takes 64 bytes, and 16-bit pixels would
// need 128. 8888 and 888 shrink by conversion and keep their size. 565 is supported and stays;
// SHAPE_LUMALPHA has no fallback and also stays.
TEST_F(Textures, ConversionsFollowTheFallbackTable) {
  Open(kPlainFormats);
  const struct {
    uint8_t type;
    int width;
    uint8_t converted;
    int convertedWidth;
  } rows[] = {{SHAPE_DXT1, 8, 0x7E, 4}, {SHAPE_DXT3, 8, 0x6D, 4}, {SHAPE_DXT5, 8, 0x6D, 4},
              {SHAPE_8888, 8, 0x6D, 8}, {SHAPE_888, 8, 0x7E, 8},  {SHAPE_565, 8, 0x78, 8},
              {SHAPE_LUMALPHA, 8, 0x65, 8}};
  for (const auto& row : rows) {
    std::vector<uint32_t> image =
        sheet_fixture::Build({{"CONV", sheet_fixture::RawImage(row.type, row.width, row.width, {0xFF}), false, "",
                               false, {}}});
    CTextureFile file(image.data(), sheet_fixture::Bytes(image), false);
    const Shape* entry = FSH_entry(image.data(), 0);
    // The int is needed for the message: a uint8_t would be printed as a character.
    EXPECT_EQ(entry->type(), row.converted) << std::hex << int{row.type};
    EXPECT_EQ(entry->width, row.convertedWidth) << std::hex << int{row.type};
  }
}

// The limit counts the 16-byte header and the new pixels: 16 + 8 x 8 x 2 = 144. With 143 bytes the
// entry must stay untouched, and 144 is just enough. False also comes back when there is nothing
// to convert, as the last call shows.
TEST_F(Textures, AConversionThatWouldNotFitLeavesTheEntry) {
  Open(kPlainFormats);
  std::vector<uint32_t> image =
      sheet_fixture::Build({{"BIG ", sheet_fixture::RawImage(SHAPE_8888, 8, 8, {0x80}), false, "", false, {}}});
  auto* entry = const_cast<Shape*>(FSH_entry(image.data(), 0));
  EXPECT_FALSE(CTextureFile::ConvertEntry(entry, 16 + 8 * 8 * 2 - 1));
  EXPECT_EQ(entry->type(), SHAPE_8888);
  EXPECT_TRUE(CTextureFile::ConvertEntry(entry, 16 + 8 * 8 * 2));
  EXPECT_EQ(entry->type(), SHAPE_4444);
  EXPECT_FALSE(CTextureFile::ConvertEntry(entry, 1000)) << "already held";
}

// Two entries whose blocks overlap (fuzz findings): converting the first
// rewrote the second's attachment chain before the second was read, and its
// conversion then walked out of the file; in the second file, halving one
// entry's rectangles rewrote the chain of another. Every entry is now read
// first, and every rectangle block found before any is halved.
TEST_F(Textures, OverlappingEntriesAreAllReadBeforeAnyIsWritten) {
  Open(kPlainFormats);
  const std::vector<std::vector<uint8_t>> files = {
      {0x53, 0x48, 0x50, 0x49, 0x6d, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x47, 0x33, 0x35, 0x34, 0x66, 0x61,
       0x69, 0x6c, 0x20, 0x00, 0x00, 0x00, 0x6c, 0x6f, 0x6e, 0x67, 0x40, 0x00, 0x00, 0x00, 0x7f, 0x00, 0x00, 0x00,
       0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0xff, 0x00, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00,
       0x00, 0xfe, 0xff, 0xff, 0xff, 0xf7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x00, 0x6c, 0x6f, 0x6e, 0x67, 0x6e, 0x61, 0x6d,
       0x65, 0x00},
      {0x53, 0x48, 0x50, 0x49, 0x6d, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x47, 0x33, 0x35, 0x34, 0x66, 0x61,
       0x69, 0x6c, 0x20, 0x00, 0x00, 0x00, 0x6c, 0x6f, 0x6e, 0x6d, 0x40, 0x00, 0x00, 0x00, 0x7f, 0x00, 0x00, 0x00,
       0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0xff, 0x00, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00,
       0x00, 0xfe, 0xff, 0xff, 0xff, 0xf7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x00, 0x6c, 0x6f, 0x6e, 0x67, 0x6e, 0x61, 0x6d,
       0x65, 0x00}};
  for (const std::vector<uint8_t>& bytes : files) {
    // Rounded up to whole words, so 10 bytes would take 3 words. The file is still given the exact
    // byte count, so the padding does not count as part of it.
    std::vector<uint32_t> image((bytes.size() + 3) / 4);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    CTextureFile file(image.data(), bytes.size(), false);
    // Refusing the file is as good a result as converting it; what may not happen is a kept image
    // that fails the check.
    if (file.GetImage()) {
      EXPECT_TRUE(FSH_check(file.GetImage(), bytes.size())) << "a kept file is whole";
    }
  }
}

// Fills a texture owned by the caller without CreateTextures having run. The texture refers to the
// entry inside the image, not to a copy, and an index past the last entry is refused.
TEST_F(Textures, EntriesAreFoundByIndexAndByLabelOrName) {
  Open(kEveryGameFormat);
  const std::vector<uint32_t> image = sheet_fixture::Build({Plain("ONE "), Plain("TWO ")});
  CTextureFile file(const_cast<uint32_t*>(image.data()), sheet_fixture::Bytes(image), false);
  CTexture texture;
  ASSERT_TRUE(file.InitTexture(1, texture));
  EXPECT_STREQ(texture.GetName(), "TWO ");
  EXPECT_EQ(texture.GetEntry(), FSH_entry(image.data(), 1));
  EXPECT_FALSE(file.InitTexture(2, texture));
  ASSERT_TRUE(file.InitTextureByName("ONE ", texture));
  EXPECT_EQ(texture.GetEntry(), FSH_entry(image.data(), 0));
  EXPECT_FALSE(file.InitTextureByName("one ", texture)) << "exact names";
}

// With three file slots and two loose slots the numbers run: loose 0 and 1, the first file's three
// textures 2 to 4, the second file's five 5 to 9. File slot 1 is left empty and takes up no
// numbers, whereas an empty loose slot does.
TEST_F(Textures, LibraryNumbersLooseSlotsThenEachFilesTextures) {
  Open(kEveryGameFormat);
  const std::vector<uint32_t> three = sheet_fixture::Build({Plain("A0  "), Plain("A1  "), Plain("A2  ")});
  const std::vector<uint32_t> five =
      sheet_fixture::Build({Plain("B0  "), Plain("B1  "), Plain("B2  "), Plain("B3  "), Plain("B4  ")});
  CTextureLibrary library(3, 2);
  auto* first = RENDER_New<CTextureFile>("CTextureFile", const_cast<uint32_t*>(three.data()),
                                         sheet_fixture::Bytes(three), false);
  auto* second = RENDER_New<CTextureFile>("CTextureFile", const_cast<uint32_t*>(five.data()),
                                          sheet_fixture::Bytes(five), false);
  // The final true hands the object to the library, which then deletes it; that is why these come
  // from RENDER_New and are not deleted here.
  library.SetFile(0, first, true);
  library.SetFile(2, second, true);
  library.CreateTextures();
  auto* loose = RENDER_New<CTexture>("CTexture");
  loose->Init(const_cast<Shape*>(FSH_entry(three.data(), 0)), "LOOS", false);
  library.SetTexture(0, loose, true);
  EXPECT_EQ(library.GetTexture(0), loose);
  EXPECT_EQ(library.GetTexture(1), nullptr) << "an empty loose slot still counts";
  EXPECT_EQ(library.GetTexture(4), first->GetTexture(2));
  EXPECT_EQ(library.GetTexture(5), second->GetTexture(0));
  EXPECT_EQ(library.GetTexture(9), second->GetTexture(4));
  EXPECT_EQ(library.GetTexture(10), nullptr);
  EXPECT_EQ(library.FindTexture("LOOS"), loose);
  EXPECT_EQ(library.FindTexture("b3  "), second->GetTexture(3));
  EXPECT_EQ(library.FindTexture("loos"), nullptr) << "loose names are exact";
  library.SetFile(7, first, false);  // outside: refused
  EXPECT_EQ(library.GetFile(0), first);
}

// The manager has room for five libraries and six are offered, so the last stays out until a slot
// is freed. Adding a library publishes its entries as global symbols, and removing it takes them
// back.
TEST_F(Textures, TheManagerPublishesRegisteredNamesAndHoldsFiveLibraries) {
  Open(kEveryGameFormat);
  // Taken before the manager exists, so the comparison at the end covers the manager, the
  // libraries and what they own.
  const int32_t blocksBefore = RenderAllocator().BlockCount();
  const std::vector<uint32_t> image = sheet_fixture::Build({Plain("RINK")});
  CTextureManager::Create(25, 5);
  CTextureManager::Create(1, 1);  // one manager only
  CTextureManager* manager = CTextureManager::Get();
  ASSERT_NE(manager, nullptr);
  CTextureLibrary* libraries[6];
  for (auto*& library : libraries) library = RENDER_New<CTextureLibrary>("CTextureLibrary", 1, 1);
  libraries[0]->SetFile(0, RENDER_New<CTextureFile>("CTextureFile", const_cast<uint32_t*>(image.data()),
                                                    sheet_fixture::Bytes(image), false),
                        true);
  auto* loose = RENDER_New<CTexture>("CTexture");
  loose->Init(const_cast<Shape*>(FSH_entry(image.data(), 0)), "lamp", false);
  libraries[0]->SetTexture(0, loose, true);
  bool found = false;
  for (CTextureLibrary* library : libraries) manager->AddLibrary(library);
  // An entry from a file is published as "shape_" plus its label, a loose texture under its bare
  // name. Both symbols lead to the entry in the image.
  EXPECT_EQ(QXGL::FindGlobalSymbol("shape_RINK", found), FSH_entry(image.data(), 0));
  EXPECT_TRUE(found);
  EXPECT_EQ(QXGL::FindGlobalSymbol("lamp", found), FSH_entry(image.data(), 0));
  manager->RemoveLibrary(libraries[5]);  // never added: ignored
  manager->RemoveLibrary(libraries[0]);
  QXGL::FindGlobalSymbol("shape_RINK", found);
  EXPECT_FALSE(found);
  QXGL::FindGlobalSymbol("lamp", found);
  EXPECT_FALSE(found);
  manager->AddLibrary(libraries[5]);  // the freed slot takes it
  manager->RemoveLibrary(libraries[5]);

  // -1 means that nothing was ever added. It stays -1 through a release and becomes 0 only when
  // textures that were added have been released.
  EXPECT_EQ(manager->GetUsedCount(), -1);
  manager->ReleaseTextures();
  EXPECT_EQ(manager->GetUsedCount(), -1) << "nothing used yet";
  // The block comes from the render allocator and is not freed here; ReleaseTextures has to return
  // it, or the block count at the end would not match.
  EXPECT_TRUE(manager->AddTexture(RenderAllocator().Allocate("texture block", 32, 0)));
  EXPECT_EQ(manager->GetUsedCount(), 1);
  manager->ReleaseTextures();
  EXPECT_EQ(manager->GetUsedCount(), 0);
  // Libraries 0 and 5 were removed above, so these are the four still registered. They are taken
  // out before they are deleted, so the manager holds no pointer to a deleted library.
  for (int i = 1; i < 5; ++i) manager->RemoveLibrary(libraries[i]);
  for (CTextureLibrary* library : libraries) RENDER_Delete(library);
  CTextureManager::Destroy();
  EXPECT_EQ(CTextureManager::Get(), nullptr);
  EXPECT_EQ(RenderAllocator().BlockCount(), blocksBefore);
}

}  // namespace
