/*
 * Runs geometry descriptions through the whole path: compileGld turns text into image bytes,
 * GldImage holds them, LoadImage checks them and builds a tree of shapes, and DestroyShape frees
 * it. Shapes go on using the image's memory, so each tree is destroyed while its image is still in
 * scope. One group of tests checks the trees and how they move, scale and clone; another damages
 * single fields and expects a refusal that leaves the bytes alone. The tests near the end call the
 * text compiler directly and compare its error messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "geom_fixture.h"
#include "geomlib/shapes/gld_image.h"
#include "geomlib/shapes/shapes.h"
#include "gldgen/geometry_members.h"

namespace {

using namespace GEOMLIB;

// Entry 0 is the fallback for unknown names, so "test" has to stay first. The tests compare
// addresses within this array, not values.
const CGeomMaterial kMaterials[] = {{"test", 0.05f, 0.02f}, {"Ice", 0.316f, 0.5f}, {"NetMesh", 0.3f, 0.06f}};

// Bones "head" 3 and "lFoot" 7; materials by exact name, else "test"; shape
// ids for three names, else -1.
bool resolveName(int kind, const char* name, int32_t* value, const CGeomMaterial** material) {
  const std::string text = name;
  if (kind == 0) {
    *value = text == "head" ? 3 : text == "lFoot" ? 7 : -1;
    return *value >= 0;
  }
  // The result starts at the first entry and is replaced only by an exact match, so "Helmet",
  // which is not in the array, gives "test" and still returns true.
  if (kind == 1) {
    *material = &kMaterials[0];
    for (const CGeomMaterial& m : kMaterials)
      if (text == m.name) *material = &m;
    return true;
  }
  if (kind == 2) {
    *value = text == "_helmet" ? 0 : text == "_cage" ? 1 : text == "_chest" ? 2 : -1;
    return *value >= 0;
  }
  return false;
}

// One tree with every record kind except the skeleton, which may not sit inside a group. The
// root's children are, by index: 0 a cone, 1 a box holding a cone, 2 a box holding a group, 3 a
// sphere mesh, 4 a hull and 5 a record with an unknown code. An obb takes the record written right
// after it as its child, so the cone "_cage" belongs to "_chest" and not to the root.
const char kEveryKind[] = R"(
group root Ice {
  cone _helmet Helmet base 1 2 3 axis 0 1 0 length 10 radii 2 4
  obb _chest Ice at 5 0 0 half 1 2 3
    cone _cage Ice base 0 0 0 axis 1 0 0 length 2 radii 1 1
  obb holder test at 0 0 0 half 1 1 1 group inner test {
    cone _helmet test base 0 0 0 axis 1 0 0 length 1 radii 1 1
    spheres blob test { sphere 0 0 0 1 }
  }
  spheremesh pocket NetMesh
    spheres palm test { sphere 1 2 3 4 sphere 5 6 7 8 }
    mesh net test { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 face Ice 0 1 2 }
  hull shell test {
    vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 vertex 0 1 0
    face NetMesh 0 1 2 3
  }
  record XXXX odd test
}
)";

class GldReaderTest : public GeomLibFixture {};

TEST_F(GldReaderTest, ReadsEveryRecordKindWithNamesMaterialsIdsAndParents) {
  GldImage image(compileGld(kEveryKind));
  CGeomShape* root = GeomLib()->LoadImage(image.data, image.size, true, resolveName);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->kind, KIND_GROUP);
  const CGeomGroup* group = static_cast<CGeomGroup*>(root);
  // The count includes the slot of the unknown record, whose pointer is null, so code that walks
  // the children has to allow for null.
  ASSERT_EQ(group->count, 6);
  // A hull record also becomes KIND_MESH; the two differ only in where a face takes its material
  // from, as checked further down.
  const uint8_t kinds[] = {KIND_CONE, KIND_OBB, KIND_OBB, KIND_SPHERE_MESH, KIND_MESH};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(group->children[i], nullptr);
    EXPECT_EQ(group->children[i]->kind, kinds[i]);
    EXPECT_EQ(group->children[i]->parent, root);
  }
  EXPECT_EQ(group->children[5], nullptr) << "an unknown record makes no shape";
  EXPECT_STREQ(root->name, "root");
  EXPECT_EQ(root->material, &kMaterials[1]);
  EXPECT_EQ(root->id, 255) << "an unknown shape name keeps the low byte of -1";

  const CGeomCone* cone = static_cast<CGeomCone*>(group->children[0]);
  EXPECT_EQ(cone->id, 0);
  EXPECT_EQ(cone->material, &kMaterials[0]) << "an unknown material resolves to the first";
  EXPECT_TRUE(cone->BaseCapped() && cone->TipCapped());
  EXPECT_EQ(cone->baseCap.material, cone->material);
  // The base lies at y = 2 and the axis (0, 1, 0) has length 10, so the tip is at 2 + 10 = 12.
  EXPECT_FLOAT_EQ(cone->worldTip.y, 12.0f);

  const CGeomOBB* box = static_cast<CGeomOBB*>(group->children[1]);
  EXPECT_EQ(box->id, 2);
  ASSERT_NE(box->child, nullptr);
  EXPECT_EQ(box->child->id, 1);
  EXPECT_EQ(box->child->parent, nullptr) << "the box's child keeps no parent";
  // Row 3 of a matrix is its translation, here the box's "at 5 0 0".
  EXPECT_FLOAT_EQ(box->world(3, 0), 5.0f);

  const CGeomGroup* inner = static_cast<CGeomGroup*>(static_cast<CGeomOBB*>(group->children[2])->child);
  ASSERT_EQ(inner->count, 2);
  EXPECT_EQ(inner->children[1]->kind, KIND_SPHERE_GROUP);
  EXPECT_EQ(inner->children[1]->parent, inner);

  const CGeomSphereMesh* pocket = static_cast<CGeomSphereMesh*>(group->children[3]);
  ASSERT_NE(pocket->sphereGroup, nullptr);
  ASSERT_EQ(pocket->sphereGroup->count, 2);
  // The second sphere is written "5 6 7 8": the centre's z is 7 and the radius 8.
  EXPECT_FLOAT_EQ(pocket->sphereGroup->spheres[1].worldCentre.z, 7.0f);
  EXPECT_FLOAT_EQ(pocket->sphereGroup->spheres[1].radius, 8.0f);
  EXPECT_EQ(pocket->sphereGroup->data->references, 1);
  const CGeomMesh* net = pocket->mesh;
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->parent, pocket);
  EXPECT_EQ(net->data->faces[0].material.get(), net->material) << "a MESH face takes the shape's material";
  EXPECT_EQ(net->data->references, 1);

  const CGeomMesh* shell = static_cast<CGeomMesh*>(group->children[4]);
  const MeshFace& face = shell->data->faces[0];
  EXPECT_EQ(face.material.get(), &kMaterials[2]) << "a HULL face takes its own material";
  ASSERT_EQ(face.count, 4);
  EXPECT_EQ(face.loop[2], 2);
  // The address is tested against the bounds of the image: the vertices were not copied out, so
  // freeing or moving the image would leave the mesh pointing at nothing.
  const uint8_t* vertices = reinterpret_cast<const uint8_t*>(shell->vertices);
  EXPECT_TRUE(vertices > image.data && vertices < image.data + image.size) << "the mesh uses the image in place";
  EXPECT_FLOAT_EQ(shell->vertices[2].y, 1.0f);
  // The four corners run counter-clockwise in the plane z = 0, which makes the face normal +z.
  EXPECT_FLOAT_EQ(shell->planes[face.plane].z, 1.0f);

  // The three cones are "_helmet", "_cage" and the second "_helmet" in the inner group. The two
  // sphere groups are "blob" and "palm", each with one array for its spheres.
  EXPECT_EQ(allocator.count("GEOMLIB::CGeomCone new"), 3);
  EXPECT_EQ(allocator.count("GEOMLIB::CGeomSphereGroup new"), 2);
  EXPECT_EQ(allocator.count("GEOMLIB::CGeomSphere new[]"), 2);
  DestroyShape(root);
  EXPECT_EQ(allocator.live.size(), 1u) << "only the contact pool is left";
}

TEST_F(GldReaderTest, ASkeletonStoresTheBoneIndexOfEachName) {
  GldImage image(compileGld("skeleton body test { bone head cone c test base 0 0 0 axis 1 0 0 length 1 radii 1 1 "
                            "bone nobone spheres blob test { sphere 0 -10 0 1 } }"));
  CGeomSkeleton* skeleton = static_cast<CGeomSkeleton*>(GeomLib()->LoadImage(image.data, image.size, true, resolveName));
  ASSERT_NE(skeleton, nullptr);
  ASSERT_EQ(skeleton->count, 2);
  EXPECT_EQ(skeleton->bones[0].bone, 3);
  EXPECT_EQ(skeleton->bones[1].bone, -1) << "an unknown bone is stored as the callback gave it";
  EXPECT_EQ(skeleton->bones[1].shape->parent, skeleton);
  EXPECT_EQ(skeleton->bones[0].shape->enabled, 1);
  EXPECT_EQ(skeleton->bones[1].shape->enabled, 0) << "a shape on an unknown bone takes part in no test";
  // The cone runs along x with radius 1, so on its own it spans y from -1 to 1.
  EXPECT_FLOAT_EQ(skeleton->worldBox.min[1], -1.0f) << "nor in the skeleton's box (the blob's reaches y = -11)";
  EXPECT_TRUE(skeleton->prepared);
  EXPECT_EQ(allocator.count("GEOMLIB::CGeomSkeletonBone new[]"), 1);
  DestroyShape(skeleton);
}

TEST_F(GldReaderTest, ReadingPlacesShapesAtRestAndAStillSphereSweepsDown) {
  GldImage image(compileGld("spheres s test { sphere 1 2 3 0.5 }"));
  CGeomShape* shape = GeomLib()->LoadImage(image.data, image.size, false, nullptr);
  ASSERT_NE(shape, nullptr);
  // A sphere fresh from the image has its previous centre on its current one, so loading does not
  // count as a jump from the origin.
  CGeomSphere& sphere = static_cast<CGeomSphereGroup*>(shape)->spheres[0];
  EXPECT_EQ(sphere.previousCentre.y, sphere.worldCentre.y);
  EXPECT_EQ(sphere.motionLength, 0.0f);
  EXPECT_EQ(shape->material, DefaultMaterial()) << "no callback: the default material";
  // With no motion there is no direction to normalise, so Prepare falls back to straight down (0,
  // -1, 0) with length 0, starting at the sphere's centre.
  sphere.Prepare();
  EXPECT_FLOAT_EQ(sphere.sweep.worldDirection.y, -1.0f);
  EXPECT_FLOAT_EQ(sphere.sweep.worldOrigin.z, 3.0f);
  EXPECT_EQ(sphere.sweep.length, 0.0f);
  DestroyShape(shape);
}

TEST_F(GldReaderTest, ASecondReadOfTheSameImageIsRefusedAndChangesNothing) {
  GldImage image(compileGld(kEveryKind));
  CGeomShape* first = GeomLib()->LoadImage(image.data, image.size, true, resolveName);
  ASSERT_NE(first, nullptr);
  // The snapshot is taken after the first read, because the question is whether the refused second
  // read changes what the first one left.
  const std::vector<uint8_t> read = image.bytes();
  EXPECT_EQ(GeomLib()->LoadImage(image.data, image.size, true, resolveName), nullptr);
  EXPECT_EQ(image.bytes(), read);
  // The name is read again after the refusal to show that the existing tree is still usable.
  EXPECT_EQ(static_cast<CGeomGroup*>(first)->children[0]->name, std::string("_helmet")) << "the first read's shapes live on";
  DestroyShape(first);
}

TEST_F(GldReaderTest, EveryTruncationBeforeTheLastNameIsRefused) {
  const std::vector<uint8_t> bytes = compileGld(kEveryKind);
  // The image may end in zero padding after its last name. The scan steps back through the
  // trailing zeros to the first of them, which is that name's terminator: with a tail of 'd', 0,
  // 0, 0 it stops on the zero right after the 'd'.
  size_t lastTerminator = bytes.size() - 1;
  while (bytes[lastTerminator - 1] == 0) --lastTerminator;
  // A prefix of a given length holds the bytes 0 to length - 1, so it includes the terminator only
  // when length > lastTerminator. Cutting off padding alone still gives a readable image.
  for (size_t length = 0; length < bytes.size(); ++length) {
    // Each length needs a new image, because one that has been read once is refused the next time.
    GldImage image(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
    CGeomShape* shape = GeomLib()->LoadImage(image.data, image.size, true, resolveName);
    EXPECT_EQ(shape != nullptr, length > lastTerminator) << "length " << length;
    // For the refused lengths this passes null, which DestroyShape has to accept.
    DestroyShape(shape);
  }
}

// memcpy reads the four bytes at any offset without an alignment requirement, in the machine's own
// byte order. There is no range check: at + 4 must not exceed the size.
uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
void setWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// One bad image: the text is compiled first, then damage edits the bytes. A null damage means that
// the text alone already describes something the reader must refuse.
struct Hostile {
  const char* what;
  std::string text;
  std::function<void(std::vector<uint8_t>&)> damage;
};

// A mesh record at 16: its data words at 36 (vertex indices), 48 (faces) and
// 64 (planes) from the image start, its first face at 16 + faces.
const char kQuad[] = "mesh m test { vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 face test 0 1 2 3 }";
// Two cones under one group, whose record starts at byte 16. Its child count is the word at 16 +
// 16 and the child offsets follow at 16 + 20 and 16 + 24. Offsets count from the group's own
// record, so storing 0 makes the group its own child.
const char kTwoChildren[] = "group g test { cone c test base 0 0 0 axis 0 1 0 length 1 radii 1 1 "
                            "cone d test base 0 0 0 axis 0 1 0 length 1 radii 1 1 }";

// Each box holds the next and the cone closes the chain, so depth boxes make depth + 1 nested
// records.
std::string deepBoxes(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "obb b test at 0 0 0 half 1 1 1 ";
  return text + "cone c test base 0 0 0 axis 0 1 0 length 1 radii 1 1";
}

TEST_F(GldReaderTest, HostileImagesAreRefusedAndLeftAsTheyWere) {
  const char* cone = "cone c test base 0 0 0 axis 0 1 0 length 1 radii 1 1";
  // Most cases change a single field of an otherwise good image, so a refusal points to the check
  // of that field. Some values are picked for 32-bit arithmetic: the child offset 0xFFFFFFF0 added
  // to the record's 16 wraps to 0, which looks like a place inside the image, and 0x10000000
  // spheres of four floats come to 2^32 bytes, which wraps to 0 as well. Range checks must
  // therefore not rely on sums or products that can wrap.
  const Hostile cases[] = {
      {"no signature", cone, [](auto& b) { b[0] ^= 1; }},
      {"marked as read", cone, [](auto& b) { setWord(b, 4, 1); }},
      {"root beyond the end", cone, [](auto& b) { setWord(b, 12, uint32_t(b.size())); }},
      {"root off its boundary", cone, [](auto& b) { setWord(b, 12, 17); }},
      {"string block beyond the end", cone, [](auto& b) { setWord(b, 8, uint32_t(b.size()) + 100); }},
      {"name beyond the end", cone, [](auto& b) { setWord(b, 16 + 4, 100000); }},
      {"name without terminator", cone,
       [](auto& b) {
         // Word 8 is the offset of the string block. Overwriting everything from there to the end
         // leaves no zero byte to stop a scan, padding included.
         for (size_t i = word(b, 8); i < b.size(); ++i) b[i] = 'x';
       }},
      {"a child that points to itself", kTwoChildren, [](auto& b) { setWord(b, 16 + 20, 0); }},
      {"two children sharing one record", kTwoChildren, [](auto& b) { setWord(b, 16 + 24, word(b, 16 + 20)); }},
      {"a child offset that wraps around", kTwoChildren, [](auto& b) { setWord(b, 16 + 20, 0xFFFFFFF0u); }},
      {"a child count beyond the image", kTwoChildren, [](auto& b) { setWord(b, 16 + 16, 0x7FFFFFFF); }},
      {"a sphere count beyond the image", "spheres s test { sphere 0 0 0 1 }",
       [](auto& b) { setWord(b, 16 + 20, 0x10000000); }},
      {"a negative vertex count", kQuad, [](auto& b) { setWord(b, 16 + 20, 0xFFFFFFFF); }},
      {"vertices beyond the end", kQuad, [](auto& b) { setWord(b, 16 + 24, uint32_t(b.size())); }},
      {"faces over the vertices", kQuad, [](auto& b) { setWord(b, 16 + 32, word(b, 16 + 24)); }},
      {"a vertex index out of range", kQuad,
       [](auto& b) { b[16 + word(b, 16 + 36) + 2] = 9; }},
      {"an edge plane index out of range", kQuad, [](auto& b) { b[16 + word(b, 16 + 40)] = 40; }},
      {"a face plane out of range", kQuad, [](auto& b) { b[16 + word(b, 16 + 32) + 36] = 7; }},
      {"a face of two edges", kQuad, [](auto& b) { b[16 + word(b, 16 + 32) + 38] = 2; }},
      {"a face loop beyond the end", kQuad, [](auto& b) { setWord(b, 16 + word(b, 16 + 32) + 28, 0x40000000); }},
      {"a face material beyond the end", kQuad, [](auto& b) { setWord(b, 16 + word(b, 16 + 32) + 24, 0x40000); }},
      {"a sphere mesh without spheres first",
       "spheremesh p test mesh m test { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 face test 0 1 2 } "
       "mesh n test { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 face test 0 1 2 }",
       nullptr},
      {"records nested too deep", deepBoxes(40), nullptr},
      {"a skeleton inside a group",
       "group g test { skeleton k test { bone head cone c test base 0 0 0 axis 1 0 0 length 1 radii 1 1 } }", nullptr},
  };
  for (const Hostile& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The sphere mesh case is written by hand: gldgen refuses it.
    if (std::string(c.what) == "a sphere mesh without spheres first") {
      bytes = compileGld("spheremesh p test spheres s test { sphere 0 0 0 1 } "
                         "mesh n test { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 face test 0 1 2 }");
      // The first child's offset, counted from the sphere mesh's record at 16; the child's
      // four-letter code is the first thing in its record.
      const uint32_t spheres = word(bytes, 16 + 20);
      std::memcpy(bytes.data() + 16 + spheres, "HSEM", 4);  // the first child claims to be a mesh
    } else {
      bytes = compileGld(c.text);
      if (c.damage) c.damage(bytes);
    }
    // The reader works on the GldImage, while bytes keeps the damaged original to compare with.
    // Offsets converted along the way before a late failure would show up as a difference, so the
    // checks have to finish before the first write.
    GldImage image(bytes);
    EXPECT_EQ(GeomLib()->LoadImage(image.data, image.size, true, resolveName), nullptr) << c.what;
    EXPECT_EQ(image.bytes(), bytes) << c.what << ": a refused image is left as it was";
  }
  EXPECT_EQ(allocator.live.size(), 1u) << "no shape was made";
  // Thirty boxes pass and forty are refused, so the nesting limit lies between the two.
  GldImage fine(compileGld(deepBoxes(30)));
  CGeomShape* shape = GeomLib()->LoadImage(fine.data, fine.size, true, resolveName);
  EXPECT_NE(shape, nullptr) << "30 nested boxes are fine";
  DestroyShape(shape);
}

TEST_F(GldReaderTest, AnImageOutsideTheGameHeapOrOffItsBoundaryIsRefused) {
  std::vector<uint8_t> bytes = compileGld("cone c test base 0 0 0 axis 0 1 0 length 1 radii 1 1");
  // The spare byte in front puts intact image bytes at an odd offset, so only the alignment can be
  // the reason for the refusal.
  std::vector<uint8_t> copy(bytes.size() + 1);
  std::memcpy(copy.data() + 1, bytes.data(), bytes.size());
  GldImage shifted(copy);
  EXPECT_EQ(GeomLib()->LoadImage(shifted.data + 1, bytes.size(), true, nullptr), nullptr);
  EXPECT_EQ(GeomLib()->LoadImage(nullptr, 0, true, nullptr), nullptr);
  // The C library's blocks lie above 4 GB: their addresses do not fit the image's words.
  void* high = std::malloc(bytes.size());
  std::memcpy(high, bytes.data(), bytes.size());
  // The block's end is its highest address. Where malloc returns memory low enough to fit, the
  // check is skipped, since such a block would not show the case.
  if (!Ptr32<uint8_t>::Fits(static_cast<uint8_t*>(high) + bytes.size())) {
    EXPECT_EQ(GeomLib()->LoadImage(high, bytes.size(), true, nullptr), nullptr);
  }
  std::free(high);
}

TEST_F(GldReaderTest, UniformScalesShareTheMeshAndOtherScalesOwnScaledCopies) {
  GldImage image(compileGld(kQuad));
  CGeomMesh* mesh = static_cast<CGeomMesh*>(GeomLib()->LoadImage(image.data, image.size, true, nullptr));
  ASSERT_NE(mesh, nullptr);
  // A factor equal on all axes lets the clone keep the original's vertices. With {1, 2, 1} the
  // shape changes, so that clone has to own scaled vertices and planes.
  CGeomMesh* twice = static_cast<CGeomMesh*>(mesh->Clone({2, 2, 2}));
  CGeomMesh* tall = static_cast<CGeomMesh*>(mesh->Clone({1, 2, 1}));
  ASSERT_NE(twice, nullptr);
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(twice->vertices, mesh->vertices);
  EXPECT_TRUE(twice->prepared);
  EXPECT_FALSE(tall->ownsCopies == 0);
  EXPECT_NE(tall->vertices, mesh->vertices);
  EXPECT_FLOAT_EQ(tall->vertices[2].y, 2.0f);
  // The original and both clones count, even the one with its own copies: the face lists still
  // come from the shared data.
  EXPECT_EQ(mesh->data->references, 3);
  // Every edge plane of the scaled copy passes through its scaled vertices.
  const MeshFace& face = mesh->data->faces[0];
  // The indices come from the shared face, but they are applied to the scaled clone's own arrays.
  // A plane must hold its vertex (normal · v + w = 0) and have a normal of length 1, which uneven
  // scaling does not preserve by itself, so the planes need to be normalised again.
  for (int i = 0; i < face.count; ++i) {
    const Vector4& plane = tall->planes[face.edges[i]];
    const MeshVertex& v = tall->vertices[face.loop[i]];
    EXPECT_NEAR(plane.x * v.x + plane.y * v.y + plane.z * v.z + plane.w, 0.0f, 1e-6f) << "edge " << i;
    EXPECT_NEAR(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z, 1.0f, 1e-6f);
  }
  EXPECT_FLOAT_EQ(tall->localBox.max[1], 2.0f);
  tall->Transform(g_IdentityMatrix4, true);
  EXPECT_FALSE(tall->prepared) << "a mesh with its own copies waits for Prepare";
  DestroyShape(twice);
  DestroyShape(tall);
  // Each clone gives up its reference when destroyed, which leaves the one held by the original.
  EXPECT_EQ(mesh->data->references, 1);
  DestroyShape(mesh);
}

TEST_F(GldReaderTest, TransformLeavesASkeletonPreparedAndASphereMeshKeepsHistory) {
  GldImage skeletonImage(compileGld("skeleton k test { bone lFoot cone c test base 0 0 0 axis 1 0 0 length 1 radii 1 1 "
                                    "bone head cone d test base 0 0 0 axis 1 0 0 length 1 radii 1 1 }"));
  CGeomSkeleton* skeleton =
      static_cast<CGeomSkeleton*>(GeomLib()->LoadImage(skeletonImage.data, skeletonImage.size, true, resolveName));
  ASSERT_NE(skeleton, nullptr);
  // Valid matrix indices run from 0 to kSkeletonBones - 1, so this is the first one past the end;
  // reading a matrix for it would leave the array below.
  skeleton->bones[1].bone = kSkeletonBones;  // a bone index the matrices do not reach is never placed
  Matrix4 bones[kSkeletonBones];
  for (Matrix4& m : bones) m = g_IdentityMatrix4;
  // Row 3, column 0 moves bone 7, which resolveName gives for "lFoot", by 50 along x. The other
  // matrices stay identity, so a mixed-up index would leave the cone at 0.
  bones[7](3, 0) = 50.0f;
  skeleton->Transform(bones[0], false);
  EXPECT_TRUE(skeleton->prepared);
  EXPECT_FLOAT_EQ(static_cast<CGeomCone*>(skeleton->bones[0].shape)->worldBase.x, 50.0f) << "bone 7's matrix";
  // The cone starts at x = 50 and the box reaches one radius further, to 49. The second cone,
  // still near the origin, would have pulled the minimum below 0 if it were included.
  EXPECT_FLOAT_EQ(skeleton->worldBox.min[0], 49.0f);
  int32_t counts[8];
  GEOMLIB_CountShapesPerBone(skeleton, counts, 8, true);
  EXPECT_EQ(counts[7], 1);
  EXPECT_EQ(counts[0], 0);
  DestroyShape(skeleton);

  GldImage image(compileGld("spheremesh p test spheres s test { sphere 0 0 0 1 } mesh m test { vertex 0 0 0 "
                            "vertex 1 0 0 vertex 0 1 0 face test 0 1 2 }"));
  CGeomSphereMesh* pocket = static_cast<CGeomSphereMesh*>(GeomLib()->LoadImage(image.data, image.size, true, nullptr));
  ASSERT_NE(pocket, nullptr);
  Matrix4 moved = g_IdentityMatrix4;
  moved(3, 1) = 4.0f;
  // Called with false, the move counts as motion: the sphere's previous centre stays at y = 0 and
  // its current one is at 4, which gives a motion length of 4.
  pocket->Transform(moved, false);
  EXPECT_FALSE(pocket->prepared);
  const CGeomSphere& sphere = pocket->sphereGroup->spheres[0];
  EXPECT_FLOAT_EQ(sphere.previousCentre.y, 0.0f) << "the children kept their history";
  EXPECT_FLOAT_EQ(sphere.motionLength, 4.0f);
  // Both children reach y = 5: the sphere from its centre at 4 plus radius 1, the mesh from its
  // vertex at 1 moved up by 4.
  EXPECT_FLOAT_EQ(pocket->worldBox.max[1], 5.0f);
  DestroyShape(pocket);
}

TEST_F(GldReaderTest, ClonesScaleEachClassAsItsRowSays) {
  GldImage image(compileGld("obb b test at 2 4 6 half 1 2 3 cone c test base 1 0 0 axis 0 1 0 length 10 radii 2 3"));
  CGeomOBB* box = static_cast<CGeomOBB*>(GeomLib()->LoadImage(image.data, image.size, true, nullptr));
  ASSERT_NE(box, nullptr);
  // Three different factors show which one each field uses. The translation's y becomes 4 · 2 = 8
  // and not 4 · 3 = 12, while the half extents scale axis by axis, z giving 3 · 4 = 12. In the
  // cone, the length takes the x factor (10 · 2 = 20) and the radius the y factor (3 · 3 = 9).
  CGeomOBB* clone = static_cast<CGeomOBB*>(box->Clone({2, 3, 4}));
  ASSERT_NE(clone, nullptr);
  EXPECT_FLOAT_EQ(clone->local(3, 1), 8.0f) << "translation by the x factor";
  EXPECT_FLOAT_EQ(clone->halfExtents.z, 12.0f);
  const CGeomCone* cone = static_cast<CGeomCone*>(clone->child);
  EXPECT_FLOAT_EQ(cone->length, 20.0f);
  EXPECT_FLOAT_EQ(cone->r1, 9.0f);
  EXPECT_FLOAT_EQ(cone->base.x, 2.0f);
  EXPECT_FLOAT_EQ(cone->tipCapRadius, 9.0f);
  // ScaleFrom starts from the original's sizes, not from the clone's present ones, so factors of 1
  // restore 1 and 3 instead of keeping the enlarged values. It also reaches the child inside the
  // box.
  clone->ScaleFrom(*box, {1, 1, 1});
  EXPECT_FLOAT_EQ(clone->halfExtents.x, 1.0f);
  EXPECT_FLOAT_EQ(static_cast<CGeomCone*>(clone->child)->r1, 3.0f);
  DestroyShape(clone);
  DestroyShape(box);
}

// Only the structure of the files is tested: resolveName knows few of their names, but an
// unresolved name does not stop a read.
TEST_F(GldReaderTest, TheDefaultDataGeometryFilesAllRead) {
  const char* files[] = {"player-body",     "player-stick",    "goalie-body",     "goalie-stick", "goalie-lblocker",
                         "goalie-rblocker", "goalie-ltrapper", "goalie-rtrapper", "net"};
  for (const char* file : files) {
    std::ifstream in(std::string(GELVARO_DATA_DIR) + "/geomlib/geomlib.viv/" + file + ".gld.txt");
    std::stringstream text;
    text << in.rdbuf();
    GldImage image(compileGld(text.str()));
    CGeomShape* shape = GeomLib()->LoadImage(image.data, image.size, true, resolveName);
    EXPECT_NE(shape, nullptr) << file;
    DestroyShape(shape);
  }
}

TEST(GldgenText, RefusesBadDescriptionsNamingTheLine) {
  // Each message names the first word that does not fit. In the first case "axis" stands where the
  // third base number belongs. In the second the text ends early, and the end is reported on the
  // line of the last word, 2, although a line break follows it. In the fourth the mesh has only
  // vertex 0, so "1" is rejected before "5" is reached.
  const std::pair<const char*, const char*> cases[] = {
      {"cone c m base 0 0 axis 0 1 0 length 1 radii 1 1", "line 1: \"axis\" is not a number"},
      {"group g m {\n cone c m base 0 0 0 axis 0 1 0 length 1 radii 1 1\n", "line 2: missing a record"},
      {"mesh m t { vertex 0 0 0 vertex 1 0 0 face t 0 1 }", "line 1: a face has at least three vertices"},
      {"mesh m t { vertex 0 0 0 face t 0 1 5 }", "line 1: \"1\" is not a vertex of the mesh"},
      {"spheremesh s t cone c m base 0 0 0 axis 0 1 0 length 1 radii 1 1 cone d m base 0 0 0 axis 0 1 0 length 1 "
       "radii 1 1",
       "line 1: a sphere mesh holds spheres, then a mesh or hull"},
      {"box b t", "line 1: unknown record \"box\""},
      {"record ABC n m", "line 1: a code has four letters"},
      {"cone c m base 0 0 0 axis 0 1 0 length 1 radii 1 1\ncone", "line 2: text after the root record"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(gldgen::Compile(text, &image, &error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

// 8,000 faces (as many as the face planes' 16-bit numbers allow) whose
// material names are one name of 1.5 MB, and then 8,000 names starting
// inside it: the check examines each byte of the names once, so its work
// stays within a few times the image's size.
TEST_F(GldReaderTest, NamesSharedByManyFacesAreCheckedOnce) {
  constexpr int kFaces = 8000;
  const std::string longName(1536 * 1024, 'n');
  std::string text = "mesh " + longName + " m { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0";
  for (int f = 0; f < kFaces; ++f) text += " face m 0 1 2";
  text += " }";
  const std::vector<uint8_t> written = compileGld(text);
  auto word = [](const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * i));
  };
  // Word 12 of the image is the root's offset. Within the mesh record, the name is at 4, the face
  // count at 28 and the offset of the faces at 32.
  const size_t root = word(written, 12);
  const uint32_t name = word(written, root + 4);
  const size_t faces = root + word(written, root + 32);
  ASSERT_EQ(word(written, root + 28), uint32_t(kFaces));
  // With step 0 every face has the same name; with step 1 face f starts f bytes further in, so the
  // last starts at 7,999, still well inside the name. Scanning each one to its terminator would
  // examine about 8,000 · 1.57 million, or over 12 billion, bytes.
  for (uint32_t step : {0u, 1u}) {
    std::vector<uint8_t> bytes = written;
    // A face takes 40 bytes and holds its material name's offset at 24.
    for (int f = 0; f < kFaces; ++f) put(bytes, faces + 40 * f + 24, name + step * f);
    GldImage image(bytes);
    CGeomShape* shape = GeomLib()->LoadImage(image.data, image.size, true, nullptr);
    ASSERT_NE(shape, nullptr) << "step " << step;
    EXPECT_GT(image.size, 2000000u);
    EXPECT_LT(GeomLib()->ImageCheckWork(), 3 * image.size) << "step " << step;
    DestroyShape(shape);
  }
}

// A face numbers its own plane in signed 16 bits: a mesh whose faces and
// edges need more planes is refused rather than written with wrapped numbers.
TEST(GldgenText, RefusesMeshesWithMorePlanesThanFacesCanNumber) {
  // A triangle needs four planes, one of its own and one per edge. 8192 faces need 32768, numbered
  // 0 to 32767, the largest signed 16-bit value; one face more needs 32772.
  auto mesh = [](int faces) {
    std::string text = "mesh m t { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0";
    for (int f = 0; f < faces; ++f) text += " face t 0 1 2";
    return text + " }";
  };
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(gldgen::Compile(mesh(8192), &image, &error)) << error;  // 32768 planes
  EXPECT_FALSE(gldgen::Compile(mesh(8193), &image, &error));
  EXPECT_EQ(error, "line 1: a mesh's faces need more than 32768 planes (a face and its edges take one each)");
}

// A face collides on one plane: a corner more than 0.01 off it is refused,
// naming the face, its mesh and how far off it lies; within 0.01 it is kept.
TEST(GldgenText, RefusesWarpedFaces) {
  auto quad = [](float lift) {
    return "mesh m t {\n vertex 0 0 0 vertex 100 0 0 vertex 100 100 " + std::to_string(lift) +
           " vertex 0 100 0\n face t 0 1 2\n face t 0 1 2 3 }";
  };
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(gldgen::Compile(quad(0.04f), &image, &error)) << error;  // each corner 0.01 off the mean plane
  EXPECT_FALSE(gldgen::Compile(quad(8.0f), &image, &error));
  // rfind with position 0 tests for a prefix, which leaves the remaining digits of the distance
  // open.
  EXPECT_EQ(error.rfind("line 4: face 1 of \"m\" is not flat: a corner lies 1.99", 0), 0u) << error;
  EXPECT_NE(error.find("(at most 0.01)"), std::string::npos) << error;
  // Three points on one line have a zero cross product, so the face has no normal to measure
  // flatness against and gets a message of its own.
  EXPECT_FALSE(gldgen::Compile("mesh m t { vertex 0 0 0 vertex 1 1 1 vertex 2 2 2 face t 0 1 2 }", &image, &error));
  EXPECT_EQ(error, "line 1: face 0 of \"m\" has no area");
}

}  // namespace

namespace {

TEST(GeometryMembers, SourcesBecomeImagesAndOtherMembersStay) {
  const std::string cone = "cone c test base 0 0 0 axis 0 1 0 length 1 radii 1 1";
  // Both names end in ".txt", but only ".gld.txt" marks a source: that member is compiled and
  // loses its last suffix, while the note keeps its name and bytes.
  std::vector<BigfMember> members = {{"net.gld.txt", {cone.begin(), cone.end()}}, {"notes.txt", {'x'}}};
  std::string error;
  ASSERT_TRUE(gldgen::BuildGeometryMembers("geomlib.viv", members, error)) << error;
  EXPECT_EQ(members[0].name, "net.gld");
  EXPECT_EQ(members[0].data, compileGld(cone));
  EXPECT_EQ(members[1].name, "notes.txt");
  EXPECT_EQ(members[1].data, std::vector<uint8_t>{'x'});

  // The third base number is absent, so compiling fails; the message gains the archive and member
  // name in front to show which source is at fault.
  const std::string bad = "cone c test base 0 0";
  std::vector<BigfMember> broken = {{"stick.gld.txt", {bad.begin(), bad.end()}}};
  EXPECT_FALSE(gldgen::BuildGeometryMembers("geomlib.viv", broken, error));
  EXPECT_EQ(error, "geomlib.viv/stick.gld.txt: line 1: missing a number");
}

}  // namespace
