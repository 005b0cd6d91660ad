#include "modgen/skeleton_encoder.h"

#include <cstring>
#include <map>
#include <sstream>

namespace modgen::anim {
namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kBoneBytes = 112;
constexpr size_t kMaxBones = 256;

void PutWord(std::vector<uint8_t>& data, size_t at, const void* value) { std::memcpy(&data[at], value, 4); }

void PutFloat(std::vector<uint8_t>& data, size_t at, float value) { PutWord(data, at, &value); }

void PutInt(std::vector<uint8_t>& data, size_t at, int32_t value) { PutWord(data, at, &value); }

}  // namespace

bool AddSkeletonModule(Module* module, const std::string& section, const std::string& skeletonName,
                       const std::vector<SkeletonBoneSource>& bones, std::string* error) {
  if (bones.size() > kMaxBones) {
    *error = "skeleton " + skeletonName + ": more than 256 bones";
    return false;
  }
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
  out.data.assign(indexStart + 4 * bones.size(), 0);
  PutInt(out.data, 8, static_cast<int32_t>(bones.size()));
  std::vector<std::array<float, 3>> rest(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const SkeletonBoneSource& bone = bones[i];
    int32_t parent = -1;
    if (!bone.parent.empty()) {
      auto found = index.find(bone.parent);
      if (found == index.end() || found->second >= static_cast<int32_t>(i)) {
        *error = "bone " + bone.name + ": parent " + bone.parent + " is not listed before it";
        return false;
      }
      parent = found->second;
    }
    int32_t mirror = static_cast<int32_t>(i);
    if (!bone.mirror.empty()) {
      auto found = index.find(bone.mirror);
      if (found == index.end()) {
        *error = "bone " + bone.name + ": mirror " + bone.mirror + " is not listed";
        return false;
      }
      mirror = found->second;
    }
    for (int axis = 0; axis < 3; ++axis)
      rest[i][axis] = bone.translation[axis] + (parent >= 0 ? rest[parent][axis] : 0.0f);
    const size_t at = kHeaderBytes + i * kBoneBytes;
    for (int axis = 0; axis < 3; ++axis) PutFloat(out.data, at + 4 * axis, 1.0f);  // scale
    PutInt(out.data, at + 12, parent);
    PutFloat(out.data, at + 28, 1.0f);  // rotation w
    for (int axis = 0; axis < 3; ++axis) PutFloat(out.data, at + 32 + 4 * axis, bone.translation[axis]);
    PutInt(out.data, at + 44, mirror);
    const size_t bind = at + 48;
    for (int d = 0; d < 4; ++d) PutFloat(out.data, bind + 4 * (d * 5), 1.0f);
    for (int axis = 0; axis < 3; ++axis) PutFloat(out.data, bind + 4 * (12 + axis), -rest[i][axis]);
    PutInt(out.data, indexStart + 4 * i, static_cast<int32_t>(i));
  }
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
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  name->clear();
  bones->clear();
  auto fail = [&](const std::string& message) {
    *error = source + ":" + std::to_string(number) + ": " + message;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    if (keyword == "skeleton") {
      if (!name->empty() || !(words >> *name)) return fail("one skeleton name, before the bones");
    } else if (keyword == "bone") {
      if (name->empty()) return fail("a bone before the skeleton's name");
      SkeletonBoneSource bone;
      if (!(words >> bone.name >> bone.parent >> bone.mirror >> bone.translation[0] >> bone.translation[1] >>
            bone.translation[2]))
        return fail("expected: bone NAME PARENT MIRROR X Y Z");
      if (bone.parent == "-") bone.parent.clear();
      if (bone.mirror == "-") bone.mirror.clear();
      bones->push_back(std::move(bone));
    } else {
      return fail("unknown statement " + keyword);
    }
    std::string extra;
    if (words >> extra) return fail("unexpected " + extra);
  }
  if (name->empty()) return fail("no skeleton");
  return true;
}

bool BuildSkeletonModule(std::string_view text, const std::string& source, std::vector<uint8_t>* bytes,
                         std::string* error) {
  std::string name;
  std::vector<SkeletonBoneSource> bones;
  Module module;
  Written written;
  if (!ParseSkeletonText(text, source, &name, &bones, error)) return false;
  if (!AddSkeletonModule(&module, ".data", name, bones, error)) {
    *error = source + ": " + *error;
    return false;
  }
  if (!writeModule(module, &written, error)) return false;
  *bytes = std::move(written.bytes);
  return true;
}

}  // namespace modgen::anim
