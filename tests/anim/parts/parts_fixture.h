#pragma once
// A body skeleton and a face skeleton written by modgen and loaded, for the
// animation part and request tests.

#include <memory>
#include <vector>

#include "anim/skeleton/skeleton.h"
#include "anim/skeleton/skeleton_fixture.h"

using Bone = modgen::anim::SkeletonBoneSource;

// 0 origin, 1 upback, 2 neck, 3 head, 4 lhand, 5 rhand.
inline const std::vector<Bone> kBodyBones = {
    {"origin", "", "", {0, 0, 0}},   {"upback", "origin", "", {0, 100, 0}},
    {"neck", "upback", "", {0, 20, 0}}, {"head", "neck", "", {0, 10, 0}},
    {"lhand", "upback", "rhand", {10, 0, 0}}, {"rhand", "upback", "lhand", {-10, 0, 0}},
};
// 0 face, 1 jaw.
inline const std::vector<Bone> kFaceBones = {
    {"face", "", "", {0, 0, 0}},
    {"jaw", "face", "", {0, -5, 3}},
};

class PartsTest : public SkeletonTest {
 protected:
  void SetUp() override {
    SkeletonTest::SetUp();
    CSkeleton::InitMaxBones(50);  // as the match start does, before any skeleton loads
    bodyImage = std::make_unique<HeapImage>(SkeletonModule("Body", kBodyBones));
    faceImage = std::make_unique<HeapImage>(SkeletonModule("Face", kFaceBones));
    body.Load(bodyImage->block, -1);
    face.Load(faceImage->block, -1);
    ASSERT_TRUE(body.Bound());
    ASSERT_TRUE(face.Bound());
  }
  void TearDown() override {
    body.Release();
    face.Release();
    SkeletonTest::TearDown();
  }

  std::unique_ptr<HeapImage> bodyImage;
  std::unique_ptr<HeapImage> faceImage;
  CSkeleton body;
  CSkeleton face;
};

inline const float* Translation(const float* matrix) { return matrix + 12; }
