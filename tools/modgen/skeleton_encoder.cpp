/*
 * Turns a skeleton described as text into the bytes of a module file. Parsing fills a list of bone
 * sources, a single pass over that list writes the fixed-size records and index words into one
 * section, and the module writer serialises the result. The pass accumulates each bone's rest
 * frame from its parent's, which is why list order matters. Failures travel as false plus a
 * message through the shared error string.
 */
#include "modgen/skeleton_encoder.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>

#include "anim/pose/skeleton.h"
#include "modgen/anim_encoder.h"
#include "modgen/statement_text.h"

namespace modgen::anim {
namespace {

// Records are copied as raw memory, so the structs' layout in this build is the layout in the
// file.
constexpr size_t kHeaderBytes = sizeof(QXGLAnim::Skeleton);
constexpr size_t kBoneBytes = sizeof(QXGLAnim::SkeletonBone);
constexpr size_t kMaxBones = 256;

// A rest frame in double precision: rotation r (column vectors, r[row][column])
// and position p, so that a point q of the frame lies at r q + p.
struct RestFrame {
  double r[3][3];
  double p[3];
};

// Expects a unit quaternion ordered x, y, z, w; no normalising happens here. A quarter turn about
// z, (0, 0, 0.7071, 0.7071), gives r[0][0] = 0 and r[1][0] = 1, so the x axis lands on y.
RestFrame LocalFrame(const Quaternion& q, const std::array<float, 3>& t) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}},
          {t[0], t[1], t[2]}};
}

// Parent on the left: the local offset is turned by the parent before being added. A parent at (0,
// 1, 0) with a quarter turn about z and a local offset (2, 0, 0) give p = (0, 3, 0).
RestFrame Compose(const RestFrame& parent, const RestFrame& local) {
  RestFrame out{};
  for (int i = 0; i < 3; ++i) {
    out.p[i] = parent.p[i];
    for (int k = 0; k < 3; ++k) {
      out.p[i] += parent.r[i][k] * local.p[k];
      for (int j = 0; j < 3; ++j) out.r[i][j] += parent.r[i][k] * local.r[k][j];
    }
  }
  return out;
}

// The bind matrix in the library's layout (a point is a row vector on the
// left, the translation in the last row): the inverse of the rest frame.
void BindMatrix(const RestFrame& rest, float* bind) {
  // The inverse of a rotation is its transpose, and the row-vector layout transposes once more, so
  // r is copied unchanged.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) bind[row * 4 + column] = static_cast<float>(rest.r[row][column]);
    bind[row * 4 + 3] = 0.0f;
  }
  // The translation is -p times r. With p = (0, 3, 0) and a quarter turn about z it is (-3, 0, 0),
  // which brings p itself back to the origin.
  for (int column = 0; column < 3; ++column) {
    double moved = 0;
    for (int row = 0; row < 3; ++row) moved -= rest.p[row] * rest.r[row][column];
    bind[12 + column] = static_cast<float>(moved);
  }
  bind[15] = 1.0f;
}

}  // namespace

