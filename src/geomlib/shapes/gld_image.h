#pragma once
// The geometry file image (".gld"): 32-bit little-endian words, IEEE floats.
//
//   header   0 signature "GLD0" (as a code), 4 state (0 in a file, 1 once
//            read), 8 string block offset, 12 root record offset; the two
//            offsets become addresses when the image is read
//   record   0 code, 4 name offset, 8 material name offset (in the string
//            block), 12 unused, then the data of its code:
//     CONE   16 base, 28 axis, 40 length, 44 base radius, 48 tip radius
//     OBB    16 matrix (16 floats), 80 half extents, 92 unused, 96 the child record
//     GGRP   16 count, 20 child record offsets (from the record)
//     SKEL   16 count, 20 per bone: child record offset, bone name offset
//     SPHG   16 reference count, 20 count, 24 address of the spheres, 28 spheres
//     SPHM   20 sphere group record offset, 24 mesh record offset
//     MESH, HULL  16 the mesh data block below; its offsets count from the record
//
// An image is read in place: offsets become addresses, held in 32-bit words
// (the image lives in the game heap below 2 GB). A face's material becomes a
// material slot number of the library object's table (materials may live
// anywhere).

#include <cstdint>

#include "platform/memory/ptr32.h"
#include "geomlib/core/shape.h"

namespace GEOMLIB {

constexpr uint32_t FourCC(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
         uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kGldSignature = FourCC("GLD0");
constexpr uint32_t kGldUnread = 0;
constexpr uint32_t kGldRead = 1;

constexpr uint32_t kCodeCone = FourCC("CONE");
constexpr uint32_t kCodeGroup = FourCC("GGRP");
constexpr uint32_t kCodeHull = FourCC("HULL");
constexpr uint32_t kCodeMesh = FourCC("MESH");
constexpr uint32_t kCodeObb = FourCC("OBB ");
constexpr uint32_t kCodeSkeleton = FourCC("SKEL");
constexpr uint32_t kCodeSphereGroup = FourCC("SPHG");
constexpr uint32_t kCodeSphereMesh = FourCC("SPHM");

struct GldRecord;

struct GldHeader {
  uint32_t signature;
  uint32_t state;
  Ptr32<const char> strings;
  Ptr32<GldRecord> root;
};

struct GldRecord {
  uint32_t code;
  uint32_t name;
  uint32_t material;
  uint32_t unused;
};

struct GldCone {
  GldRecord record;
  float base[3];
  float axis[3];
  float length;
  float baseRadius;
  float tipRadius;
};

struct GldObb {
  GldRecord record;
  float matrix[16];
  float halfExtents[3];
  uint32_t unused;
};

// The head of a GGRP or SKEL record; its entries follow: a child record
// offset each, with a bone name offset after it in a skeleton.
struct GldList {
  GldRecord record;
  uint32_t count;
};

struct GldSphereMesh {
  GldRecord record;
  uint32_t unused;
  uint32_t sphereGroup;  // record offsets from this record
  uint32_t mesh;
};

struct GldSphere {
  float x, y, z, radius;
};

// The data block of a SPHG record, from its offset 16.
struct SphereGroupData {
  int32_t references;
  int32_t count;
  Ptr32<const GldSphere> spheres;
};

// A slot of the library object's material table, where faces keep their
// material (CGeomLib::MaterialSlot).
struct MaterialRef {
  const CGeomMaterial* get() const;
  uint32_t slot;
};

struct MeshFace {
  Box box;
  MaterialRef material;
  Ptr32<const uint16_t> loop;   // the face's vertex indices
  Ptr32<const uint16_t> edges;  // the face's edge plane indices
  int16_t plane;
  int16_t count;
};

struct MeshVertex {
  float x, y, z;
};

// The data block of a MESH or HULL record, from its offset 16.
struct MeshData {
  int32_t references;
  int32_t vertexCount;
  Ptr32<const MeshVertex> vertices;
  int32_t faceCount;
  Ptr32<MeshFace> faces;
  Ptr32<const uint16_t> vertexIndices;
  Ptr32<const uint16_t> planeIndices;
  int32_t planeCount;
  Ptr32<const Vector4> planes;
};

static_assert(sizeof(GldHeader) == 16);
static_assert(sizeof(GldRecord) == 16);
static_assert(sizeof(GldCone) == 52);
static_assert(sizeof(GldObb) == 96);
static_assert(sizeof(GldList) == 20);
static_assert(sizeof(GldSphereMesh) == 28);
static_assert(sizeof(GldSphere) == 16);
static_assert(sizeof(SphereGroupData) == 12);
static_assert(sizeof(MeshFace) == 40);
static_assert(sizeof(MeshVertex) == 12);
static_assert(sizeof(MeshData) == 36);


}  // namespace GEOMLIB
