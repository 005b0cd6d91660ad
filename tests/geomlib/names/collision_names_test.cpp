/*
 * Pins down the material and shape-name tables and the resolver that turns names in geometry files
 * into bones, materials and ids. The first tests compare the tables entry by entry and call
 * COLLIDE_ResolveName directly; the later ones hand it, or a recording wrapper around it, to
 * LoadImage as the callback, so names arrive from compiled text. A miss depends on the kind: an
 * unknown material becomes entry 0 and still counts as resolved, while an unknown shape or bone
 * returns false and writes a marker value. Bone lookups also depend on the global player skeleton,
 * so the tests that use bones release or load it first.
 */
#include "geomlib/names/collision_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/shapes/shapes.h"
#include "physics/physics_body.h"
#include "player_skeleton_fixture.h"

namespace {

using namespace GEOMLIB;

struct MaterialRow {
  const char* name;
  float friction, restitution;
};

TEST(CollisionMaterialsTest, TheTableHoldsTheTwentySevenSurfacesInOrder) {
  // A row's position is the material's index, which the tests below use as a bare number: 3 is
  // "Cage", 20 "Puck", 21 "Ice". Reordering rows would therefore change the meaning of those
  // numbers.
  const MaterialRow rows[kCollisionMaterialCount] = {
      {"test", 0.05f, 0.02f},         {"Skate", 0.05f, 0.25f},      {"Helmet", 0.05f, 0.3f},
      {"Cage", 0.05f, 0.2f},          {"HardPadding", 0.2f, 0.45f}, {"MediumPadding", 0.3f, 0.35f},
      {"SoftPadding", 0.4f, 0.25f},   {"Trapper", 0.25f, 0.07f},    {"Blocker", 0.1f, 0.25f},
      {"GStickShaft", 0.15f, 0.25f},  {"GStickBlade", 0.3f, 0.25f}, {"GStickPaddle", 0.15f, 0.25f},
      {"ThighPad", 0.15f, 0.1f},      {"KneePad", 0.15f, 0.15f},    {"LegPad", 0.15f, 0.2f},
      {"FootPad", 0.15f, 0.25f},      {"GPants", 0.15f, 0.08f},     {"Glove", 0.375f, 0.07f},
      {"PStickShaft", 0.15f, 0.35f},  {"PStickBlade", 0.3f, 0.3f},  {"Puck", 1.0f, 1.0f},
      {"Ice", 0.316f, 0.5f},          {"Glass", 0.1f, 0.8f},        {"Boards", 0.1f, 0.8f},
      {"NetBar", 0.1f, 0.35f},        {"NetMesh", 0.3f, 0.06f},     {"NetBottom", 0.1f, 0.1f},
  };
  COLLIDE_InitMaterials();
  for (int i = 0; i < kCollisionMaterialCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(COLLIDE_Material(i)->name, rows[i].name);
    EXPECT_EQ(COLLIDE_Material(i)->friction, rows[i].friction);
    EXPECT_EQ(COLLIDE_Material(i)->restitution, rows[i].restitution);
  }
  // This compares addresses, so a separate material with equal values would not pass.
  EXPECT_EQ(PuckMaterial(), COLLIDE_Material(20)) << "the puck's body uses the table's entry";
}

TEST(CollisionMaterialsTest, MaterialsResolveByExactNameElseToTheFirst) {
  // The match is case-sensitive and covers the whole string, so "ice" and "HardPaddingX" both land
  // on entry 0. The genuine name "test" lands there too, so the index alone cannot tell a miss
  // from a hit.
  const struct {
    const char* name;
    int index;
  } rows[] = {{"Ice", 21}, {"ice", 0}, {"NetBottom", 26}, {"Puck", 20}, {"", 0}, {"HardPaddingX", 0}, {"test", 0}};
  for (const auto& row : rows) {
    const CGeomMaterial* material = nullptr;
    int32_t value = 77;
    EXPECT_TRUE(COLLIDE_ResolveName(kResolveMaterial, row.name, &value, &material)) << row.name;
    EXPECT_EQ(material, COLLIDE_Material(row.index)) << row.name;
    EXPECT_EQ(value, 77) << "kind 1 writes no value";
  }
}

TEST(CollisionShapeNamesTest, TheFortyOneNamesKeepTheirOrderAndIds) {
  // Ids are not positions: "_mask" and "_cage" share 1, the two posts share 35, and "_trapBack"
  // (33) stands before "_trapPalm" (32). The 41 names thus cover the 39 ids from 0 to 38, and an
  // id cannot be turned back into one name.
  const CollisionShapeName rows[kShapeNameCount] = {
      {"_helmet", 0},   {"_mask", 1},      {"_cage", 1},         {"_chest", 2},       {"_stomach", 3},
      {"_hips", 4},     {"_lUpArm", 5},    {"_rUpArm", 6},       {"_lLoArm", 7},      {"_rLoArm", 8},
      {"_lUpLeg", 9},   {"_rUpLeg", 10},   {"_lLoLeg", 11},      {"_rLoLeg", 12},     {"_lPadTop", 13},
      {"_rPadTop", 14}, {"_lPadKnee", 15}, {"_rPadKnee", 16},    {"_lPadShin", 17},   {"_rPadShin", 18},
      {"_lPadFoot", 19}, {"_rPadFoot", 20}, {"_lBlade", 21},     {"_rBlade", 22},     {"_lSkate", 23},
      {"_rSkate", 24},  {"_stickShaft", 25}, {"_stickPaddle", 26}, {"_stickBlade", 27}, {"_BlockerGlove", 28},
      {"_Blocker", 29}, {"_BlockerLip", 30}, {"_trapWrist", 31}, {"_trapBack", 33},   {"_trapPalm", 32},
      {"_trapMesh", 34}, {"_leftpost", 35}, {"_rightpost", 35},  {"_crossbar", 36},   {"_insidenet", 37},
      {"_outsidenet", 38},
  };
  for (int i = 0; i < kShapeNameCount; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(COLLIDE_ShapeNames()[i].name, rows[i].name);
    EXPECT_EQ(COLLIDE_ShapeNames()[i].id, rows[i].id);
    // The start value -5 is no shape's id, so a call that returned true without writing would be
    // noticed.
    int32_t id = -5;
    EXPECT_TRUE(COLLIDE_ResolveName(kResolveShape, rows[i].name, &id, nullptr));
    EXPECT_EQ(id, rows[i].id);
  }
  for (const char* unknown : {"_Helmet", "helmet", "_cage ", ""}) {
    // Here the start value 5 is a real id, that of "_lUpArm": a miss that left it alone would look
    // like a hit, which is why -1 has to be written.
    int32_t id = 5;
    EXPECT_FALSE(COLLIDE_ResolveName(kResolveShape, unknown, &id, nullptr)) << unknown;
    EXPECT_EQ(id, -1) << unknown;
  }
}

TEST(CollisionShapeNamesTest, AnUnknownKindWritesNothing) {
  int32_t value = 9;
  // Starting from entry 3 rather than 0 makes a stray fallback to the first material visible. Both
  // names used below exist for other kinds, so it is the kind that is refused and not the name.
  const CGeomMaterial* material = COLLIDE_Material(3);
  EXPECT_FALSE(COLLIDE_ResolveName(3, "Ice", &value, &material));
  EXPECT_FALSE(COLLIDE_ResolveName(-1, "_helmet", &value, &material));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(material, COLLIDE_Material(3));
}

class CollisionNamesReadTest : public GeomLibFixture {};

TEST_F(CollisionNamesReadTest, AGeometryFileReadsItsNamesThroughTheCallback) {
  // Without a player skeleton every bone is unknown.
  SKEL_ReleaseAll();
  int32_t bone = 0;
  EXPECT_FALSE(COLLIDE_ResolveName(kResolveBone, "head", &bone, nullptr));
  // With no skeleton loaded the marker is kNoModule; a name missing from a loaded skeleton gives
  // kNoBone, as the last test in this file checks.
  EXPECT_EQ(bone, CSkeleton::kNoModule);

  // The names are chosen to hit and miss: "Ice", "_cage" and "Cage" are in the tables, while
  // "_mystery" is not and "ice" differs from its entry only in case.
  GldImage image(compileGld("group root Ice {\n cone _cage Cage base 0 0 0 axis 1 0 0 length 1 radii 1 1\n"
                            " cone _mystery ice base 0 0 0 axis 1 0 0 length 1 radii 1 1\n}\n"));
  CGeomShape* root = GeomLib()->LoadImage(image.data, image.size, true, COLLIDE_ResolveName);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->material, COLLIDE_Material(21));
  const CGeomGroup* group = static_cast<const CGeomGroup*>(root);
  ASSERT_EQ(group->count, 2);
  EXPECT_EQ(group->children[0]->id, 1) << "\"_cage\" shares the mask's id";
  EXPECT_EQ(group->children[0]->material, COLLIDE_Material(3));
  EXPECT_EQ(group->children[1]->id, 255) << "an unknown shape name: the low byte of -1";
  EXPECT_EQ(group->children[1]->material, COLLIDE_Material(0)) << "\"ice\" is not \"Ice\"";
  DestroyShape(root);
}

