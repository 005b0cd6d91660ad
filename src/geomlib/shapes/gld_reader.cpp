// The geometry image reader (layout in gld_image.h). It reads in two passes:
// the first walks the record tree through a bounded cursor and checks every
// offset, count, index and name against the image, refusing records reached
// twice (cycles, shared children), skeletons below the root, nesting deeper
// than kMaxDepth and any word
// the second pass rewrites that overlaps other data; only an image that passes
// is rewritten in place and made into shapes.
#include <cstring>
#include <new>
#include <vector>

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/gld_image.h"
#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace GEOMLIB {

namespace {

// The root has depth 0, so 32 passes and 33 is refused. This bounds the recursion of the check and
// also of ImageBuild::Shape, which walks the same tree.
constexpr int kMaxDepth = 32;
// Bounds the work per face even when many faces share one index list: at most 128 bytes for the
// loop and 128 for the edges. The message in Mesh spells out 64, so change both together.
constexpr int kMaxFaceEdges = 64;

// The first pass: checks without changing a byte.
class ImageCheck {
 public:
  // One claim and one name flag per byte, but one visited flag per four bytes, because records
  // start on 4-byte boundaries.
  ImageCheck(const uint8_t* image, size_t size)
      : cursor(image, size), bytes(image), claims(size, kFree), named(size, false), visited(size / 4 + 1, false) {}

  // How many bytes the check has examined: linear in the image's size.
  uint64_t Work() const { return work; }

  // Both outputs are written before anything is judged, so they count only when the result is
  // true. The root offset is not tested here; Record does that.
  bool Header(uint32_t* strings, uint32_t* root) {
    cursor.seek(0);
    const uint32_t signature = cursor.le32();
    const uint32_t state = cursor.le32();
    *strings = cursor.le32();
    *root = cursor.le32();
    if (!cursor.ok()) return fail("the image is shorter than its header", 0);
    if (signature != kGldSignature) return fail("no geometry image signature", 0);
    if (state != kGldUnread) return fail("the image was read before (its offsets are already addresses)", 4);
    if (*strings >= claims.size()) return fail("the string block lies outside the image", 8);
    stringBlock = *strings;
    // The second pass replaces the state and both offsets, so bytes 0 to 15 are closed to
    // everything else. A root offset of 8 is refused when Record claims its head.
    return claim(0, sizeof(GldHeader), kWritten, "the header");
  }

  // Checks the record at offset and everything it holds; its code in *code.
  bool Record(uint64_t offset, int depth, uint32_t* code) {
    if (depth > kMaxDepth) return fail("records nest too deep", offset);
    if (offset % 4 != 0) return fail("a record off its 4-byte boundary", offset);
    // Offsets are added in 64 bits: a record at 100 with child offset 0xFFFFFFFC gives 4294967392
    // and is refused here, where 32 bits would wrap to 96.
    if (offset + sizeof(GldRecord) > claims.size()) return fail("a record beyond the end", offset);
    if (visited[offset / 4]) return fail("a record reached twice (a cycle or a shared child)", offset);
    // Marked before the children are walked, so a child offset of 0, which leads back to the
    // record itself, is caught too.
    visited[offset / 4] = true;
    cursor.seek(offset);
    *code = cursor.le32();
    const uint32_t name = cursor.le32();
    const uint32_t material = cursor.le32();
    // Head and both names are checked whatever the code is, because ImageBuild::Shape resolves the
    // names before it looks at the code.
    if (!claim(offset, sizeof(GldRecord), kRead, "a record") || !String(name, offset + 4) ||
        !String(material, offset + 8))
      return false;
    switch (*code) {
      case kCodeCone:
        return claim(offset + 16, sizeof(GldCone) - 16, kRead, "a cone");
      case kCodeObb: {
        uint32_t child;
        // The child has no offset; it starts right behind the 96 bytes of the box, so a box record
        // must be followed by another record.
        return claim(offset + 16, sizeof(GldObb) - 16, kRead, "a box") && Record(offset + sizeof(GldObb), depth + 1, &child);
      }
      case kCodeGroup:
        return Children(offset, depth, false);
      case kCodeSkeleton:
        // A skeleton is placed by an array of bone matrices, which no other
        // shape passes on: it can only be the root.
        if (depth > 0) return fail("a skeleton inside another record", offset);
        return Children(offset, depth, true);
      case kCodeSphereGroup:
        return Spheres(offset);
      case kCodeSphereMesh:
        return SphereMesh(offset, depth);
      case kCodeMesh:
      case kCodeHull:
        return Mesh(offset);
      default:
        // An unknown record makes no shape; its parent keeps a null child.
        PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::LoadImage: unknown record code 0x%08X at offset %llu\n", *code,
                    static_cast<unsigned long long>(offset));
        return true;
    }
  }

