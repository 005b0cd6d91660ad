// Player uniforms from synthetic jersey, common and mask archives: name
// textures read back, team files, logo stamp, helmets, masks and the common
// textures of each player's set.
#include "cmn/render_qxgl/player_uniform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "captured_errors.h"
#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/texture_stamp.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/heap.h"
#include "player_data.h"
#include "qxgl/caps/caps.h"
#include "qxgl/textures/shape_container.h"

namespace {

using namespace player_data;

// One flat colour per character lets a single pixel tell which glyph was printed. The seeds run
// from 1049 for '1' to 1090 for 'Z', clear of the jersey seeds 1001 to 1021 and of the common and
// mask seeds below 700.
uint32_t GlyphColour(char c) { return Colour(static_cast<uint8_t>(c) + 1000); }

// The raw pixel goes through Wide together with its entry, so the result can be compared with the
// colour the picture was made with.
uint32_t Pixel(const CTexture* texture, int x, int y) {
  return Wide(texture->GetEntry(), SHAPE_getpixel(texture->GetEntry(), x, y, 0));
}

// The name texture of 256 has 16 slots of this width and the one of 512 has 32, which the expected
// columns below rest on.
constexpr int kUniformGlyphWidth = 16;

// The names are static because the pictures are built from their c_str() pointers. They are all
// pushed before the first pointer is taken, since a growing vector would move its strings. Without
// A only PNMA is missing; the other 29 glyphs stay.
Bytes Letters(bool withA = true) {
  std::vector<Picture> glyphs;
  static std::vector<std::string> names;
  names.clear();
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234")) names.push_back(std::string("PNM") + c);
  for (const std::string& name : names)
    if (withA || name != "PNMA") glyphs.push_back(Flat(name.c_str(), kUniformGlyphWidth, 32, GlyphColour(name[3])));
  return ShapeFile(glyphs);
}

// Team uniform u: jersey (torso and four helmets), gloves, letters.
Bytes UniformArchive(int u, bool withA = true) {
  // The number is padded to four digits, so uniform 2 gives "uni0002.fsh", while 10001 keeps its
  // five and still fits the buffer.
  char number[8];
  std::snprintf(number, sizeof number, "%04d", u);
  const std::string n = number;
  // Every picture's seed is the uniform number plus a small offset, so a colour read back names
  // both the team's uniform and the picture: 1001 + 12 is HEL2 of uniform 1001. All three members
  // are packed, as the unpacking requires.
  return Archive({{"uni" + n + ".fsh",
                   Packed(ShapeFile({Flat("TORS", 64, 64, Colour(u)), Flat("HEL1", 8, 8, Colour(u + 11)),
                                     Flat("HEL2", 8, 8, Colour(u + 12)), Flat("HEL3", 8, 8, Colour(u + 13)),
                                     Flat("HELM", 8, 8, Colour(u + 14))}))},
                  {"glov" + n + ".fsh", Packed(ShapeFile({Flat("GLOV", 8, 8, Colour(u + 20))}))},
                  {"letrs" + n + ".fsh", Packed(Letters(withA))}});
}

// Picture i is called prefix plus i and has seed + i, so with seed 400 the stick ST1 has
// Colour(401). As in Letters, the names are complete before any pointer to them is taken.
Bytes Numbered(const char* prefix, int count, int seed) {
  std::vector<Picture> pictures;
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  for (int i = 0; i < count; ++i) pictures.push_back(Flat(names[i].c_str(), 8, 8, Colour(seed + i)));
  return ShapeFile(pictures);
}

// The logo member carries number 7, the logo SetUp gives team 0, and its plain red is what the
// stamp test looks for on the torso.
Bytes CommonArchive() {
  return Archive({{"LOGO_007.fsh", ShapeFile({Flat("LOGO", 16, 16, 0xFFFF0000u)})},
                  {"skate.fsh", Numbered("SK", 6, 300)},
                  {"sticks.fsh", Numbered("ST", 6, 400)},
                  {"plyrcomn.fsh", ShapeFile({Flat("GPHM", 8, 8, Colour(500)), Flat("HND0", 8, 8, Colour(510)),
                                              Flat("HND1", 8, 8, Colour(511)), Flat("HND2", 8, 8, Colour(512)),
                                              Flat("HND3", 8, 8, Colour(513)), Flat("EMAP", 8, 8, Colour(520))})}});
}

// The mask picture is called HELM, the name the jersey's helmet also bears in a match, so a
// goalie's mask is read through the same PTS_HELMET slot.
Bytes Mask(int seed) { return ShapeFile({Flat("HELM", 8, 8, Colour(seed))}); }

// Each test starts from this fixture's two teams and archives, changes what it needs and then
// calls Build on a manager of its own. Changes made after Build would not show in that manager's
// sets.
class PlayerUniformTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    // The player objects and the set-up are global, so they are emptied before the teams and
    // goalies are written into them.
    RENDER_ResetPlayerObjects();
    std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
    // Team 0 wears uniform 1001 with logo 7 and has id 3; team 1 wears uniform 2, has no logo and
    // has id 4.
    SetTeam(0, 1001, 7, 3);
    SetTeam(1, 2, -1, 4);
    // A kindWord of 1 makes the player a goalie. There are 20 players a team, so these are the
    // last two of each roster.
    for (int player : {18, 19, 38, 39}) RENDER_GetPlayerObject(player)->kindWord = 1;
    WriteJerseys({1001, 2});
    // PMSK members go by the goalie's faceId, TMSK members by team id, and TMSK9999 is the
    // fallback.
    WriteFile(Game(UNIFORM_MASK_ARCHIVE),
              Archive({{"PMSK5010.fsh", Mask(610)}, {"TMSK0003.fsh", Mask(603)}, {"TMSK0004.fsh", Mask(604)},
                       {"TMSK9999.fsh", Mask(699)}}));
  }
  // The caps are forgotten here because one test fills both slots, and a later test would
  // otherwise get the large name texture.
  void TearDown() override {
    RENDER_ResetPlayerObjects();
    std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
    QXGL::ForgetCaps();
    GameFolderTest::TearDown();
  }
  // The set-up fields that give the uniform and logo: uniform number u and
  // variant v make uniform 10 u + v; from u = 100 on the logo is the team
  // block's first word, below it there is none.
  static void SetTeam(int team, int uniform, int logo, int teamId) {
    // Keeps a test from asking for a pair the fields can't express: 1001 is number 100 with
    // variant 1 and must have a logo, 2 is number 0 with variant 2 and must have none.
    ASSERT_EQ(uniform / 10 >= 100, logo != -1) << "no uniform of that number has that logo";
    g_GameSetup.data.teams[team].option8 = uniform / 10;
    // The variant sits from bit 12 up, so uniform 1001 stores 1 << 12.
    g_GameSetup.data.teamSettings[team] = static_cast<uint32_t>(uniform % 10) << 12;
    g_GameSetup.data.teams[team].flags = static_cast<uint32_t>(logo);
    g_GameSetup.data.teams[team].teamId = teamId;
  }
  // Players are numbered across both teams: player 21 is entry 1 of team 1.
  static GameSetupPlayer& Roster(int player) { return g_GameSetup.data.teams[player / 20].players[player % 20]; }
  // Writes the whole uniform archive, common member included, so a test that wants other jerseys
  // calls it again before Build and lists every uniform it needs.
  void WriteJerseys(const std::vector<int>& uniforms, bool withA = true) {
    std::vector<BigfMember> members = {{"common.viv", CommonArchive()}};
    for (int u : uniforms) {
      char name[16];
      std::snprintf(name, sizeof name, "uni%04d.viv", u);
      members.push_back({name, UniformArchive(u, withA)});
    }
    WriteFile(Game(UNIFORM_ARCHIVE), Archive(members));
  }
  static void Name(int player, const char* name) {
    // At most RENDER_NAME_BYTES - 1 bytes are written, so the field's last byte is never touched.
    std::strncpy(RENDER_GetPlayerObject(player)->name, name, RENDER_NAME_BYTES - 1);
  }
  // The glyph printed with its left edge at x of the name texture, 0 for none.
  static uint32_t PrintedAt(const PlayerUniformManager& manager, int player, int x) {
    // Row 16 is the middle of the 32 rows of a glyph. The glyphs are flat, so one row is enough.
    return Pixel(manager.Set(player)->nameTexture, x, 16);
  }
};

