/*
 * Holds the fixed tables of collision materials and shape names and answers lookups by name for
 * the geometry reader. The material table is computed at compile time from its source rows and can
 * be rewritten in place; callers get pointers into it. Materials and shapes are found by a linear,
 * case-sensitive search, while bone names are passed on to the player skeleton.
 */
#include "geomlib/names/collision_names.h"

#include <array>
#include <cstring>
#include <utility>

#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"

namespace {

struct MaterialSource {
  const char* name;
  float friction;
  float restitution;
};

// A row's position is its material index: kMaterialPuck is 20, kMaterialIce 21 and kMaterialBoards
// 23, so inserting or moving a row means changing those enumerators too.
constexpr MaterialSource kMaterialSources[kCollisionMaterialCount] = {
    {"test", 0.05f, 0.02f},        {"Skate", 0.05f, 0.25f},        {"Helmet", 0.05f, 0.3f},
    {"Cage", 0.05f, 0.2f},         {"HardPadding", 0.2f, 0.45f},   {"MediumPadding", 0.3f, 0.35f},
    {"SoftPadding", 0.4f, 0.25f},  {"Trapper", 0.25f, 0.07f},      {"Blocker", 0.1f, 0.25f},
    {"GStickShaft", 0.15f, 0.25f}, {"GStickBlade", 0.3f, 0.25f},   {"GStickPaddle", 0.15f, 0.25f},
    {"ThighPad", 0.15f, 0.1f},     {"KneePad", 0.15f, 0.15f},      {"LegPad", 0.15f, 0.2f},
    {"FootPad", 0.15f, 0.25f},     {"GPants", 0.15f, 0.08f},       {"Glove", 0.375f, 0.07f},
    {"PStickShaft", 0.15f, 0.35f}, {"PStickBlade", 0.3f, 0.3f},    {"Puck", 1.0f, 1.0f},
    {"Ice", 0.316f, 0.5f},         {"Glass", 0.1f, 0.8f},          {"Boards", 0.1f, 0.8f},
    {"NetBar", 0.1f, 0.35f},       {"NetMesh", 0.3f, 0.06f},       {"NetBottom", 0.1f, 0.1f},
};

// Searched in this order: the first column of the table top to bottom, then the second, then the third.
constexpr CollisionShapeName kShapeNames[kShapeNameCount] = {
    {"_helmet", 0},       {"_mask", 1},        {"_cage", 1},         {"_chest", 2},       {"_stomach", 3},
    {"_hips", 4},         {"_lUpArm", 5},      {"_rUpArm", 6},       {"_lLoArm", 7},      {"_rLoArm", 8},
    {"_lUpLeg", 9},       {"_rUpLeg", 10},     {"_lLoLeg", 11},      {"_rLoLeg", 12},     {"_lPadTop", 13},
    {"_rPadTop", 14},     {"_lPadKnee", 15},   {"_rPadKnee", 16},    {"_lPadShin", 17},   {"_rPadShin", 18},
    {"_lPadFoot", 19},    {"_rPadFoot", 20},   {"_lBlade", 21},      {"_rBlade", 22},     {"_lSkate", 23},
    {"_rSkate", 24},      {"_stickShaft", 25}, {"_stickPaddle", 26}, {"_stickBlade", 27}, {"_BlockerGlove", 28},
    {"_Blocker", 29},     {"_BlockerLip", 30}, {"_trapWrist", 31},   {"_trapBack", 33},   {"_trapPalm", 32},
    {"_trapMesh", 34},    {"_leftpost", 35},   {"_rightpost", 35},   {"_crossbar", 36},   {"_insidenet", 37},
    {"_outsidenet", 38},
};

// Names are copied with at most 15 characters.
constexpr GEOMLIB::CGeomMaterial Material(const MaterialSource& source) {
  // The empty braces zero the name, so the characters copied below need no terminator of their
  // own.
  GEOMLIB::CGeomMaterial material{{}, source.friction, source.restitution};
  for (int i = 0; i < 15 && source.name[i]; ++i) material.name[i] = source.name[i];
  return material;
}

// Expands to one Material call per index, which lets the array be a constant expression as
// constinit demands.
template <int... I>
constexpr auto Materials(std::integer_sequence<int, I...>) {
  return std::array<GEOMLIB::CGeomMaterial, sizeof...(I)>{Material(kMaterialSources[I])...};
}

// Filled when the program starts, before any geometry file can be read.
constinit std::array<GEOMLIB::CGeomMaterial, kCollisionMaterialCount> materials =
    Materials(std::make_integer_sequence<int, kCollisionMaterialCount>());

}  // namespace

void COLLIDE_InitMaterials() {
  // Entries are overwritten where they stand, so pointers given out by COLLIDE_Material stay valid
  // and see the restored values.
  for (int i = 0; i < kCollisionMaterialCount; ++i) materials[i] = Material(kMaterialSources[i]);
}

const GEOMLIB::CGeomMaterial* COLLIDE_Material(int index) { return &materials[index]; }

const CollisionShapeName* COLLIDE_ShapeNames() { return kShapeNames; }

// The kind decides which output is written: value for bones and shapes, material for materials.
// The other pointer is not touched and may be null.
bool COLLIDE_ResolveName(int kind, const char* name, int32_t* value, const GEOMLIB::CGeomMaterial** material) {
  switch (kind) {
    case kResolveBone: {
      const CSkeleton* skeleton = SKEL_PlayerSkeleton();
      *value = skeleton ? skeleton->FindBone(name) : CSkeleton::kNoModule;
      // The value is stored before this test, so a caller that ignores the result, as the geometry
      // reader does, still receives it.
      return *value >= 0;
    }
    case kResolveMaterial:
      *material = &materials[0];
      for (const GEOMLIB::CGeomMaterial& entry : materials) {
        if (std::strcmp(entry.name, name) == 0) {
          *material = &entry;
          break;
        }
      }
      return true;
    case kResolveShape:
      *value = -1;
      // Ids are not table positions and not unique: "_trapBack" (33) stands before "_trapPalm"
      // (32), and "_mask" and "_cage" both give 1.
      for (const CollisionShapeName& entry : kShapeNames) {
        if (std::strcmp(entry.name, name) == 0) {
          *value = entry.id;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}