 private:
  // A byte leaves kFree once and then keeps its state: kRead can be claimed again as kRead,
  // kWritten not at all.
  enum Claim : uint8_t { kFree, kRead, kWritten };

  bool fail(const char* what, uint64_t offset) {
    PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::LoadImage: %s (offset %llu)\n", what,
                static_cast<unsigned long long>(offset));
    return false;
  }

  // Marks bytes as read (they may be read by others too) or as rewritten by
  // the second pass (nothing else may use them).
  bool claim(uint64_t offset, uint64_t length, Claim how, const char* what) {
    // The length is compared with the room left, since offset + length could wrap. In an image of
    // 100 bytes, 8 bytes at offset 96 fail because only 4 remain.
    if (offset > claims.size() || length > claims.size() - offset) {
      PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::LoadImage: %s runs beyond the end (offset %llu, %llu bytes)\n", what,
                  static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length));
      return false;
    }
    work += length;
    for (uint64_t i = offset; i < offset + length; ++i) {
      // A word that becomes an address must not double as a name, an index or a second address, so
      // a meeting with kWritten fails in either order.
      if (claims[i] == kWritten || (how == kWritten && claims[i] != kFree)) {
        PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::LoadImage: %s overlaps other data at offset %llu\n", what,
                    static_cast<unsigned long long>(i));
        return false;
      }
      claims[i] = how;
    }
    return true;
  }

  // Each byte of the names is checked once, however many records share a
  // name: a name that runs into one already checked ends where that one does.
  bool String(uint32_t name, uint64_t where) {
    // Added in 64 bits, so a large name offset cannot wrap back into the image.
    const uint64_t start = uint64_t(stringBlock) + name;
    if (start >= claims.size()) return fail("a name outside the image", where);
    uint64_t end = start;
    while (end < claims.size() && !named[end] && bytes[end] != 0) ++end;
    work += end - start;
    if (end == claims.size()) return fail("a name without its terminator", where);
    // Take "LeftBlade" at 0 with "Blade" at 4 checked first: that marked bytes 4 to 9. The longer
    // name then stops at byte 4, which is already named, and claims only 0 to 3.
    if (!named[end]) ++end;  // its terminator
    // Claimed as read, so a name cannot lie over words that the second pass changes under it.
    if (!claim(start, end - start, kRead, "a name")) return false;
    for (uint64_t i = start; i < end; ++i) named[i] = true;
    return true;
  }

  // Moves the shared cursor, so a caller reading on in sequence must seek again afterwards.
  uint32_t word(uint64_t offset) {
    cursor.seek(offset);
    return cursor.le32();
  }

  bool Children(uint64_t offset, int depth, bool bones) {
    const uint32_t count = word(offset + 16);
    // Held in 64 bits so that the list size cannot wrap: 0x20000000 bones of 8 bytes would come
    // out as 0 in 32 bits.
    const uint64_t entry = bones ? 8 : 4;
    // The count was read before its bytes were claimed, but it is used only in the second claim,
    // which is not reached if the first fails.
    if (!claim(offset + 16, 4, kRead, "a child count") || !claim(offset + 20, entry * count, kRead, "a child list"))
      return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = offset + 20 + entry * i;
      uint32_t code;
      // Child offsets count from the start of the parent record, not from the list.
      if (!Record(offset + word(at), depth + 1, &code)) return false;
      if (bones && !String(word(at + 4), at + 4)) return false;
    }
    return true;
  }

  bool Spheres(uint64_t offset) {
    const uint32_t count = word(offset + 20);
    // The block is rewritten because the second pass resets its reference count and stores the
    // address of the spheres, which lie right behind its 12 bytes.
    return claim(offset + 16, sizeof(SphereGroupData), kWritten, "a sphere group") &&
           claim(offset + 28, uint64_t(sizeof(GldSphere)) * count, kRead, "the spheres");
  }

  bool SphereMesh(uint64_t offset, int depth) {
    if (!claim(offset + 16, 12, kRead, "a sphere mesh")) return false;
    const uint32_t spheres = word(offset + 20);
    const uint32_t mesh = word(offset + 24);
    uint32_t code;
    if (!Record(offset + spheres, depth + 1, &code)) return false;
    // ImageBuild::sphereMesh casts both children to their classes without a test, so the codes
    // have to be settled here.
    if (code != kCodeSphereGroup) return fail("a sphere mesh whose first child is no sphere group", offset + 20);
    if (!Record(offset + mesh, depth + 1, &code)) return false;
    if (code != kCodeMesh && code != kCodeHull) return fail("a sphere mesh whose second child is no mesh", offset + 24);
    return true;
  }

  // An array of count elements of size bytes at offset from the record.
  bool Array(uint64_t record, uint32_t relative, int64_t count, uint64_t size, uint64_t alignment, Claim how,
             const char* what) {
    const uint64_t at = record + relative;
    // Refused before the conversion to unsigned below, which would turn -1 into a huge count.
    if (count < 0) return fail("a negative count", record);
    // An aligned offset means an aligned address, because LoadImage accepts only images that start
    // on a 4-byte boundary.
    if (at % alignment != 0) return fail("an array off its boundary", at);
    return claim(at, size * uint64_t(count), how, what);
  }

  bool Mesh(uint64_t offset) {
    if (!claim(offset + 16, sizeof(MeshData), kWritten, "a mesh")) return false;
    const int32_t vertexCount = int32_t(word(offset + 20));
    const uint32_t vertices = word(offset + 24);
    const int32_t faceCount = int32_t(word(offset + 28));
    const uint32_t faces = word(offset + 32);
    const uint32_t vertexIndices = word(offset + 36);
    const uint32_t planeIndices = word(offset + 40);
    const int32_t planeCount = int32_t(word(offset + 44));
    const uint32_t planes = word(offset + 48);
    // Faces are claimed as rewritten because their material, loop and edge words change. The two
    // index arrays have no stored length, so a count of 0 tests only their start and alignment;
    // each face claims the stretch it uses.
    if (!Array(offset, vertices, vertexCount, sizeof(MeshVertex), 4, kRead, "the vertices") ||
        !Array(offset, faces, faceCount, sizeof(MeshFace), 4, kWritten, "the faces") ||
        !Array(offset, planes, planeCount, sizeof(Vector4), 4, kRead, "the planes") ||
        !Array(offset, vertexIndices, 0, 2, 2, kRead, "the vertex indices") ||
        !Array(offset, planeIndices, 0, 2, 2, kRead, "the plane indices"))
      return false;
    for (int32_t f = 0; f < faceCount; ++f) {
      const uint64_t face = offset + faces + uint64_t(sizeof(MeshFace)) * f;
      const uint32_t loop = word(face + 28);
      const uint32_t edges = word(face + 32);
      // The word calls above moved the cursor; plane and count are two 16-bit values side by side
      // at 36 and 38.
      cursor.seek(face + 36);
      const int16_t plane = int16_t(cursor.le16());
      const int16_t count = int16_t(cursor.le16());
      if (!String(word(face + 24), face + 24)) return false;
      // With no planes at all no face can pass, so a mesh that has faces needs at least one plane.
      if (plane < 0 || plane >= planeCount) return fail("a face plane out of range", face + 36);
      if (count < 3 || count > kMaxFaceEdges) return fail("a face with fewer than 3 or more than 64 edges", face + 38);
      // The loop is held against the number of vertices, the edges against the number of planes.
      if (!Indices(offset + vertexIndices, loop, count, vertexCount, "a face's vertex loop") ||
          !Indices(offset + planeIndices, edges, count, planeCount, "a face's edge planes"))
        return false;
    }
    return true;
  }

  bool Indices(uint64_t array, uint32_t first, int16_t count, int32_t limit, const char* what) {
    // first counts 16-bit entries, not bytes: 5 means 10 bytes into the array. ImageBuild::mesh
    // steps the same way through its uint16_t pointers.
    const uint64_t at = array + 2 * uint64_t(first);
    // Claimed before reading, so the loop below stays inside the image. A read claim lets faces
    // share a stretch.
    if (!claim(at, 2 * uint64_t(count), kRead, what)) return false;
    cursor.seek(at);
    for (int i = 0; i < count; ++i)
      if (cursor.le16() >= limit) return fail("an index out of range", at + 2 * i);
    return true;
  }

  ByteCursor cursor;
  const uint8_t* bytes;
  std::vector<uint8_t> claims;
  std::vector<bool> named;    // bytes of names already checked, terminators included
  std::vector<bool> visited;  // by record offset / 4
  // Set by Header, which therefore has to run before Record checks a name.
  uint32_t stringBlock = 0;
  uint64_t work = 0;
};