// The two strings run in step, 27 characters each. Accented letters with a glyph of their own fold
// to the digits 1 to 4, which Letters supplies as PNM1 to PNM4; \xD6 and \x99 both give '3'. Other
// accents fold to the bare letter, lower case to upper, and a character outside the table, such as
// \xD8, comes back unchanged.
TEST_F(PlayerUniformTest, NameFoldTableAsGiven) {
  const char* source = "\xC0\xC1\xC2\xC3\xC4\xC5\x8F\x8E\x99\x9A\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD2\xD3\xD4\xD5\xD6"
                       "\xD9\xDA\xDB\xDC";
  const char* target = "AAAA211234EEEEIIIIOOOO3UUU4";
  for (int i = 0; i < 27; ++i) EXPECT_EQ(UNIFORM_FoldNameCharacter(source[i]), target[i]) << i;
  EXPECT_EQ(UNIFORM_FoldNameCharacter('q'), 'Q');
  EXPECT_EQ(UNIFORM_FoldNameCharacter('5'), '5');
  EXPECT_EQ(UNIFORM_FoldNameCharacter('\xD8'), '\xD8');
}

TEST_F(PlayerUniformTest, NamesArePrintedCentredSqueezedAndFolded) {
  Name(0, "AB");
  Name(1, "ABCDEFGHIJKLMNOPQRS");  // 19 characters in 16 slots
  // The literal is split because a hex escape takes in every hex digit that follows, and 5 and A
  // are both hex digits.
  Name(2, "\xD6" "5A");
  PlayerUniformManager manager;
  manager.Build();
  ASSERT_NE(manager.Set(0), nullptr);
  const CTexture* short_ = manager.Set(0)->nameTexture;
  ASSERT_NE(short_, nullptr);
  EXPECT_EQ(short_->GetWidth(), 256);
  EXPECT_EQ(short_->GetHeight(), 32);
  // 16 slots: "AB" starts at (16 - 2) / 32 of the width.
  for (int x = 0; x < 256; ++x) {
    // 14 / 32 of 256 is 112, and B follows one glyph width on at 128. All other columns must be 0,
    // so a stray or repeated glyph fails too.
    const uint32_t want = x >= 112 && x < 128 ? GlyphColour('A') : x >= 128 && x < 144 ? GlyphColour('B') : 0;
    ASSERT_EQ(PrintedAt(manager, 0, x), want) << x;
  }
  // Squeezed: glyph i at 256 i / 19, rounded; the last reaches past the end.
  for (int i = 0; i < 19; ++i) {
    // The step is about 13.5 while a glyph is 16 wide, so neighbours overlap and the later one
    // lies on top; the left edge is where each glyph is sure to show. Glyph 18 starts at 243 and
    // would end at 259, so it is cut at the texture's edge and column 255 is still S.
    const int x = static_cast<int>(std::lround(256.0 * i / 19));
    EXPECT_EQ(PrintedAt(manager, 1, x), GlyphColour(static_cast<char>('A' + i))) << i;
  }
  EXPECT_EQ(PrintedAt(manager, 1, 255), GlyphColour('S'));
  // "Ö5A": Ö prints '3' at 104, '5' prints nothing at 120, A at 136.
  EXPECT_EQ(PrintedAt(manager, 2, 104), GlyphColour('3'));
  // Three characters start at (16 - 3) / 32 of 256, which is 104. The unprintable '5' keeps its
  // slot, so columns 120 to 135 stay empty and A isn't moved left.
  EXPECT_EQ(PrintedAt(manager, 2, 120), 0u);
  EXPECT_EQ(PrintedAt(manager, 2, 135), 0u);
  EXPECT_EQ(PrintedAt(manager, 2, 136), GlyphColour('A'));
  EXPECT_EQ(manager.Set(0)->library->GetTexture(PTS_NAME), short_);
  EXPECT_EQ(manager.TeamFile(0, 2), nullptr) << "the letters go once the names are printed";
}

