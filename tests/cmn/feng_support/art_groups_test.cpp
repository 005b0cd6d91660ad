/*
 * Runs the art groups against small archives that the tests build in memory and write into the
 * fixture's file system. ArtGroups_Load turns a row into a group, which then answers textures by
 * index or by name hash. The groups differ in when they load: some hold all their members at once,
 * some read one member from disk when asked, others work from memory or from a single file. The
 * render device must be open before the groups are made and close after they go. The font tests at
 * the end reuse the same set-up.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cmn/feng_support/art_groups.h"
#include "cmn/feng_support/fe_fonts.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "file_fixture.h"
#include "host/d3d8/device_fixture.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/text/name_hash.h"
#include "sheet_fixture.h"
#include "render_device.h"

namespace {

// A shape file of one 4 x 4 entry named name.
Bytes ArtShapeFile(const std::string& name) {
  const std::vector<uint32_t> words = sheet_fixture::Build(
      {{name, sheet_fixture::RawImage(SHAPE_565, 4, 4, {0x1F, 0x00}), true, "", false, {}}});
  // Build answers 32-bit words, so the byte count is four times theirs; the bytes are copied
  // because words ends with the function.
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  return Bytes(bytes, bytes + words.size() * 4);
}

// An archive of count shape files named "m000", "m001", ... (every other one packed).
Bytes ArtArchive(int count) {
  std::vector<BigfMember> members;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "m%03d", i);
    // Odd members are packed, so m001 takes the unpacking path and m000 does not, and a test that
    // reads both covers the two.
    const Bytes shape = ArtShapeFile(name);
    members.push_back({name, i % 2 ? packedOf(shape) : shape});
  }
  return makeArchive(members);
}

// Spells the name just as ArtArchive does; if one format changes alone, the lookups by hash find
// nothing.
uint32_t ArtHash(int i) {
  char name[16];
  std::snprintf(name, sizeof(name), "m%03d", i);
  return NameHash(name);
}

// Memory comes up first, then the menu category, the device and last the groups. TearDown destroys
// the groups before it closes the device, so their textures go while it is still open.
class ArtGroups : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
    ASSERT_NO_FATAL_FAILURE(RenderDevice_Open(64, 48, d3d8_test::TestProfile()));
    ArtGroups_Create();
  }
  void TearDown() override {
    ArtGroups_Destroy();
    RenderDevice_Close();
    FileSystemTest::TearDown();
  }
};

// A row number is not an archive entry: row 9 uses entry 8 and row 14 entry 12. The kind 2 rows
// loaded in the tests below come back as from-disk groups, the kind 3 rows as groups that hold
// their members at once.
TEST_F(ArtGroups, TheRowsAndArchivesAreTheFixedTables) {
  // Typed from the tables: each row's archive entry, that entry's path and kind.
  const struct {
    int row, entry;
    const char* path;
    int kind;
  } rows[] = {{0, 14, "fe/Textures.viv", 2},  {1, 14, "fe/Textures.viv", 2},  {2, 2, "fe/BOOT_Art.viv", 3},
              {3, 3, "fe/FE_Art.viv", 3},     {4, 4, "fe/OV_Art.viv", 3},      {5, 14, "fe/Textures.viv", 2},
              {6, 6, "fe/CT_Art.viv", 3},     {7, 14, "fe/Textures.viv", 2},   {8, 14, "fe/Textures.viv", 2},
              {9, 8, "fe/FE_Logos.viv", 3},   {10, 14, "fe/Textures.viv", 2},  {11, 14, "fe/Textures.viv", 2},
              {12, 14, "fe/Textures.viv", 2}, {13, 14, "fe/Textures.viv", 2},  {14, 12, "fe/bg.viv", 3},
              {15, 14, "fe/Textures.viv", 2}, {16, 15, "fe/gm_port.viv", 3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(ArtGroups_RowArchive(r.row), r.entry);
    EXPECT_EQ(ArtGroups_RowMember(r.row), nullptr);
    ASSERT_NE(ArtGroups_ArchiveEntry(r.entry), nullptr);
    EXPECT_STREQ(ArtGroups_ArchiveEntry(r.entry)->path, r.path);
    EXPECT_EQ(ArtGroups_ArchiveEntry(r.entry)->kind, r.kind);
  }
  for (int e : {1, 5, 7, 9, 10, 11, 13}) EXPECT_STREQ(ArtGroups_ArchiveEntry(e)->path, "fe/Textures.viv");
  EXPECT_EQ(ArtGroups_ArchiveEntry(0)->path, nullptr);
  EXPECT_EQ(ArtGroups_ArchiveEntry(0)->kind, ARTKIND_SINGLE_FILE);
  // Rows run from 0 to 16 and entries from 0 to 15, so 17 and 16 are the first past the end.
  EXPECT_EQ(ArtGroups_RowArchive(17), -1);
  EXPECT_EQ(ArtGroups_ArchiveEntry(16), nullptr);
  EXPECT_FALSE(ArtGroups_Load(-1));
  errors.clear();
}

TEST_F(ArtGroups, PerMemberGroupsKeepEveryMemberAndAnswerNullPastTheirCount) {
  file("fe/OV_Art.viv", ArtArchive(5));
  ASSERT_TRUE(ArtGroups_Load(4));
  CArtGroup* group = ArtGroups_Group(4);
  ASSERT_TRUE(ArtGroups_Load(4));
  EXPECT_EQ(ArtGroups_Group(4), group) << "the same row twice makes one group";
  EXPECT_EQ(ArtGroups_Get()->images[4], nullptr) << "the archive image goes once the group is built";
  EXPECT_EQ(group->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    CTexture* texture = group->GetTexture(i);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(ArtGroups_FindTexture(4, ArtHash(i)), texture);
    EXPECT_EQ(texture->GetWidth(), 4);
  }
  EXPECT_EQ(group->GetTexture(5), nullptr);
  EXPECT_EQ(group->GetTexture(-1), nullptr);
  EXPECT_EQ(ArtGroups_FindTexture(4, NameHash("absent")), nullptr);
  EXPECT_FALSE(group->HasTexture(NameHash("absent")));
  EXPECT_EQ(group->FindTextureByName("m002"), group->GetTexture(2));
  EXPECT_EQ(ArtGroups_FindTexture(3, ArtHash(0)), nullptr) << "a row without a group";
  // Releasing empties the group but leaves it in its row, so a loaded row can still have a count
  // of 0.
  ArtGroups_ReleaseAll();
  EXPECT_TRUE(ArtGroups_IsLoaded(4)) << "released, not removed";
  EXPECT_EQ(group->Count(), 0);
}

TEST_F(ArtGroups, LookupsByHashAgreeWithAWalkOfTheMembersOnRandomArchives) {
  // A fixed seed, so each run builds the same archives and a failure can be repeated.
  std::mt19937 random(129);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Names drawn from a small pool, so that some repeat: the first in the directory answers.
    std::vector<std::string> names;
    std::vector<BigfMember> members;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Names are n0 to n15 while the lookups below go up to n19, so the last four are always
      // absent.
      names.push_back("n" + std::to_string(random() % 16));
      members.push_back({names.back(), ArtShapeFile(names.back())});
    }
    // A loaded row keeps its group, so without this the second round would still answer from the
    // first archive.
    ArtGroups_Destroy();
    ArtGroups_Create();
    file("fe/FE_Art.viv", makeArchive(members));
    ASSERT_TRUE(ArtGroups_Load(3));
    CArtGroup* group = ArtGroups_Group(3);
    for (int n = 0; n < 20; ++n) {
      const std::string name = "n" + std::to_string(n);
      int first = -1;
      // The plain walk that the hash lookup must agree with: for members n3, n7, n3 the answer for
      // n3 is texture 0, never 2.
      for (int i = 0; i < count && first < 0; ++i)
        if (names[static_cast<size_t>(i)] == name) first = i;
      EXPECT_EQ(group->FindTexture(NameHash(name.c_str())), first < 0 ? nullptr : group->GetTexture(first)) << name;
      EXPECT_EQ(group->HasTexture(NameHash(name.c_str())), first >= 0) << name;
    }
  }
}

TEST_F(ArtGroups, TwoRowsOnTheTexturesArchiveShareOneDirectoryAndOnlyTheFirstClosesIt) {
  file("fe/Textures.viv", ArtArchive(6));
  ASSERT_TRUE(ArtGroups_Load(0));
  ASSERT_TRUE(ArtGroups_Load(1));
  auto* first = dynamic_cast<CArtGroupFromCD*>(ArtGroups_Group(0));
  auto* second = dynamic_cast<CArtGroupFromCD*>(ArtGroups_Group(1));
  ASSERT_TRUE(first && second);
  // The row loaded first holds the open archive and is the fast kind; the second shares its
  // directory and has no handle of its own, which is why unloading the second must not close
  // anything.
  EXPECT_NE(dynamic_cast<CArtGroupFromCDFast*>(first), nullptr);
  EXPECT_EQ(dynamic_cast<CArtGroupFromCDFast*>(second), nullptr);
  EXPECT_NE(first->archiveHandle, ARTGROUP_NO_ARCHIVE);
  EXPECT_EQ(second->archiveHandle, ARTGROUP_NO_ARCHIVE);
  EXPECT_EQ(first->directory, second->directory);
  second->Unload();
  EXPECT_NE(first->archiveHandle, ARTGROUP_NO_ARCHIVE);
  EXPECT_NE(first->GetTexture(2), nullptr) << "the archive stays open for the first";
  first->Unload();
  EXPECT_EQ(first->archiveHandle, ARTGROUP_NO_ARCHIVE);
}

TEST_F(ArtGroups, FromDiskFindLoadsAMemberOnceAndAnUnknownHashLoadsMemberZero) {
  file("fe/Textures.viv", ArtArchive(6));
  ASSERT_TRUE(ArtGroups_Load(5));
  auto* group = dynamic_cast<CArtGroupFromCD*>(ArtGroups_Group(5));
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->HasTexture(ArtHash(3)));
  EXPECT_FALSE(group->HasTexture(NameHash("absent")));
  // The first read of the group: loads is 1 after it, so the HasTexture calls above read no
  // member.
  CTexture* third = ArtGroups_FindTexture(5, ArtHash(3));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(group->current, 3);
  EXPECT_EQ(group->loads, 1u);
  EXPECT_EQ(ArtGroups_FindTexture(5, ArtHash(3)), third);
  EXPECT_EQ(group->loads, 1u) << "the current member is not read again";
  // An absent hash still yields a texture, that of member 0; a caller that must tell the two apart
  // asks HasTexture. Member 3's library moves to the earlier ones, which makes their count 1.
  ASSERT_NE(ArtGroups_FindTexture(5, NameHash("absent")), nullptr);
  EXPECT_EQ(group->current, 0);
  EXPECT_EQ(group->loads, 2u);
  EXPECT_EQ(group->earlierCount, 1);
  EXPECT_EQ(group->GetTexture(6), nullptr) << "past the directory";
  errors.clear();
}

TEST_F(ArtGroups, SeventeenSwitchesKeepSixteenEarlierLibrariesAndReleaseFreesThemAll) {
  file("fe/Textures.viv", ArtArchive(2));
  ASSERT_TRUE(ArtGroups_Load(7));
  auto* group = dynamic_cast<CArtGroupFromCD*>(ArtGroups_Group(7));
  ASSERT_NE(group, nullptr);
  const int32_t blocks = RenderAllocator().BlockCount();
  // The first texture measures how many blocks one library takes, so the test does not depend on
  // that number.
  ASSERT_NE(group->GetTexture(0), nullptr);
  const int32_t perLibrary = RenderAllocator().BlockCount() - blocks;
  // i % 2 always differs from the current member, so each call is a switch, and with the first
  // load that makes 18 loads. Sixteen earlier libraries and the current one remain, 17 in all, and
  // the very first has been freed.
  for (int i = 1; i <= 17; ++i) ASSERT_NE(group->GetTexture(i % 2), nullptr) << i;
  EXPECT_EQ(group->earlierCount, ARTGROUP_EARLIER_LIBRARIES);
  EXPECT_EQ(RenderAllocator().BlockCount() - blocks, 17 * perLibrary) << "the oldest went at the 17th switch";
  group->Release();
  EXPECT_EQ(RenderAllocator().BlockCount(), blocks);
  EXPECT_EQ(group->earlierCount, 0);
  EXPECT_EQ(group->current, -1);
}

TEST_F(ArtGroups, KindsNoRowUsesLoadAMemberAtOnceOnFirstUseOrFromAFile) {
  const Bytes archive = ArtArchive(3);
  {
    // The permanent kind loads in its constructor and keeps its textures through Release; Unload
    // is what lets them go.
    CArtGroupPermanent permanent(0, archive.data(), static_cast<int32_t>(archive.size()), "m001");
    ASSERT_NE(permanent.GetLibrary(), nullptr) << "loaded at once";
    EXPECT_NE(permanent.GetTexture(0), nullptr);
    permanent.Release();
    EXPECT_NE(permanent.GetTexture(0), nullptr) << "releasing keeps a permanent group's textures";
    permanent.Unload();
    EXPECT_EQ(permanent.GetTexture(0), nullptr);
  }
  {
    CArtGroupFromRam fromRam(0, archive.data(), static_cast<int32_t>(archive.size()), "m002");
    EXPECT_EQ(fromRam.library, nullptr) << "nothing before the first use";
    EXPECT_NE(fromRam.GetTexture(0), nullptr);
    fromRam.Release();
    EXPECT_EQ(fromRam.library, nullptr);
    EXPECT_NE(fromRam.GetTexture(0), nullptr) << "loaded again on the next use";
  }
  // An absent member still makes an object, whose lookup answers null.
  CArtGroupPermanent missing(0, archive.data(), static_cast<int32_t>(archive.size()), "absent");
  EXPECT_EQ(missing.GetTexture(0), nullptr);
  file("art/single.fsh", ArtShapeFile("sing"));
  {
    CArtGroupNonViv single(0, "art/single.fsh");
    EXPECT_FALSE(single.texturesCreated);
    EXPECT_NE(single.GetTexture(0), nullptr);
    EXPECT_TRUE(single.texturesCreated) << "textures made on first use";
  }
  CArtGroupNonViv none(0, "art/absent.fsh");
  EXPECT_EQ(none.GetTexture(0), nullptr);
  errors.clear();
}

TEST_F(ArtGroups, AMissingArchiveMakesNoGroup) {
  // Row 9 would hold all its members and row 0 would read from disk; both kinds refuse, as this
  // test writes no archive.
  EXPECT_FALSE(ArtGroups_Load(9));
  EXPECT_FALSE(ArtGroups_IsLoaded(9));
  EXPECT_FALSE(ArtGroups_Load(0));
  errors.clear();
}

// A font block of one glyph over a small sheet.
Bytes FontImage() {
  Shape* sheet = SHAPE_create(32, 8, 4, 32, 0, 0, 0, 0);
  const FontGlyph glyphs[] = {{65, 6, 7, 0, 0, 7, 0, 1}};
  FontSpec spec{glyphs, 1, nullptr, 0, false, 9, 3, 12, sheet, 0, 0};
  // FONT_write with no buffer answers the size; the second call fills a buffer of just that size
  // and must return the same number.
  Bytes image(static_cast<size_t>(FONT_write(spec, nullptr, 0)));
  EXPECT_EQ(FONT_write(spec, image.data(), static_cast<int64_t>(image.size())), static_cast<int64_t>(image.size()));
  SHAPE_free(sheet);
  return image;
}

// The fonts draw through the same device as the art.
class FEngFonts : public ArtGroups {
 protected:
  // Fonts go before the device, which the base TearDown closes. The selected set outlasts a test,
  // so set 0 is put back for the next.
  void TearDown() override {
    FEFonts_Free();
    FEFonts_Select(0);
    ArtGroups::TearDown();
  }
};

TEST_F(FEngFonts, EachSetLoadsItsOwnNamesAndFindsOnlyThem) {
  // "TEST_BODY" is missing and "MAIN_BODY" is no font.
  file("fe/FE_Fonts.viv", makeArchive({{"Body18.ffn", FontImage()},
                                       {"MED_WHITE.ffn", packedOf(FontImage())},
                                       {"MAIN_BODY.ffn", textOf("not a font")},
                                       {"BLACK_BODY_17.ffn", FontImage()},
                                       {"INGAME.ffn", FontImage()}}));
  // Of the five members, MAIN_BODY is not a font and INGAME belongs to the other set, which leaves
  // three.
  EXPECT_EQ(FEFonts_Load(), 3);
  EXPECT_NE(FEFonts_Find("Body18"), nullptr);
  EXPECT_NE(FEFonts_Find("MED_WHITE"), nullptr);
  EXPECT_EQ(FEFonts_Find("TEST_BODY"), nullptr);
  EXPECT_EQ(FEFonts_Find("MAIN_BODY"), nullptr);
  EXPECT_EQ(FEFonts_Find("body18"), nullptr) << "names match exactly";
  EXPECT_EQ(FEFonts_Find("INGAME"), nullptr) << "not a name of this set";
  CRenderFont* black = FEFonts_Find("BLACK_BODY_17");
  ASSERT_NE(black, nullptr);
  FEFonts_Free();
  FEFonts_Select(1);
  EXPECT_STREQ(FEFonts_Name(0), "INGAME");
  EXPECT_EQ(FEFonts_Name(2), nullptr);
  // BLACK_BODY_17 is in both sets, so it is found again after the switch, while Body18 is not.
  EXPECT_EQ(FEFonts_Load(), 2);
  EXPECT_NE(FEFonts_Find("INGAME"), nullptr);
  EXPECT_NE(FEFonts_Find("BLACK_BODY_17"), nullptr);
  EXPECT_EQ(FEFonts_Find("Body18"), nullptr);
  errors.clear();
}

TEST_F(FEngFonts, WithoutTheArchiveNothingLoads) {
  EXPECT_EQ(FEFonts_Load(), 0);
  EXPECT_EQ(FEFonts_Find("Body18"), nullptr);
  errors.clear();
}

}  // namespace