bool AddSkeletonModule(Module* module, const std::string& section, const std::string& skeletonName,
                       const std::vector<SkeletonBoneSource>& bones, std::string* error) {
  if (bones.size() > kMaxBones) {
    *error = "skeleton " + skeletonName + ": more than 256 bones";
    return false;
  }
  // Filled completely before any record is built, so a mirror may name a later bone.
  std::map<std::string, int32_t> index;
  for (size_t i = 0; i < bones.size(); ++i) {
    if (!index.emplace(bones[i].name, static_cast<int32_t>(i)).second) {
      *error = "skeleton " + skeletonName + ": bone " + bones[i].name + " listed twice";
      return false;
    }
  }
  const size_t indexStart = kHeaderBytes + bones.size() * kBoneBytes;
  Section out;
  out.name = section;
  // Header, bone records, then one word per bone. Zero filling leaves the header fields other than
  // the bone count at 0.
  out.data.assign(indexStart + 4 * bones.size(), 0);
  const auto boneCount = static_cast<int32_t>(bones.size());
  std::memcpy(&out.data[offsetof(QXGLAnim::Skeleton, boneCount)], &boneCount, sizeof boneCount);
  std::vector<RestFrame> rest(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const SkeletonBoneSource& bone = bones[i];
    int32_t parent = -1;
    if (!bone.parent.empty()) {
      auto found = index.find(bone.parent);
      // Rejecting an index equal to i also stops a bone from being its own parent, and guarantees
      // that rest[parent] is already computed.
      if (found == index.end() || found->second >= static_cast<int32_t>(i)) {
        *error = "bone " + bone.name + ": parent " + bone.parent + " is not listed before it";
        return false;
      }
      parent = found->second;
    }
    // A bone without a counterpart mirrors to itself.
    int32_t mirror = static_cast<int32_t>(i);
    if (!bone.mirror.empty()) {
      auto found = index.find(bone.mirror);
      if (found == index.end()) {
        *error = "bone " + bone.name + ": mirror " + bone.mirror + " is not listed";
        return false;
      }
      mirror = found->second;
    }
    const Quaternion q = EulerQuaternion(bone.rotation[0], bone.rotation[1], bone.rotation[2]);
    const RestFrame local = LocalFrame(q, bone.translation);
    rest[i] = parent >= 0 ? Compose(rest[static_cast<size_t>(parent)], local) : local;
    // Rotation and translation stay relative to the parent, while the bind matrix comes from the
    // accumulated frame.
    QXGLAnim::SkeletonBone record{{1.0f, 1.0f, 1.0f}, parent, {q[0], q[1], q[2], q[3]}, {}, mirror, {}};
    for (int axis = 0; axis < 3; ++axis) record.translation[axis] = bone.translation[axis];
    BindMatrix(rest[i], record.bind);
    std::memcpy(&out.data[kHeaderBytes + i * kBoneBytes], &record, kBoneBytes);
    const auto boneIndex = static_cast<int32_t>(i);
    std::memcpy(&out.data[indexStart + 4 * i], &boneIndex, sizeof boneIndex);
  }
  // The module is first touched here, so a failure above leaves it unchanged. The index is taken
  // before the push, making it that of the new section.
  const int sectionIndex = static_cast<int>(module->sections.size());
  module->sections.push_back(std::move(out));
  module->symbols.push_back(Symbol{skeletonName, "Skeleton", true, sectionIndex, 0});
  for (size_t i = 0; i < bones.size(); ++i)
    module->symbols.push_back(Symbol{skeletonName + "." + bones[i].name, "Bone", true, sectionIndex,
                                     static_cast<uint32_t>(indexStart + 4 * i)});
  return true;
}

bool ParseSkeletonText(std::string_view text, const std::string& source, std::string* name,
                       std::vector<SkeletonBoneSource>* bones, std::string* error) {
  StatementText lines(text, source, error);
  std::string keyword;
  std::istringstream words;
  name->clear();
  bones->clear();
  while (lines.Next(&keyword, &words)) {
    if (keyword == "skeleton") {
      if (!name->empty() || !(words >> *name)) return lines.Fail("one skeleton name, before the bones");
    } else if (keyword == "bone") {
      if (name->empty()) return lines.Fail("a bone before the skeleton's name");
      SkeletonBoneSource bone;
      if (!(words >> bone.name >> bone.parent >> bone.mirror >> bone.translation[0] >> bone.translation[1] >>
            bone.translation[2]))
        return lines.Fail("expected: bone NAME PARENT MIRROR X Y Z [RX RY RZ]");
      // Skips trailing blanks so that eof tells whether a rotation follows; otherwise the space
      // before a '#' comment would look like the start of one. A partial rotation such as "90 0"
      // fails.
      words >> std::ws;
      if (!words.eof() && !(words >> bone.rotation[0] >> bone.rotation[1] >> bone.rotation[2]))
        return lines.Fail("expected: bone NAME PARENT MIRROR X Y Z [RX RY RZ]");
      if (bone.parent == "-") bone.parent.clear();
      if (bone.mirror == "-") bone.mirror.clear();
      bones->push_back(std::move(bone));
    } else {
      return lines.Fail("unknown statement " + keyword);
    }
    if (!lines.End(words)) return false;
  }
  if (name->empty()) return lines.Fail("no skeleton");
  return true;
}

bool BuildSkeletonModule(std::string_view text, const std::string& source, std::vector<uint8_t>* bytes,
                         std::string* error) {
  std::string name;
  std::vector<SkeletonBoneSource> bones;
  Module module;
  Written written;
  if (!ParseSkeletonText(text, source, &name, &bones, error)) return false;
  // Parse errors already carry source and line, but these messages name only the bone or skeleton,
  // hence the prefix.
  if (!AddSkeletonModule(&module, ".data", name, bones, error)) {
    *error = source + ": " + *error;
    return false;
  }
  if (!writeModule(module, &written, error)) return false;
  *bytes = std::move(written.bytes);
  return true;
}

}  // namespace modgen::anim