// The default data's geometry against the default data's player skeleton:
// every bone, material and shape name resolves.
std::vector<std::string> unresolved;

// Passes each lookup on and notes the misses in the file-level list, since the callback has no
// argument for a context. Materials never report failure, so a miss is recognised by receiving
// entry 0 for a name other than "test": "ice" would add "material ice". A shape name counts only
// if it begins with an underscore.
bool RecordingResolve(int kind, const char* name, int32_t* value, const CGeomMaterial** material) {
  const bool resolved = COLLIDE_ResolveName(kind, name, value, material);
  if (kind == kResolveMaterial && *material == COLLIDE_Material(0) && std::strcmp(name, "test") != 0)
    unresolved.push_back(std::string("material ") + name);
  else if (!resolved && (kind == kResolveBone || name[0] == '_'))  // whole figures carry names of their own
    unresolved.push_back(std::to_string(kind) + " " + name);
  return resolved;
}

class DataSetNamesTest : public FileSystemTest {
 protected:
  // The skeleton is loaded from the home directory that the base fixture sets up, so the base must
  // run first; TearDown undoes the steps in reverse.
  void SetUp() override {
    FileSystemTest::SetUp();
    GeomLib()->Init(&allocator, 64);
    LoadDataPlayerSkeleton(home);
  }
  void TearDown() override {
    SKEL_ReleaseAll();
    GeomLib()->Shutdown();
    FileSystemTest::TearDown();
  }
  // As a member of the fixture, the allocator outlives the Shutdown call in TearDown, which may
  // still give memory back to it.
  GameHeapAllocator allocator;
};

