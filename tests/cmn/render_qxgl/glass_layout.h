#pragma once
// A glass layout for the glass tests: one root bone at the centre and twelve
// non-root bones in a ring, 30 degrees apart from -165 degrees, their normals
// toward the centre, three bones a group, written by the arena writer.

#include <cmath>
#include <string>
#include <vector>

#include "arena_writer.h"

constexpr int kRingBones = 12;
constexpr double kRingStep = 3.14159265358979323846 / 6.0;

// Bone k of the ring in heading order (-165 degrees for k = 0).
inline double RingHeading(int k) { return (k - 5.5) * kRingStep; }

// The bones, written out of heading order with the root among them; radius[k]
// places bone k of the ring (default 3000).
inline std::vector<tools::GlassBoneSpec> RingBones(const std::vector<float>& radius = {}) {
  std::vector<tools::GlassBoneSpec> bones;
  for (int i = 0; i < kRingBones; ++i) {
    const int k = i * 5 % kRingBones;
    const double h = RingHeading(k);
    const double r = k < static_cast<int>(radius.size()) ? radius[static_cast<size_t>(k)] : 3000.0;
    tools::GlassBoneSpec bone;
    bone.name = "pane_" + std::to_string(k);
    bone.x = static_cast<float>(r * std::sin(h));
    bone.z = static_cast<float>(r * std::cos(h));
    bone.normal[0] = static_cast<float>(-std::sin(h) * 2.0);
    bone.normal[2] = static_cast<float>(-std::cos(h) * 2.0);
    bone.group = k / 3;
    bones.push_back(bone);
  }
  tools::GlassBoneSpec root;
  root.name = "glass_root";
  bones.insert(bones.begin() + 5, root);
  return bones;
}

inline std::vector<uint8_t> RingLayout(const std::vector<float>& radius = {}) {
  std::vector<uint8_t> bytes;
  std::string error;
  tools::writeGlassLayout(RingBones(radius), &bytes, &error);
  return bytes;
}
