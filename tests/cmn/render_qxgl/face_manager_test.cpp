// The faces of the match's people from a face archive made here: loads
// counted, category replacements, the default face, shared textures and
// hostile face archives.
#include "cmn/render_qxgl/face_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "cmn/render_qxgl/player_objects.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/heap.h"
#include "captured_errors.h"
#include "player_data.h"

namespace {

using namespace player_data;

// A face's colour, so that its texture tells which face it is.
uint32_t FaceColour(int face) { return Colour(static_cast<uint32_t>(face)); }

// A face's own archive, nested in the face archive: a texture, a model image and a model list
// under one stem, each packed. Every face has the same figure, so only the texture's colour tells
// one from another.
Bytes FaceMember(int face) {
  char name[16];
  std::snprintf(name, sizeof name, "face%04d", face);
  const std::string stem = name;
  return Archive({{stem + ".fsh", Packed(ShapeFile({Flat("FACE", 8, 8, FaceColour(face))}))},
                  {stem + ".ord", Packed(Figure().first)},
                  {stem + ".orl", Packed(Figure().second)}});
}

// The people's render entries outlive a single test, so they are reset on both sides of each one;
// otherwise the faces set by one test would dress the people of the next.
class FaceManagerTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    RENDER_ResetPlayerObjects();
  }
  void TearDown() override {
    RENDER_ResetPlayerObjects();
    GameFolderTest::TearDown();
  }
  // Writes a face archive holding the common texture file and one member for each face given. The
  // number is padded to four digits in the member's name, so 5004 becomes FACE5004.viv.
  void WriteFaces(const std::set<int>& faces) {
    std::vector<BigfMember> members = {{"FACECMN.fsh", ShapeFile({Flat("CMN0", 4, 4, 0xFF808080u)})}};
    for (int face : faces) {
      char name[16];
      std::snprintf(name, sizeof name, "FACE%04d.viv", face);
      members.push_back({name, FaceMember(face)});
    }
    WriteFile(Game(FACE_ARCHIVE), Archive(members));
  }
  // Every person's face, category and role.
  static void SetPeople(int face, int category = 0, bool goalie = false) {
    // Sets everyone alike, so tests call it first and then change single people with SetPerson.
    for (int person = 0; person < FACE_PERSONS; ++person) SetPerson(person, face, category, goalie);
  }
  // Goes straight into the person's global render entry. Build loads by these entries, so the
  // tests fill them before calling it.
  static void SetPerson(int person, int face, int category = 0, bool goalie = false) {
    PlayerRenderEntry* entry = RENDER_GetPlayerObject(person);
    entry->faceId = face;
    entry->skinKind = category;
    entry->kindWord = goalie ? 1 : 0;
  }
  // The colour a person's texture shows, or 0 when he has no texture, image or first entry. The
  // faces are one flat colour, so the pixel at (0, 0) is enough to tell which face it is.
  static uint32_t TextureColour(FaceManager& manager, int person) {
    auto* file = static_cast<CTextureFile*>(manager.GetResource(person));
    const Shape* entry = file && file->GetImage() ? FSH_entry(file->GetImage(), 0) : nullptr;
    return entry ? Wide(entry, SHAPE_getpixel(entry, 0, 0, 0)) : 0;
  }
};

TEST_F(FaceManagerTest, ReplacementRangesAsGiven) {
  // Each row is a category: lowest and highest face for the others, then lowest and highest for
  // goalies. Both ends count, so 5041 to 5050 is ten faces, and a range such as 5010 to 5010
  // leaves a single choice.
  const int ranges[4][4] = {
      {5041, 5050, 5010, 5010}, {5000, 5037, 5014, 5015}, {5051, 5060, 5007, 5007}, {5038, 5040, 5038, 5039}};
  for (int category = 0; category < 4; ++category) {
    EXPECT_EQ(FACE_Range(category, false).minimum, ranges[category][0]);
    EXPECT_EQ(FACE_Range(category, false).maximum, ranges[category][1]);
    EXPECT_EQ(FACE_Range(category, true).minimum, ranges[category][2]);
    EXPECT_EQ(FACE_Range(category, true).maximum, ranges[category][3]);
  }
}