TEST_F(DataSetNamesTest, EveryNameOfTheGeometryFilesResolves) {
  int files = 0;
  // The .viv path is walked as a directory of text sources, and each entry is compiled in memory
  // before it is loaded.
  for (const auto& entry : std::filesystem::directory_iterator(GELVARO_DATA_DIR "/geomlib/geomlib.viv")) {
    std::ifstream source(entry.path());
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    GldImage image(compileGld(text));
    // Cleared for each file, so that a failure lists only the names of the file it reports.
    unresolved.clear();
    CGeomShape* root = GeomLib()->LoadImage(image.data, image.size, true, RecordingResolve);
    ASSERT_NE(root, nullptr) << entry.path();
    EXPECT_TRUE(unresolved.empty()) << entry.path() << ": " << testing::PrintToString(unresolved);
    DestroyShape(root);
    ++files;
  }
  // A lower bound keeps an empty directory from passing without one check, yet lets more files be
  // added.
  EXPECT_GE(files, 9);
  int32_t bone = -5;
  EXPECT_TRUE(COLLIDE_ResolveName(kResolveBone, "stickHeel", &bone, nullptr));
  EXPECT_EQ(bone, SKEL_PlayerSkeleton()->FindBone("stickHeel"));
  EXPECT_FALSE(COLLIDE_ResolveName(kResolveBone, "tail", &bone, nullptr));
  EXPECT_EQ(bone, CSkeleton::kNoBone);
}

}  // namespace