TEST_F(PlayerUniformTest, ADeviceWithBlockTexturesGetsTheLargeNameTexture) {
  // The record lists a DXT1 format, which is what brings the large name texture. The same record
  // goes into both slots, and it must be there before Build.
  QXGL::CapsRecord caps = {};
  caps.valid = 1;
  caps.textureFormats[0] = QXGL::ShapeTypeFormat(SHAPE_DXT1);
  caps.textureFormats[1] = QXGL::ShapeTypeFormat(SHAPE_8888);
  QXGL::SetCapsSlot(true, &caps);
  QXGL::SetCapsSlot(false, &caps);
  ASSERT_NE(QXGL::QueryCaps(), nullptr);
  Name(0, "AB");
  PlayerUniformManager manager;
  manager.Build();
  const CTexture* name = manager.Set(0)->nameTexture;
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetWidth(), 512);
  EXPECT_EQ(name->GetHeight(), 64);
  EXPECT_EQ(name->GetEntry()->type(), SHAPE_8888) << "the letters' pixel format";
  // 32 slots of 16: "AB" starts at (32 - 2) / 64 of 512.
  EXPECT_EQ(Pixel(name, 240, 16), GlyphColour('A'));
  // 30 / 64 of 512 is 240, so 239 is the last empty column. The glyphs keep their 16 pixels; the
  // larger texture holds more slots, not larger letters.
  EXPECT_EQ(Pixel(name, 239, 16), 0u);
  EXPECT_EQ(Pixel(name, 256, 16), GlyphColour('B'));
}

