#pragma once
// Skeleton modules: one section holding a skeleton record (named, of type
// "Skeleton") and, for every bone, a 32-bit word with its index under the
// "Bone" symbol "skeleton.bone", as the game looks bones up by name.
//
// Bones rest at unit scale: a bone's rest frame is its parent's moved by its
// translation and turned by its rest rotation (none unless given), and its
// bind matrix takes the rest frame back to the origin, so a model built in
// the rest pose skins unchanged whatever the rest rotations are.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modgen/module_writer.h"

namespace modgen::anim {

struct SkeletonBoneSource {
  std::string name;
  std::string parent;  // empty for a root; a bone listed before this one
  std::string mirror;  // the left-right counterpart; empty on the middle line
  std::array<float, 3> translation{};
  std::array<float, 3> rotation{};  // Euler degrees, x applied first, then y, then z
};

// Adds the section; false with a message for a parent or mirror that is not
// listed (a parent must come first), a repeated name or more than 256 bones.
bool AddSkeletonModule(Module* module, const std::string& section, const std::string& skeletonName,
                       const std::vector<SkeletonBoneSource>& bones, std::string* error);

// A skeleton described as text, one statement a line, '#' starting a comment:
//
//   skeleton NAME                        the skeleton's name (once, first)
//   bone NAME PARENT MIRROR X Y Z [RX RY RZ]
//                                        PARENT and MIRROR are bone names or "-";
//                                        RX RY RZ the rest rotation in degrees
//
// Reads it; false with a message naming the source and line.
bool ParseSkeletonText(std::string_view text, const std::string& source, std::string* name,
                       std::vector<SkeletonBoneSource>* bones, std::string* error);
// The whole module file of a skeleton text (its section ".data").
bool BuildSkeletonModule(std::string_view text, const std::string& source, std::vector<uint8_t>* bytes,
                         std::string* error);

}  // namespace modgen::anim