// The second pass over a checked image: rewrites it and makes the shapes.
class ImageBuild {
 public:
  ImageBuild(CGeomLib* library, const char* strings, bool allowCopies, ResolveName resolve)
      : library(library), strings(strings), allowCopies(allowCopies), resolve(resolve) {}

  // Makes the shape of a record, going down into its children before its own common fields are
  // set. Null means an unknown code or no memory, and a parent then keeps a null child. Nothing is
  // checked here: offsets and counts are taken as ImageCheck passed them.
  CGeomShape* Shape(GldRecord* record) {
    const CGeomMaterial* material = DefaultMaterial();
    int32_t value = 0;
    // Resolved before the switch because mesh needs the record's material for its faces.
    resolveName(1, record->material, &value, &material);
    int32_t id = 0;
    resolveName(2, record->name, &id, nullptr);
    CGeomShape* shape = nullptr;
    uint8_t* base = reinterpret_cast<uint8_t*>(record);
    switch (record->code) {
      case kCodeCone:
        shape = cone(reinterpret_cast<GldCone*>(record));
        break;
      case kCodeObb:
        shape = box(reinterpret_cast<GldObb*>(record));
        break;
      case kCodeGroup:
        shape = group(base);
        break;
      case kCodeSkeleton:
        shape = skeleton(base);
        break;
      case kCodeSphereGroup:
        shape = sphereGroup(base);
        break;
      case kCodeSphereMesh:
        shape = sphereMesh(base);
        break;
      case kCodeMesh:
      case kCodeHull:
        shape = mesh(base, record->code == kCodeHull, material);
        break;
      default:
        return nullptr;
    }
    if (!shape) {
      PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::ReadShape: no room for the shape of \"%s\"\n", strings + record->name);
      return nullptr;
    }
    // The name points into the image's string block and is not copied, so the image must outlive
    // the shape.
    shape->name = strings + record->name;
    // Kept in 8 bits: the -1 that COLLIDE_ResolveName gives for an unknown name becomes 255, while
    // a missing resolver leaves 0.
    shape->id = static_cast<uint8_t>(id);
    shape->material = material;
    if (shape->kind == KIND_CONE) static_cast<CGeomCone*>(shape)->SyncCaps();
    placeAtRest(shape);
    return shape;
  }

 private:
  void resolveName(int kind, uint32_t name, int32_t* value, const CGeomMaterial** material) {
    // The resolver's result is ignored. Callers set a default beforehand, and it stands when there
    // is no resolver or it writes nothing.
    if (resolve) resolve(kind, strings + name, value, material);
    // Covers a resolver that stores null, so shapes and faces get the default material instead.
    if (material && !*material) *material = DefaultMaterial();
  }

  // Twice by the identity, so that current and previous world data agree; a
  // skeleton's children by the identity as well.
  static void placeAtRest(CGeomShape* shape) {
    for (int pass = 0; pass < 2; ++pass) {
      // CGeomSkeleton::Transform would index its argument as an array of bone matrices, and a
      // single identity matrix is too short for that, so the children are placed directly below.
      if (shape->kind != KIND_SKELETON) {
        shape->Transform(g_IdentityMatrix4, true);
        continue;
      }
      CGeomSkeleton* skeleton = static_cast<CGeomSkeleton*>(shape);
      skeleton->worldBox = EmptyBox();
      for (int32_t i = 0; i < skeleton->count; ++i) {
        CGeomShape* child = skeleton->bones[i].shape;
        // Shapes of unknown bones were disabled in skeleton and so stay out of the box.
        if (!child || !child->enabled) continue;
        child->Transform(g_IdentityMatrix4, true);
        Grow(skeleton->worldBox, child->worldBox);
      }
      skeleton->prepared = 1;
    }
  }

  static uint32_t at(const uint8_t* base, int offset) {
    uint32_t value;
    std::memcpy(&value, base + offset, 4);
    return value;
  }

  CGeomShape* cone(const GldCone* record) {
    CGeomCone* shape = MakeShape<CGeomCone>("GEOMLIB::CGeomCone new");
    if (shape)
      shape->SetCone({record->base[0], record->base[1], record->base[2]},
                     {record->axis[0], record->axis[1], record->axis[2]}, record->length, record->baseRadius,
                     record->tipRadius);
    return shape;
  }

  CGeomShape* box(GldObb* record) {
    CGeomOBB* shape = MakeShape<CGeomOBB>("GEOMLIB::CGeomOBB new");
    if (!shape) return nullptr;
    Matrix4 matrix;
    std::memcpy(matrix.m, record->matrix, sizeof(matrix.m));
    shape->SetBox(matrix, {record->halfExtents[0], record->halfExtents[1], record->halfExtents[2]});
    // record + 1 is 96 bytes on, the place where ImageCheck::Record checked the child.
    shape->child = Shape(reinterpret_cast<GldRecord*>(record + 1));
    return shape;
  }

  // A group or skeleton with room for the record's children.
  template <typename T>
  static T* container(const char* tag, int32_t count) {
    T* shape = MakeShape<T>(tag);
    if (shape && !shape->SetCount(count)) {
      // Destroying the shape and returning null makes Shape report that there was no room.
      DestroyShape(shape);
      return nullptr;
    }
    return shape;
  }

  CGeomShape* group(uint8_t* base) {
    // The signed count cannot turn negative: ImageCheck claimed at least 4 bytes per child, and
    // 2^31 of them would not fit an image of 32-bit size.
    const int32_t count = int32_t(at(base, 16));
    CGeomGroup* shape = container<CGeomGroup>("GEOMLIB::CGeomGroup new", count);
    if (!shape) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
      CGeomShape* child = Shape(reinterpret_cast<GldRecord*>(base + at(base, 20 + 4 * i)));
      // Null is stored too, so positions match the record's list.
      shape->children[i] = child;
      if (child) child->parent = shape;
    }
    return shape;
  }

  CGeomShape* skeleton(uint8_t* base) {
    const int32_t count = int32_t(at(base, 16));
    CGeomSkeleton* shape = container<CGeomSkeleton>("GEOMLIB::CGeomSkeleton new", count);
    if (!shape) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
      // Without a resolver the bone stays 0, which puts each shape on the first bone.
      int32_t bone = 0;
      // Entries are 8 bytes from offset 20: for i = 2 the child offset is at 36 and the bone name
      // at 40.
      resolveName(0, at(base, 24 + 8 * i), &bone, nullptr);
      CGeomShape* child = Shape(reinterpret_cast<GldRecord*>(base + at(base, 20 + 8 * i)));
      shape->bones[i] = {child, bone};
      if (!child) continue;
      child->parent = shape;
      // A bone the skeleton does not have never moves its shape: left at the
      // origin it would collide there, so it takes part in no test.
      if (bone < 0 || bone >= kSkeletonBones) {
        child->enabled = 0;
        PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::ReadShape: bone \"%s\" of \"%s\" is unknown; its shape is disabled\n",
                    strings + at(base, 24 + 8 * i), child->name);
      }
    }
    return shape;
  }

  CGeomShape* sphereGroup(uint8_t* base) {
    SphereGroupData* data = reinterpret_cast<SphereGroupData*>(base + 16);
    // The number stored in the file is dropped; SetSpheres below raises the count to 1 for this
    // shape.
    data->references = 0;
    // Must come before SetSpheres, which reads the spheres through this address.
    data->spheres.Set(reinterpret_cast<const GldSphere*>(base + 28));
    CGeomSphereGroup* shape = MakeShape<CGeomSphereGroup>("GEOMLIB::CGeomSphereGroup new");
    if (shape && !shape->SetSpheres(data, allowCopies, {1.0f, 1.0f, 1.0f})) {
      DestroyShape(shape);
      return nullptr;
    }
    return shape;
  }

  CGeomShape* sphereMesh(uint8_t* base) {
    CGeomSphereMesh* shape = MakeShape<CGeomSphereMesh>("GEOMLIB::CGeomSphereMesh new");
    if (!shape) return nullptr;
    shape->sphereGroup = static_cast<CGeomSphereGroup*>(Shape(reinterpret_cast<GldRecord*>(base + at(base, 20))));
    shape->mesh = static_cast<CGeomMesh*>(Shape(reinterpret_cast<GldRecord*>(base + at(base, 24))));
    if (shape->sphereGroup) shape->sphereGroup->parent = shape;
    if (shape->mesh) shape->mesh->parent = shape;
    return shape;
  }

  CGeomShape* mesh(uint8_t* base, bool hull, const CGeomMaterial* ownMaterial) {
    MeshData* data = reinterpret_cast<MeshData*>(base + 16);
    data->references = 0;
    // Until Set runs, word still holds the offset from the record; afterwards it holds an address.
    // Running this twice over one block would add the base to an address.
    data->vertices.Set(reinterpret_cast<const MeshVertex*>(base + data->vertices.word));
    data->faces.Set(reinterpret_cast<MeshFace*>(base + data->faces.word));
    data->vertexIndices.Set(reinterpret_cast<const uint16_t*>(base + data->vertexIndices.word));
    data->planeIndices.Set(reinterpret_cast<const uint16_t*>(base + data->planeIndices.word));
    data->planes.Set(reinterpret_cast<const Vector4*>(base + data->planes.word));
    for (int32_t f = 0; f < data->faceCount; ++f) {
      MeshFace& face = data->faces[f];
      const CGeomMaterial* material = DefaultMaterial();
      int32_t value = 0;
      resolveName(1, face.material.slot, &value, &material);
      // A hull keeps a material per face, while a mesh gives its record's material to each of its
      // faces. The slot word held the face's material name offset until here, so it must be
      // resolved first.
      face.material.slot = library->MaterialSlot(hull ? material : ownMaterial);
      // Needs vertexIndices already turned into an address. The step is in 16-bit entries, so a
      // loop word of 5 lands 10 bytes in.
      face.loop.Set(data->vertexIndices.get() + face.loop.word);
      face.edges.Set(data->planeIndices.get() + face.edges.word);
    }
    CGeomMesh* shape = MakeShape<CGeomMesh>("GEOMLIB::CGeomMesh new");
    if (shape) shape->SetData(data, allowCopies, {1.0f, 1.0f, 1.0f});
    return shape;
  }

  CGeomLib* library;
  const char* strings;
  bool allowCopies;
  ResolveName resolve;
};

