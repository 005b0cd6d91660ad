/*
 * Checks how TARs share, count and release textures, how bad or missing shapes are turned into the
 * fail picture, and how module records and run-time setting strings become TAR settings. Most
 * tests build a shape file in memory, place a TAR over it and look at the shared record, which
 * lies in the entry's information attachment. The Textures fixture opens the device and redirects
 * the library's printing into one string, so that messages can be compared. Name and format tables
 * and the built-in fail shape are tested without a device.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/shape_container.h"
#include "qxgl/textures/tar_constructors.h"
#include "qxgl/textures/tar_shared.h"
#include "texture_fixture.h"

namespace texture_test {
namespace {

// Holds the text that Collect gathers. It outlives the single test, so Textures::SetUp clears it.
std::string& Printed() {
  static std::string printed;
  return printed;
}

// Serves as the library's print function, which is a plain function pointer and carries no state,
// hence the static string. Text beyond 511 characters is cut, while the return value is the full
// length.
int Collect(const char* format, va_list arguments) {
  char line[512];
  const int n = std::vsnprintf(line, sizeof line, format, arguments);
  Printed() += line;
  return n;
}

// Two bytes a pixel, so 8 x 8 gives 128 bytes. The colour does not matter, as no test in this
// group reads pixels back.
std::vector<uint8_t> Solid565(int width, int height) { return std::vector<uint8_t>(width * height * 2, 0x1F); }

// An 8 x 8 entry of the type, with or without an information attachment.
EntrySpec Solid(const char* name, uint8_t type = 0x78, bool info = true, uint16_t infoLength = 0) {
  // The data has the 16-bit size whatever type is asked for; the type byte alone makes the entry
  // unusual.
  EntrySpec entry = MakeEntry(name, type, 8, 8, Solid565(8, 8));
  entry.info = info;
  entry.infoLength = infoLength;
  return entry;
}

// Has 64 one-byte pixels, all index 3. The palette takes four bytes an entry, so 16 entries make
// 64 bytes and 256 make 1024.
EntrySpec Paletted(const char* name, int paletteEntries) {
  EntrySpec entry = MakeEntry(name, 0x7B, 8, 8, std::vector<uint8_t>(64, 3));
  entry.palette.assign(paletteEntries * 4, 0x40);
  return entry;
}

class Textures : public TextureDevice {
 protected:
  void SetUp() override {
    // The device opens first, so anything printed on the way is cleared and does not disturb the
    // exact comparisons of messages.
    TextureDevice::SetUp();
    Printed().clear();
    QXGL::SetPrintFunction(Collect);
  }
  void TearDown() override {
    // Unhooked before the device goes down, so that shutdown does not print into the string.
    QXGL::SetPrintFunction(nullptr);
    TextureDevice::TearDown();
  }
  // A fresh TAR in raw memory, as a module or the library would hold one.
  static QXGL::TAR* Raw(std::vector<uint32_t>& memory) {
    // Word storage gives the 4-byte alignment, and the TAR starts as zero bytes. No constructor or
    // destructor runs: the caller must call Release and keep the vector unchanged while the TAR is
    // in use.
    memory.assign(sizeof(QXGL::TAR) / 4, 0);
    return reinterpret_cast<QXGL::TAR*>(memory.data());
  }
};

// Follows the entry's chain of blocks: the low byte of a header word is the block type, the upper
// 24 bits the distance to the next block. For Solid, 16 header bytes and 128 pixel bytes put the
// information block at 144 and its content at 160. The entry must have such a block, since the
// last block's distance is 0 and the walk would stand still there.
const uint8_t* InfoContent(std::vector<uint32_t>& file) {
  const Shape* entry = Entry(file, 0);
  const auto* block = reinterpret_cast<const uint8_t*>(entry);
  while (block[0] != 0x69) block += *reinterpret_cast<const uint32_t*>(block) >> 8;
  return block + 16;
}

TEST_F(Textures, TwoTARsOverOneEntryShareOneTextureUntilBothAreReleased) {
  std::vector<uint32_t> file = BuildShapeFile({Solid("ice0")});
  std::vector<uint32_t> memoryA, memoryB;
  QXGL::TAR& a = *Raw(memoryA);
  QXGL::TAR& b = *Raw(memoryB);
  a.InitFromShape(Entry(file, 0));
  b.InitFromShape(Entry(file, 0));
  ASSERT_NE(a.GetTexture(), nullptr);
  EXPECT_EQ(a.GetTexture(), b.GetTexture());
  const QXGL::TARPrivate::Shared* record = a.SharedRecord();
  ASSERT_NE(record, nullptr);
  // The content opens with the four-character marker, and the record follows it.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(record), InfoContent(file) + 4) << "kept in the entry's own memory";
  EXPECT_EQ(record->count, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(InfoContent(file)), 4), "USED");

  a.Release();
  EXPECT_EQ(record->count, 1);
  EXPECT_NE(b.GetTexture(), nullptr);
  b.Release();
  // The record can still be read after the last release because it lies in the file's memory,
  // which the vector owns. The marker stays in place as well.
  EXPECT_EQ(record->count, 0);
  EXPECT_EQ(b.GetTexture(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(InfoContent(file)), 4), "USED");
}

TEST_F(Textures, SharingFromAnotherTARAndMakingOneOfItsOwnLeaveTheEntryAlone) {
  std::vector<uint32_t> file = BuildShapeFile({Solid("ice0"), Solid("ice1")});
  std::vector<uint32_t> memoryA, memoryB;
  QXGL::TAR& a = *Raw(memoryA);
  QXGL::TAR& b = *Raw(memoryB);
  a.InitFromShape(Entry(file, 0));
  b.InitFromShape(Entry(file, 1));
  // Taken before ShareFrom, because afterwards b's SharedRecord is the one it shares with a.
  const QXGL::TARPrivate::Shared* second = b.SharedRecord();
  // Set beforehand to show that sharing takes over the texture but not the wrap settings.
  b.addressU = QXGL::kMirror;
  b.ShareFrom(a);
  EXPECT_EQ(b.GetTexture(), a.GetTexture());
  EXPECT_EQ(a.SharedRecord()->count, 2);
  EXPECT_EQ(second->count, 0) << "the record it left";
  EXPECT_EQ(b.addressU, QXGL::kMirror);

  // Although a already uses this entry, CreateFromShape makes a separate texture with a record of
  // its own, so a's count stays at 2.
  QXGL::TAR* own = QXGL::TAR::CreateFromShape(Entry(file, 0));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->GetTexture(), nullptr);
  EXPECT_NE(own->GetTexture(), a.GetTexture());
  EXPECT_TRUE(own->SharedRecord()->flags & QXGL::TARPrivate::kLibraryAllocated);
  EXPECT_EQ(a.SharedRecord()->count, 2);
  // Delete matches CreateFromShape, whereas a and b lie in the test's own vectors and are merely
  // released.
  QXGL::TAR::Delete(own);
  a.Release();
  b.Release();
}

// InitFromShape needs the information attachment to hold the shared record and falls back to the
// fail shape without it. SetShape accepts the same entry.
TEST_F(Textures, AnEntryWithoutInformationShowsTheFailPictureUntilMovedThere) {
  std::vector<uint32_t> file = BuildShapeFile({Solid("bare", 0x78, false)});
  std::vector<uint32_t> memory;
  QXGL::TAR& tar = *Raw(memory);
  tar.InitFromShape(Entry(file, 0));
  EXPECT_EQ(tar.GetShape(), QXGL::FailShape());
  tar.addressU = QXGL::kMirror;
  EXPECT_TRUE(tar.SetShape(Entry(file, 0)));
  EXPECT_EQ(tar.GetShape(), Entry(file, 0));
  EXPECT_NE(tar.GetTexture(), nullptr);
  EXPECT_EQ(tar.addressU, QXGL::kMirror) << "settings stay";
  tar.Release();
}

// An entry that is well formed as part of a file but unusable as a texture.
struct HostileCase {
  const char* name;
  EntrySpec entry;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileEntries : public Textures, public testing::WithParamInterface<HostileCase> {};

// Two checks are told apart here: FSH_check accepts the file's layout, while CheckTextureShape
// refuses the entry. InitFromShape must end up on the fail shape and not on the refused one.
TEST_P(HostileEntries, AreRefusedAndShowTheFailPicture) {
  std::vector<uint32_t> file = BuildShapeFile({GetParam().entry});
  ASSERT_TRUE(FSH_check(file.data(), file.size() * 4)) << "the file itself is readable";
  EXPECT_FALSE(QXGL::CheckTextureShape(Entry(file, 0)));
  std::vector<uint32_t> memory;
  QXGL::TAR& tar = *Raw(memory);
  tar.InitFromShape(Entry(file, 0));
  EXPECT_EQ(tar.GetShape(), QXGL::FailShape());
  // Looks just for the function's name, so the rest of the wording may change.
  EXPECT_NE(Printed().find("QXGL::CheckTextureShape"), std::string::npos);
  tar.Release();
}

// The first case has 8 bytes of information, which leaves 4 after the marker. The second has 16
// palette entries where a full palette has 256. The third uses type 0x66, for which ShapeD3DFormat
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HostileEntries,
    testing::Values(
        HostileCase{"InformationTooSmallForTheRecord", Solid("tiny", 0x78, true, 8)},
        HostileCase{"PaletteOfSixteenEntries", Paletted("pal6", 16)},
        HostileCase{"TypeWithoutAFormat", Solid("six0", 0x66)}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A file may arrive with the marker already set, as if saved while in use. What the record then
// holds must not be taken for live data.
TEST_F(Textures, AStoredRecordThatAlreadyReadsUsedStartsAfresh) {
  std::vector<uint32_t> file = BuildShapeFile({Solid("ice0")});
  auto* content = const_cast<uint8_t*>(InfoContent(file));
  std::memcpy(content, "USED", 4);
  // With the marker this fills 60 of the 64 bytes. Had the stored count been kept, it would be
  // 0x7F7F7F80 after the first use instead of 1.
  std::memset(content + 4, 0x7F, 56);  // a count and a resource number from nowhere
  std::vector<uint32_t> memory;
  QXGL::TAR& tar = *Raw(memory);
  tar.InitFromShape(Entry(file, 0));
  ASSERT_NE(tar.SharedRecord(), nullptr);
  EXPECT_EQ(tar.SharedRecord()->count, 1);
  EXPECT_NE(tar.GetTexture(), nullptr);
  tar.Release();
}

// Pairs the two settings stored in a record with the three address modes they must turn into.
struct ModuleCase {
  const char* name;
  int32_t uSetting, vSetting;
  int32_t u, v, w;
  const char* message;  // printed, or empty
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.name; }

class ModuleRecords : public Textures, public testing::WithParamInterface<ModuleCase> {};

TEST_P(ModuleRecords, TakeTheirShapeAndWrapSettings) {
  const ModuleCase& c = GetParam();
  std::vector<uint32_t> file = BuildShapeFile({Solid("ice0")});
  // The constructor finds the shape through the symbol made of "shape_" and the record's
  // four-character name.
  QXGL::AddGlobalSymbol("shape_ice0", Entry(file, 0));
  // Twelve words are the 48 bytes of a record. The filler is not zero, so a field that the
  // constructor fails to set shows up.
  std::vector<uint32_t> record(12, 0xEEEEEEEEu);
  // The name occupies bytes 4 to 7, without a terminating zero.
  std::memcpy(reinterpret_cast<uint8_t*>(record.data()) + 4, "ice0", 4);
  record[5] = 4;  // maximum anisotropy, kept
  record[7] = static_cast<uint32_t>(c.uSetting);
  record[8] = static_cast<uint32_t>(c.vSetting);
  Constructors::TARConstructor(record.data(), nullptr, "ice");
  // The TAR is made in place, so from here on the record's memory is read as a TAR.
  auto& tar = *reinterpret_cast<QXGL::TAR*>(record.data());
  EXPECT_EQ(tar.GetShape(), Entry(file, 0));
  EXPECT_EQ(tar.maxAnisotropy, 4);
  EXPECT_EQ(tar.addressU, c.u);
  EXPECT_EQ(tar.addressV, c.v);
  EXPECT_EQ(tar.addressW, c.w);
  // The record supplies neither the stage nor the filters; these are the constructor's own
  // defaults.
  EXPECT_EQ(tar.stage, 0);
  EXPECT_EQ(tar.filter, 2);
  EXPECT_EQ(tar.mipFilter, 2);
  // Compared in full, so a valid record must print nothing at all.
  EXPECT_EQ(Printed(), c.message);
  Constructors::TARRelease(&tar);
}

// Setting 0 becomes mode 3 (clamp) and 1 becomes mode 1 (wrap); anything else prints a message and
// counts as wrap. The W mode follows U, as the first two cases show: U and W are both 3, then both
// 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, ModuleRecords,
    testing::Values(ModuleCase{"ClampUWrapV", 0, 1, 3, 1, 3, ""}, ModuleCase{"WrapUClampV", 1, 0, 1, 3, 1, ""},
                    ModuleCase{"InvalidU", 2, 1, 1, 1, 1,
                               "Constructors::TARConstructor() -- ERROR: Invalid U wrap/clamp setting '2'. See "
                               "QXGL::FilterMode.\n"},
                    ModuleCase{"InvalidV", 1, 7, 1, 1, 1,
                               "Constructors::TARConstructor() -- ERROR: Invalid V wrap/clamp setting '7'. See "
                               "QXGL::FilterMode.\n"}),
    [](const testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.name); });

// The loader keeps other typed objects off a TAR's 48-byte module record.
TEST_F(Textures, TheModuleTypeRegistersItsRecordSizeForTheOverlapCheck) {
  EXPECT_EQ(QXGL::FindRuntimeRecordBytes(QXGL::ModuleObjectTypeTable(), "QXGL::TAR"), 48u);
}

TEST_F(Textures, AModuleRecordNamingAMissingShapeShowsTheFailPicture) {
  std::vector<uint32_t> record(12, 0);
  std::memcpy(reinterpret_cast<uint8_t*>(record.data()) + 4, "gone", 4);
  // Both settings are valid, which leaves the unknown name as the one thing wrong with the record.
  record[7] = record[8] = 1;
  Constructors::TARConstructor(record.data(), nullptr, "gone");
  auto& tar = *reinterpret_cast<QXGL::TAR*>(record.data());
  EXPECT_EQ(tar.GetShape(), QXGL::FailShape());
  Constructors::TARRelease(&tar);
}

// "ice0,3" asks for three TARs over one shape. The array is returned with or without a UID; the
// flag alone tells the caller whether it is to be kept.
TEST_F(Textures, ARuntimeArraySharesOneTextureAndIsKeptOnlyWithAUid) {
  std::vector<uint32_t> file = BuildShapeFile({Solid("ice0")});
  QXGL::AddGlobalSymbol("shape_ice0", Entry(file, 0));
  for (const bool withUid : {true, false}) {
    uintptr_t count = 0;
    bool ok = false;
    auto* tars = static_cast<QXGL::TAR*>(Constructors::RuntimeAllocTARConstructor(
        withUid ? "SHAPENAME=ice0,3;UID=1" : "SHAPENAME=ice0,3", nullptr, &count, &ok, "RUNTIME_ALLOC::x"));
    ASSERT_NE(tars, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ok, withUid);
    EXPECT_EQ(tars[0].GetShape(), Entry(file, 0));
    EXPECT_EQ(tars[1].GetTexture(), tars[0].GetTexture());
    EXPECT_EQ(tars[2].GetTexture(), tars[0].GetTexture());
    // Also 3 on the second pass, which shows that the release at the end of the first brought the
    // count back to zero.
    EXPECT_EQ(tars[0].SharedRecord()->count, 3);
    Constructors::RuntimeAllocTARRelease(tars, count);
  }
}

// Settings are separated by semicolons, may stand before or after SHAPENAME, and the later one
// wins: FM_POINT gives way to FM_QUINCUNX, which is -1. SetClampMode sets all directions to mirror
// (2), then SetClampV replaces V alone with border (4).
TEST_F(Textures, RuntimeSettingsComeFromTheirNamesAndNoShapeNameMakesNothing) {
  std::vector<uint32_t> file = BuildShapeFile({Solid("ice0")});
  QXGL::AddGlobalSymbol("shape_ice0", Entry(file, 0));
  uintptr_t count = 0;
  bool ok = false;
  auto* tars = static_cast<QXGL::TAR*>(Constructors::RuntimeAllocTARConstructor(
      "SetFilterMode=QXGL::FM_POINT;SHAPENAME=ice0,2;SetFilterMode=QXGL::FM_QUINCUNX;SetClampMode=QXGL::CM_MIRROR;"
      "PCEXTOBJ_SetClampV=QXGL::PCCM_BORDER;PCEXTOBJ_SetStage=QXGL::STAGE_THREE;PCEXTOBJ_SetAnisotropy=8;"
      "SetMIPMAPLODBias=-0.5;SetMIPMAPMode=QXGL::MMM_NEAREST;SetMIPMAPMode=QXGL::MMM_BOGUS",
      nullptr, &count, &ok, "RUNTIME_ALLOC::x"));
  ASSERT_NE(tars, nullptr);
  for (uintptr_t i = 0; i < count; ++i) {
    EXPECT_EQ(tars[i].filter, -1);
    EXPECT_EQ(tars[i].clampMode, 2);
    EXPECT_EQ(tars[i].addressU, 2);
    EXPECT_EQ(tars[i].addressV, 4);
    EXPECT_EQ(tars[i].stage, 2);
    EXPECT_EQ(tars[i].maxAnisotropy, 8);
    EXPECT_FLOAT_EQ(tars[i].mipMapLodBias, -0.5f);
    EXPECT_EQ(tars[i].mipFilter, 0) << "the unknown name counts as 0";
  }
  // Printed once although two TARs were made, so the string is not parsed again for each of them.
  EXPECT_EQ(Printed(), "INTERNAL ERROR: Invalid TAR api function parameter 'QXGL::MMM_BOGUS'\n");
  Constructors::RuntimeAllocTARRelease(tars, count);

  // Without SHAPENAME the result is null, yet the count is still written, as 1.
  EXPECT_EQ(Constructors::RuntimeAllocTARConstructor("UID=1;SetFilterMode=QXGL::FM_POINT", nullptr, &count, &ok, ""),
            nullptr);
  EXPECT_EQ(count, 1u);
}

// The two parsers know separate sets of names. Both give 0 for an unknown one, which is also the
// proper value of MMM_OFF and STAGE_ONE, so a caller cannot tell the cases apart by the result.
TEST(TARNames, HaveTheirValues) {
  const struct {
    const char* text;
    int32_t value;
  } parameters[] = {{"QXGL::CM_CLAMP", 3},     {"QXGL::CM_WRAP", 1},          {"QXGL::CM_MIRROR", 2},
                    {"QXGL::FM_POINT", 1},     {"QXGL::FM_BILINEAR", 2},      {"QXGL::FM_ANISOTROPIC", 3},
                    {"QXGL::FM_QUINCUNX", -1}, {"QXGL::FM_GAUSSIANCUBIC", 5}, {"QXGL::MMM_OFF", 0},
                    {"QXGL::MMM_NEAREST", 1},  {"QXGL::MMM_LINEAR", 2}},
    values[] = {{"QXGL::STAGE_ONE", 0},   {"QXGL::STAGE_TWO", 1},   {"QXGL::STAGE_THREE", 2},
                {"QXGL::STAGE_FOUR", 3},  {"QXGL::STAGE_FIVE", 4},  {"QXGL::STAGE_SIX", 5},
                {"QXGL::PCCM_CLAMP", 3},  {"QXGL::PCCM_WRAP", 1},   {"QXGL::PCCM_MIRROR", 2},
                {"QXGL::PCCM_BORDER", 4}, {"QXGL::PCCM_CLAMPTOEDGE", 5}};
  for (const auto& p : parameters) EXPECT_EQ(QXGL::ParseTARParameter(p.text), p.value) << p.text;
  for (const auto& v : values) EXPECT_EQ(QXGL::ParseTARValue(v.text), v.value) << v.text;
  EXPECT_EQ(QXGL::ParseTARValue("QXGL::CM_CLAMP"), 0) << "a parameter name is no value";
}

TEST(ShapeFormats, MapBothWays) {
  // Image types and formats as the pixel types and the textures give them
  // (A8L8 is 51, L6V5U5 61, YUY2 the code "YUY2").
  const struct {
    uint8_t code;
    Format format;
  } table[] = {{0x60, D3DFMT_DXT1}, {0x61, D3DFMT_DXT3}, {0x62, D3DFMT_DXT5}, {0x64, 28},         {0x65, 51},
               {0x67, 61},          {0x68, 0x32595559}, {0x6D, 26},          {0x78, 23},         {0x7B, 41},
               {0x7D, 21},          {0x7E, 25},         {0x7F, 20}};
  for (const auto& row : table) {
    Shape shape{row.code, 4, 4, {0, 0}, 0};
    EXPECT_EQ(QXGL::ShapeTypeFormat(row.code), row.format) << int{row.code};
    EXPECT_EQ(QXGL::ShapeD3DFormat(&shape), row.format) << int{row.code};
    EXPECT_EQ(QXGL::D3DFormatShapeType(row.format), row.code) << row.format;
    // A swizzled shape reports the same format with the top bit set: 23 becomes 0x80000017.
    shape.flags = SHAPE_FLAG_SWIZZLED;
    EXPECT_EQ(QXGL::ShapeD3DFormat(&shape), row.format | 0x80000000u);
  }
  Shape other{0x66, 4, 4, {0, 0}, 0};
  EXPECT_EQ(QXGL::ShapeD3DFormat(&other), 0u);
  EXPECT_EQ(QXGL::D3DFormatShapeType(D3DFMT_V8U8), 0) << "a signed bump format is no image type";
  // The way back is not one to one: formats with an unused alpha field share the type of their
  // alpha counterpart.
  EXPECT_EQ(QXGL::D3DFormatShapeType(D3DFMT_X8R8G8B8), 0x7D);
  EXPECT_EQ(QXGL::D3DFormatShapeType(D3DFMT_X1R5G5B5), 0x7E);
  EXPECT_EQ(QXGL::D3DFormatShapeType(D3DFMT_X4R4G4B4), 0x6D);
  EXPECT_EQ(QXGL::D3DFormatShapeType(D3DFMT_L8), 0);
}

TEST(FailShape, IsOneCheckedFileOf11072BytesWithThe565Entry) {
  ASSERT_TRUE(FSH_check(QXGL::FailShapeFile(), QXGL::kFailShapeFileBytes));
  EXPECT_EQ(FSH_count(QXGL::FailShapeFile()), 1);
  EXPECT_EQ(SHAPE_findbyname(QXGL::FailShapeFile(), "fail"), QXGL::FailShape());
  const Shape* fail = QXGL::FailShape();
  EXPECT_EQ(fail->type(), 0x78);
  EXPECT_EQ(fail->width, 64);
  EXPECT_EQ(fail->height, 64);
  // Levels of 64, 32, 16, 8, 4, 2 and 1 pixels a side make 5461 pixels, or 10922 bytes at 16 bits
  // each.
  EXPECT_EQ(SHAPE_levelcount(fail), 7);
  EXPECT_NE(SHAPE_findinfo(fail), nullptr);
  EXPECT_TRUE(QXGL::CheckTextureShape(fail));
}

// Apply compares with what the library itself last wrote and not with the device's real state, so
// the test changes the device directly and watches which values come back.
TEST_F(Textures, BindingWritesOnlyWhatDiffersFromWhatTheLibraryLastWrote) {
  std::vector<uint32_t> file = BuildShapeFile({Paletted("pal8", 256)});
  std::vector<uint32_t> memory;
  QXGL::TAR& tar = *Raw(memory);
  tar.InitFromShape(Entry(file, 0));
  ASSERT_EQ(tar.GetShape(), Entry(file, 0));
  const int32_t number = tar.SharedRecord()->paletteNumber;
  ASSERT_GE(number, 0);
  tar.stage = 1;
  tar.addressU = QXGL::kClamp;
  tar.Apply();
  Device* d3d = QXGL::GetD3DDevice();
  BaseTexture* bound = nullptr;
  d3d->GetTexture(1, &bound);
  EXPECT_EQ(bound, tar.GetTexture());
  // GetTexture on the device adds a reference, which has to be given back or the texture would
  // outlive its TAR.
  if (bound) bound->Release();
  uint32_t value = 0, current = 99;
  d3d->GetTextureStageState(1, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, 3u);
  d3d->GetCurrentTexturePalette(&current);
  EXPECT_EQ(current, static_cast<uint32_t>(number));

  // Changed behind the library's back: an unchanged TAR writes nothing again,
  // but always selects its palette.
  d3d->SetTextureStageState(1, D3DTSS_ADDRESSU, 2);
  PaletteEntry other[256] = {};
  d3d->SetPaletteEntries(500, other);
  // Palette 500 stands in for another user's selection, which Apply must replace even though the
  // TAR has not changed.
  d3d->SetCurrentTexturePalette(500);
  tar.Apply();
  d3d->GetTextureStageState(1, D3DTSS_ADDRESSU, &value);
  // Still the value written directly: the TAR's clamp setting equals the last one the library
  // wrote, so nothing was sent.
  EXPECT_EQ(value, 2u);
  d3d->GetCurrentTexturePalette(&current);
  EXPECT_EQ(current, static_cast<uint32_t>(number));
  // Wrap differs from the remembered clamp, so this time the state is written.
  tar.addressU = QXGL::kWrap;
  tar.Apply();
  d3d->GetTextureStageState(1, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, 1u);

  tar.Release();
  d3d->GetTexture(1, &bound);
  EXPECT_EQ(bound, nullptr) << "the last release unbinds its stage";
  if (bound) bound->Release();
}

}  // namespace
}  // namespace texture_test