TEST_F(PlayerUniformTest, LettersWithoutTheReferenceGlyphPrintNoName) {
  // Only the glyph A is missing and B is still in the file, yet the whole name stays blank. The
  // texture itself is made all the same.
  WriteJerseys({1001, 2}, false);
  Name(0, "AB");
  PlayerUniformManager manager;
  manager.Build();
  const CTexture* name = manager.Set(0)->nameTexture;
  ASSERT_NE(name, nullptr);
  for (int x = 0; x < 256; ++x) ASSERT_EQ(PrintedAt(manager, 0, x), 0u) << x;
  EXPECT_NE(name->GetWidth(), 0);
}

TEST_F(PlayerUniformTest, TheLogoIsStampedOnTheTorso) {
  PlayerUniformManager manager;
  manager.Build();
  const CTexture* torso = manager.TeamFile(0, 0)->FindTexture("TORS");
  ASSERT_NE(torso, nullptr);
  // 16 x 16 logo, half size, at (0.375, 0.625) of 64 x 64: (24, 40).
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool logo = x >= 24 && x < 32 && y >= 40 && y < 48;
      ASSERT_EQ(Pixel(torso, x, y), logo ? 0xFFFF0000u : Colour(1001)) << x << "," << y;
    }
  const CTexture* plain = manager.TeamFile(1, 0)->FindTexture("TORS");
  // The point (28, 44) is the middle of the square where team 0's logo lies, so a stamp on this
  // torso would show here.
  EXPECT_EQ(Pixel(plain, 28, 44), Colour(2)) << "logo -1 stamps nothing";
}

TEST_F(PlayerUniformTest, TwoTeamsOfOneUniformGetFilesOfTheirOwn) {
  // Both teams now name the same archive member. Each must still get its own copy, since helmets
  // are renamed and logos stamped inside the file.
  SetTeam(1, 1001, 7, 4);
  PlayerUniformManager manager;
  manager.Build();
  // Only jersey and gloves are compared, because the letters, file 2, are gone once Build has
  // printed the names.
  for (int which : {0, 1}) {
    ASSERT_NE(manager.TeamFile(0, which), nullptr);
    ASSERT_NE(manager.TeamFile(1, which), nullptr);
    EXPECT_NE(manager.TeamFile(0, which), manager.TeamFile(1, which));
  }
  EXPECT_EQ(Pixel(manager.TeamFile(1, 0)->FindTexture("TORS"), 0, 0), Colour(1001));
  EXPECT_EQ(manager.Set(21)->library->GetFile(PTS_JERSEY_FILE), manager.TeamFile(1, 0));
}