TEST_F(FaceManagerTest, PeopleWithOneFaceLoadItOnceAndShareItsTexture) {
  WriteFaces({5001, 5002, 5003, 5004});
  // The remainder is 0, 1 or 2, so only 5001 to 5003 are worn. 5004 is in the archive but must not
  // be loaded, which is why three loads are expected below.
  for (int person = 0; person < FACE_PERSONS; ++person) SetPerson(person, 5001 + person % 3);
  FaceManager manager;
  manager.Build();
  EXPECT_EQ(manager.MemberLoads(), 3) << "all present: one load a face, no default";
  for (int person = 0; person < FACE_PERSONS; ++person) {
    EXPECT_EQ(manager.FaceNumber(person), 5001 + person % 3);
    EXPECT_EQ(TextureColour(manager, person), FaceColour(5001 + person % 3)) << person;
    EXPECT_NE(manager.Model(person), nullptr) << "every person has a model of his own";
    EXPECT_NE(manager.CreateInstance(person), nullptr);
  }
  // People 0 and 3 both wear 5001: they share the texture object but not the model.
  EXPECT_EQ(manager.GetResource(3), manager.GetResource(0)) << "one texture a face";
  EXPECT_NE(manager.Model(3), manager.Model(0));
  EXPECT_EQ(manager.GetResource(FACE_DEFAULT_ENTRY), nullptr) << "nobody wears the default";
  EXPECT_EQ(manager.GetResource(46), nullptr);
  EXPECT_EQ(manager.CreateInstance(45), nullptr);
}

TEST_F(FaceManagerTest, MissingFacesComeFromTheirCategoryRange) {
  // Holds the default 5004 and one face from each of three replacement ranges, so that some
  // replacements are found and others fall through to the default.
  WriteFaces({5004, 5010, 5039, 5042});
  SetPeople(5004);
  SetPerson(3, 7, 3, false);    // 5038 + 7 mod 3
  SetPerson(18, 7, 0, true);    // goalie of category 0: always 5010
  SetPerson(19, 123, 4, true);  // category 4 is 0: 5010
  SetPerson(5, 1, 0, false);    // 5041 + 1 mod 10 = 5042
  SetPerson(6, 9, 2, false);    // 5051 + 9 = 5060, missing: the default
  SetPerson(7, -3, 0, false);   // a negative face still lands in the range: 5041 + 7
  FaceManager manager;
  manager.Build();
  // FaceNumber answers with the face really worn, not the one asked for: person 3 asked for 7 and
  // wears 5039.
  EXPECT_EQ(manager.FaceNumber(3), 5039);
  EXPECT_EQ(manager.FaceNumber(18), 5010);
  EXPECT_EQ(manager.FaceNumber(19), 5010);
  EXPECT_EQ(manager.FaceNumber(5), 5042);
  EXPECT_EQ(manager.FaceNumber(6), 5004);
  EXPECT_EQ(manager.FaceNumber(7), 5004) << "5048 is not in the archive";
  EXPECT_EQ(TextureColour(manager, 3), FaceColour(5039));
  EXPECT_EQ(TextureColour(manager, 18), FaceColour(5010));
  // The default has a texture entry of its own beside the people's, filled here because some of
  // them fell back to it.
  EXPECT_EQ(TextureColour(manager, FACE_DEFAULT_ENTRY), FaceColour(5004));
}

TEST_F(FaceManagerTest, OnlyTheDefaultFaceDressesEveryone) {
  WriteFaces({5004});
  // The numbers asked for start at 4000 and are not in the archive, and the categories run through
  // 0 to 3. Person 18 is a goalie of category 18 mod 4 = 2, whose only replacement, 5007, is
  // missing too.
  for (int person = 0; person < FACE_PERSONS; ++person) SetPerson(person, 4000 + person, person % 4, person == 18);
  FaceManager manager;
  manager.Build();
  // Looking for missing members does not count as loading, and the default is loaded once however
  // many people wear it.
  EXPECT_EQ(manager.MemberLoads(), 1);
  for (int person = 0; person < FACE_PERSONS; ++person) {
    EXPECT_EQ(manager.FaceNumber(person), 5004);
    EXPECT_EQ(TextureColour(manager, person), FaceColour(5004));
  }
}