// The first pass over a whole image; false when it is refused or there is
// no room for the check's own tables.
bool checkImage(const uint8_t* bytes, std::size_t size, uint32_t* strings, uint32_t* root, uint64_t* work) {
  // The tables of ImageCheck grow with the image and may throw; catching it here lets LoadImage
  // answer with null instead.
  try {
    ImageCheck check(bytes, size);
    uint32_t code = 0;
    // Header goes first because it supplies the root offset and the string block; if it fails,
    // Record is not called.
    const bool sound = check.Header(strings, root) && check.Record(*root, 0, &code);
    *work = check.Work();
    // The work figure is stored for refused images as well, but not when the tables could not be
    // allocated.
    return sound;
  } catch (const std::bad_alloc&) {
    PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::LoadImage: no room to check an image of %zu bytes\n", size);
    return false;
  }
}

}  // namespace

// The slot is looked up at each call, so the answer depends on the library object that exists
// then; without one it is the default material.
const CGeomMaterial* MaterialRef::get() const {
  const CGeomLib* library = GeomLib();
  return library ? library->SlotMaterial(slot) : DefaultMaterial();
}

CGeomShape* CGeomLib::LoadImage(void* image, std::size_t size, bool allowCopies, ResolveName resolver) {
  uint8_t* bytes = static_cast<uint8_t*>(image);
  // The end of the image has to fit a 32-bit pointer, because addresses inside it are stored in
  // the words that held offsets.
  if (!bytes || reinterpret_cast<uintptr_t>(bytes) % 4 != 0 || !Ptr32<uint8_t>::Fits(bytes + size) ||
      size > UINT32_MAX) {
    PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::LoadImage: the image must lie 4-aligned in the game heap\n");
    return nullptr;
  }
  uint32_t strings = 0, root = 0;
  // Nothing has been written to the image so far, so a refused one is left as it came.
  if (!checkImage(bytes, size, &strings, &root, &checkWork)) return nullptr;

  resolve = resolver;
  GldHeader* header = reinterpret_cast<GldHeader*>(bytes);
  header->strings.Set(reinterpret_cast<const char*>(bytes + strings));
  header->root.Set(reinterpret_cast<GldRecord*>(bytes + root));
  // Makes Header refuse these bytes if they are loaded again, since their offsets are now
  // addresses.
  header->state = kGldRead;
  ImageBuild build(this, header->strings.get(), allowCopies, resolver);
  // The result can still be null when memory runs out. The image has been rewritten by then, so
  // another try needs a fresh copy of the file's bytes.
  return build.Shape(header->root.get());
}

}  // namespace GEOMLIB