TEST_F(PlayerUniformTest, HelmetsByStyleOrTheSpecialHelmetAndRenamedForTheMatch) {
  // Bits 14 and 15 are the helmet style: 0 to 3 pick HEL1, HEL2, HEL3 and HELM of the team's
  // jersey file.
  Roster(0).flags = 0u << 14;
  Roster(1).flags = 1u << 14;
  Roster(2).flags = 2u << 14;
  Roster(3).flags = 3u << 14;
  Roster(4).flags = 1u << 14;
  // Bit 20 of the other roster word picks the special helmet GPHM of the common file and wins over
  // the style, which is set to 1 here to prove it.
  Roster(4).word = 1u << 20;
  PlayerUniformManager manager;
  manager.Build();
  const uint32_t want[5] = {Colour(1001 + 11), Colour(1001 + 12), Colour(1001 + 13), Colour(1001 + 14), Colour(500)};
  for (int player = 0; player < 5; ++player) {
    CTexture* helmet = manager.Set(player)->library->GetTexture(PTS_HELMET);
    ASSERT_NE(helmet, nullptr) << player;
    EXPECT_EQ(Pixel(helmet, 0, 0), want[player]) << player;
    EXPECT_STREQ(helmet->GetName(), "HELM") << player;
  }
  EXPECT_EQ(manager.TeamFile(0, 0)->FindTexture("HEL2"), nullptr) << "HEL2 is called HELM for the match";
}

TEST_F(PlayerUniformTest, GoalieMasksOwnThenTeamThenTheFallback) {
  RENDER_GetPlayerObject(18)->faceId = 5010;  // his own mask
  RENDER_GetPlayerObject(19)->faceId = 5011;  // none: team 3's
  SetTeam(1, 2, -1, 100);                     // team 100 and up: 9999
  PlayerUniformManager manager;
  manager.Build();
  // The mask files follow player order, so entry g of the cases matches MaskFile(g).
  ASSERT_EQ(manager.MaskCount(), 4);
  const struct {
    int player;
    uint32_t colour;
  } cases[] = {{18, Colour(610)}, {19, Colour(603)}, {38, Colour(699)}, {39, Colour(699)}};
  for (int g = 0; g < 4; ++g) {
    CTextureLibrary* library = manager.Set(cases[g].player)->library;
    ASSERT_NE(library->GetFile(PTS_MASK_FILE), nullptr) << cases[g].player;
    EXPECT_EQ(library->GetFile(PTS_MASK_FILE), manager.MaskFile(g));
    EXPECT_EQ(Pixel(library->GetTexture(PTS_HELMET), 0, 0), cases[g].colour) << cases[g].player;
  }
  EXPECT_NE(manager.MaskFile(2), manager.MaskFile(3)) << "one file a goalie";
}

TEST_F(PlayerUniformTest, TheMaskTableHoldsEveryGoalieOfTheRosters) {
  // A third goalie on team 0 brings the total to five. Player 17 comes first in player order and
  // so takes mask file 0, and the last goalie, 39, must still get his.
  RENDER_GetPlayerObject(17)->kindWord = 1;
  PlayerUniformManager manager;
  manager.Build();
  ASSERT_EQ(manager.MaskCount(), 5);
  EXPECT_EQ(manager.Set(17)->library->GetFile(PTS_MASK_FILE), manager.MaskFile(0));
  EXPECT_NE(manager.Set(39)->library->GetFile(PTS_MASK_FILE), nullptr);
}

TEST_F(PlayerUniformTest, CommonTexturesByTheRosterBits) {
  // The hand is read from bit 5, the stick from bit 8 and the skate from bit 11. Stick 7 is beyond
  // the six pictures and wraps to ST1, Colour(401).
  Roster(5).flags = (7u << 8) | (4u << 11) | (2u << 5);  // stick 7 mod 6 = 1, skate 4, hand 2
  PlayerUniformManager manager;
  manager.Build();
  CTextureLibrary* library = manager.Set(5)->library;
  EXPECT_EQ(Pixel(library->GetTexture(PTS_STICK), 0, 0), Colour(401));
  EXPECT_EQ(Pixel(library->GetTexture(PTS_SKATE), 0, 0), Colour(304));
  EXPECT_EQ(Pixel(library->GetTexture(PTS_HAND), 0, 0), Colour(512));
  EXPECT_EQ(library->GetFile(PTS_COMMON_FILE), manager.CommonFile(2));
  EXPECT_EQ(library->GetFile(2), nullptr);
  // Textures 1 to 4 are HND0 to HND3, behind GPHM at 0. They all end up with one name, so
  // whichever hand a player's bits pick answers to it.
  for (int n = 0; n < 4; ++n) EXPECT_STREQ(manager.CommonFile(2)->GetTexture(1 + n)->GetName(), "HND1");
  // The environment map stays on the parameter stack until the release.
  const int slot = CRender::ShaderSlotOf("spectexture");
  EXPECT_EQ(CRender::GetShaderSlotTop(slot), manager.CommonFile(2)->FindTexture("EMAP"));
  manager.ReleaseTextures();
  EXPECT_EQ(CRender::GetShaderSlotTop(slot), nullptr);
  EXPECT_EQ(manager.Set(0), nullptr);
}