TEST_F(FaceManagerTest, AFaceThatDoesNotUnpackTakesTheDefault) {
  WriteFaces({5004, 5020});
  // 5021's member is there but holds only two members.
  std::vector<BigfMember> members = {{"FACECMN.fsh", ShapeFile({Flat("CMN0", 4, 4, 0xFF808080u)})},
                                     {"FACE5004.viv", FaceMember(5004)},
                                     {"FACE5021.viv", Archive({{"a.fsh", Packed(ShapeFile({Flat("F", 4, 4, 1)}))},
                                                               {"a.ord", Packed(Figure().first)}})}};
  WriteFile(Game(FACE_ARCHIVE), Archive(members));
  // Category 1 would replace 5021 by 5000 + 5021 mod 38 = 5005, which is not in the archive
  // either, so the default is the only face left.
  SetPeople(5021, 1);
  // Person 0 asks for 5004 himself, so the same face is worn both by choice and as the fallback.
  SetPerson(0, 5004);
  FaceManager manager;
  manager.Build();
  for (int person = 0; person < FACE_PERSONS; ++person) {
    EXPECT_EQ(manager.FaceNumber(person), 5004) << person;
    EXPECT_EQ(TextureColour(manager, person), FaceColour(5004)) << person;
  }
}

TEST_F(FaceManagerTest, WithoutTheArchiveNobodyHasAFace) {
  FaceManager manager;
  manager.Build();
  for (int person = 0; person < FACE_PERSONS; ++person) {
    EXPECT_EQ(manager.Model(person), nullptr);
    EXPECT_EQ(manager.CreateInstance(person), nullptr);
    EXPECT_EQ(manager.GetResource(person), nullptr);
  }
  // Both releases must also work on a manager whose Build found nothing to load.
  manager.ReleaseModels();
  manager.ReleaseTextures();
}

TEST_F(FaceManagerTest, HostileFaceArchivesAreRefused) {
  ErrorCapture errors;  // the unpacker reports the streams it refuses
  const Bytes fsh = Packed(ShapeFile({Flat("F", 4, 4, 1)}));
  const Bytes ord = Packed(Figure().first), orl = Packed(Figure().second);
  Bytes truncated = Packed(Figure().second);
  // Only the tail is cut off, so the header still promises the full size and the data runs out
  // halfway.
  truncated.resize(truncated.size() / 2);
  Bytes huge = orl;
  huge[2] = 0x7F;  // a header asking for far more than the stream holds
  // Most cases spoil one thing in an otherwise complete archive: the number of members, an
  // extension, the packing or a stream. "no list" has the right number of members, so it is
  // refused for the missing .orl alone.
  const struct {
    const char* what;
    Bytes image;
  } cases[] = {
      {"two members", Archive({{"a.fsh", fsh}, {"a.ord", ord}})},
      {"four members", Archive({{"a.fsh", fsh}, {"a.ord", ord}, {"a.orl", orl}, {"b.orl", orl}})},
      {"no list", Archive({{"a.fsh", fsh}, {"a.ord", ord}, {"a.txt", orl}})},
      {"not packed", Archive({{"a.fsh", fsh}, {"a.ord", Figure().first}, {"a.orl", orl}})},
      {"truncated", Archive({{"a.fsh", fsh}, {"a.ord", ord}, {"a.orl", truncated}})},
      {"size past the stream", Archive({{"a.fsh", fsh}, {"a.ord", ord}, {"a.orl", huge}})},
      {"not an archive", Bytes(64, 0xAB)},
  };
  for (const auto& c : cases) {
    FaceBlocks blocks;
    EXPECT_FALSE(FaceManager::UnpackFaceArchive(c.image.data(), c.image.size(), &blocks, 0)) << c.what;
    // A refusal must leave no model behind, even when the members before the bad one were good.
    EXPECT_FALSE(blocks.HasModel()) << c.what;
  }
  // The members stand in another order than in FaceMember: they are told apart by extension, not
  // by position.
  const Bytes good = Archive({{"x.orl", orl}, {"x.fsh", fsh}, {"x.ord", ord}});
  FaceBlocks blocks;
  ASSERT_TRUE(FaceManager::UnpackFaceArchive(good.data(), good.size(), &blocks, 0));
  // The size kept is that of the unpacked model image, not of the packed member.
  EXPECT_EQ(blocks.modelSize, static_cast<int32_t>(Figure().first.size()));
  EXPECT_EQ(std::memcmp(blocks.modelList, Figure().second.data(), Figure().second.size()), 0);
  FaceBlocks copy;
  ASSERT_TRUE(copy.CopyFrom(blocks));
  // The copy has buffers of its own with the same contents, so each set of blocks is freed
  // separately below.
  EXPECT_NE(copy.modelImage, blocks.modelImage);
  EXPECT_EQ(std::memcmp(copy.textureImage, blocks.textureImage, static_cast<size_t>(blocks.textureSize)), 0);
  copy.Free();
  blocks.Free();
}

}  // namespace