TEST_F(PlayerUniformTest, NumbersBeyondTheirMemberFieldsNameNoMember) {
  // The archive does hold a member for 10001, so the missing team file below comes from the width
  // of the number and not from an absent member.
  WriteJerseys({1001, 10001});
  // -7 passes the check in SetTeam, which sets only -1 apart, and so reaches the logo word of a
  // uniform that does read it.
  SetTeam(0, 1001, -7, 3);     // a logo below 0 stamps nothing
  SetTeam(1, 10001, 7, 4);  // five digits do not fit "uni%04d"
  PlayerUniformManager manager;
  manager.Build();
  ASSERT_NE(manager.TeamFile(0, 0), nullptr);
  EXPECT_EQ(Pixel(manager.TeamFile(0, 0)->FindTexture("TORS"), 28, 44), Colour(1001));
  EXPECT_EQ(manager.TeamFile(1, 0), nullptr);
  EXPECT_EQ(manager.Set(20)->library->GetFile(PTS_JERSEY_FILE), nullptr);
  EXPECT_NE(manager.Set(20)->library->GetTexture(PTS_STICK), nullptr) << "the common textures still dress him";
}

TEST_F(PlayerUniformTest, WithoutTheArchivesTheSetsStayEmpty) {
  // SetUp has already written both archives, so they are removed again before Build.
  std::filesystem::remove(Game(UNIFORM_ARCHIVE));
  std::filesystem::remove(Game(UNIFORM_MASK_ARCHIVE));
  PlayerUniformManager manager;
  manager.Build();
  ASSERT_NE(manager.Set(0), nullptr);
  EXPECT_EQ(manager.Set(0)->nameTexture, nullptr);
  EXPECT_EQ(manager.Set(0)->library->GetTexture(PTS_HELMET), nullptr);
  EXPECT_EQ(manager.TeamFile(0, 0), nullptr);
  EXPECT_EQ(manager.MaskCount(), 0);
}

TEST_F(PlayerUniformTest, UniformArchivesOfAnotherShapeAreRefused) {
  ErrorCapture errors;
  const Bytes letters = Packed(Letters());
  const Bytes jersey = Packed(ShapeFile({Flat("TORS", 8, 8, 1)}));
  // Only the first archive has the three expected names with all members packed. The others break
  // one condition each: a wrong name, a missing member and letters that aren't packed.
  const struct {
    const char* what;
    Bytes image;
    bool unpacks;
  } cases[] = {
      {"three packed", Archive({{"uni0001.fsh", jersey}, {"glov0001.fsh", jersey}, {"letrs0001.fsh", letters}}), true},
      {"no gloves", Archive({{"uni0001.fsh", jersey}, {"x.fsh", jersey}, {"letrs0001.fsh", letters}}), false},
      {"two", Archive({{"uni0001.fsh", jersey}, {"letrs0001.fsh", letters}}), false},
      {"plain letters", Archive({{"uni0001.fsh", jersey}, {"glov0001.fsh", jersey}, {"letrs0001.fsh", Letters()}}),
       false},
  };
  for (const auto& c : cases) {
    // The pointers are cleared for each case, so the check after a refusal shows that the call
    // gave out no jersey block.
    void *j = nullptr, *g = nullptr, *l = nullptr;
    EXPECT_EQ(CPlayerUniform::UnpackUniformArchive(c.image.data(), c.image.size(), &j, &g, &l, 0), c.unpacks)
        << c.what;
    if (!c.unpacks) {
      EXPECT_EQ(j, nullptr);
      continue;
    }
    ASSERT_NE(l, nullptr);
    // The size of the heap block itself is the bound for the check. On success the three blocks
    // belong to the caller, who frees each one.
    EXPECT_TRUE(FSH_check(l, static_cast<size_t>(MEM_size(l))));
    for (void* block : {j, g, l}) MEM_free(block);
  }
}

}  // namespace
