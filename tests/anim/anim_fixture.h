#pragma once
// Animation blocks for the tests: encoded by modgen's animation encoders (or
// written by hand for golden values), placed in game-heap memory below 4 GB
// as loaded modules are, with bounds over exactly their bytes; a pool; poses.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/channels/stream_engine.h"
#include "anim/pool/pool.h"
#include "anim/pose/skeleton.h"
#include "modgen/anim_encoder.h"

struct PlacedBlock {
  std::vector<uint64_t> storage;  // 8-byte aligned
  uint8_t* block = nullptr;
  uint8_t* first = nullptr;  // the placed bytes begin here (before block for types with object room)
  uint32_t size = 0;         // of the placed bytes

  explicit PlacedBlock(const modgen::anim::Block& encoded, uint32_t cut = 0) {
    storage.resize(encoded.bytes.size() / 8 + 2);
    uint8_t* at = reinterpret_cast<uint8_t*>(storage.data());
    EXPECT_LE(reinterpret_cast<uintptr_t>(at) + storage.size() * 8, uintptr_t{0xFFFFFFFF});
    first = at;
    block = modgen::anim::Place(encoded, at);
    size = static_cast<uint32_t>(encoded.bytes.size()) - cut;
  }
  QXGLAnim::SpanBounds Bounds() const { return QXGLAnim::SpanBounds(first, size); }
  void Set16(uint32_t offset, uint16_t value) { std::memcpy(block + offset, &value, 2); }
  void Set32(uint32_t offset, uint32_t value) { std::memcpy(block + offset, &value, 4); }
};

// A hand-written block from 16-bit words (little-endian).
inline modgen::anim::Block HandBlock(std::initializer_list<uint16_t> halves) {
  modgen::anim::Block block;
  for (uint16_t half : halves) {
    block.bytes.push_back(static_cast<uint8_t>(half));
    block.bytes.push_back(static_cast<uint8_t>(half >> 8));
  }
  return block;
}

struct TestPose {
  std::vector<float> floats;
  explicit TestPose(int bones, float fill = -99.0f) : floats(static_cast<size_t>(bones) * 12, fill) {}
  QXGLAnim::Pose pose() { return {floats.data(), static_cast<int32_t>(floats.size() / 12)}; }
  float* bone(int b) { return floats.data() + 12 * b; }
  float* rotation(int b) { return bone(b) + 4; }
  float* translation(int b) { return bone(b) + 8; }
};

// A skeleton record in game-heap memory: a chain of bones at rest (unit
// scale, no rotation, no translation), each its own mirror.
struct FixtureSkeleton {
  std::vector<uint64_t> storage;
  explicit FixtureSkeleton(int count)
      : storage((sizeof(QXGLAnim::Skeleton) + count * sizeof(QXGLAnim::SkeletonBone)) / 8 + 1) {
    record().boneCount = count;
    for (int i = 0; i < count; ++i) {
      QXGLAnim::SkeletonBone& b = bone(i);
      b.scale[0] = b.scale[1] = b.scale[2] = 1.0f;
      b.parent = i - 1;
      b.rotation[3] = 1.0f;
      b.mirror = i;
      for (int d = 0; d < 4; ++d) b.bind[d * 5] = 1.0f;
    }
  }
  QXGLAnim::Skeleton& record() { return *reinterpret_cast<QXGLAnim::Skeleton*>(storage.data()); }
  QXGLAnim::SkeletonBone& bone(int i) {
    return reinterpret_cast<QXGLAnim::SkeletonBone*>(reinterpret_cast<uint8_t*>(storage.data()) +
                                                     sizeof(QXGLAnim::Skeleton))[i];
  }
};

// A block whose bone 0's translation x is the frame number plus base, over
// that many frames.
inline modgen::anim::Block Ramp(int frames, float base = 0) {
  std::vector<std::vector<float>> values;
  for (int f = 0; f < frames; ++f) values.push_back({base + static_cast<float>(f), 0, 0});
  return modgen::anim::KeyFrameAnim({{2}}, values);
}

class AnimTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pool.Create(200000)); }
  void TearDown() override { QXGLAnim::BackwardDeltaStepping = 1; }

  QXGLAnim::AnimObject* Make(const PlacedBlock& placed) {
    const QXGLAnim::SpanBounds bounds = placed.Bounds();
    QXGLAnim::AnimObject* object = pool.CreateFromData(placed.block, &bounds);
    EXPECT_NE(object, nullptr);
    return object;
  }
  bool Refused(const PlacedBlock& placed) {
    const QXGLAnim::SpanBounds bounds = placed.Bounds();
    return pool.CreateFromData(placed.block, &bounds) == nullptr;
  }

  QXGLAnim::Pool pool;
};

// The pose an object writes at a time (unwritten floats stay -99).
inline std::vector<float> Sampled(QXGLAnim::AnimObject* object, float time, int bones,
                                  const QXGLAnim::BoneMask* mask = nullptr) {
  TestPose pose(bones);
  EXPECT_TRUE(object->Sample(time, pose.pose(), mask)) << time;
  return pose.floats;
}

// Sampling one object along a walk of times (forward, backward, jumps) gives
// what a fresh object gives at each time, which decodes forward from the
// block key: with backward stepping and without.
inline void ExpectWalkMatchesFresh(QXGLAnim::Pool& pool, const PlacedBlock& placed, int bones, int keys,
                                   float tolerance) {
  std::vector<float> times;
  for (int k = 0; k < keys; ++k) times.insert(times.end(), {float(k), k + 0.5f});
  for (int k = keys - 1; k >= 0; --k) times.insert(times.end(), {float(k), k - 0.25f});
  for (float t : {5.0f, 2.0f, 17.0f, 3.0f, 9.5f, 8.25f, 8.0f, 7.0f, 6.0f, 15.5f, 15.0f, 14.0f, 1.0f})
    if (t < keys) times.push_back(t);
  const QXGLAnim::SpanBounds bounds = placed.Bounds();
  for (uint8_t backward : {1, 0}) {
    QXGLAnim::BackwardDeltaStepping = backward;
    QXGLAnim::AnimObject* walker = pool.CreateFromData(placed.block, &bounds);
    ASSERT_NE(walker, nullptr);
    for (float t : times) {
      QXGLAnim::AnimObject* fresh = pool.CreateFromData(placed.block, &bounds);
      const std::vector<float> expected = Sampled(fresh, t, bones);
      pool.DestroyObject(fresh);
      const std::vector<float> got = Sampled(walker, t, bones);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], expected[i], tolerance) << "time " << t << " float " << i << " backward " << int(backward);
    }
    pool.DestroyObject(walker);
  }
  QXGLAnim::BackwardDeltaStepping = 1;
}

// The animation block fuzz target's input for a block: its address fields, a
// selector (bit 0 fix-up, bit 1 masks, bit 2 the block starts 24 bytes in), the bytes.
inline std::vector<uint8_t> AnimFuzzInput(const modgen::anim::Block& block, uint8_t selector) {
  std::vector<uint8_t> input{static_cast<uint8_t>(block.addressFields.size())};
  for (uint32_t field : block.addressFields) {
    input.push_back(static_cast<uint8_t>(field));
    input.push_back(static_cast<uint8_t>(field >> 8));
  }
  input.push_back(static_cast<uint8_t>(selector | (block.start == 24 ? 4 : 0)));
  input.insert(input.end(), block.bytes.begin(), block.bytes.end());
  return input;
}

// An item pool of kind Set whose animation objects are test fakes: each
// animation pointer is a Clip, made into an Anim; live counts the objects.
template <class Set, class Anim, class Clip>
class CountingPoseSet : public Set {
 public:
  QXGLAnim::AnimObject* CreateObject(const void* animation) override {
    ++live;
    return new Anim(static_cast<const Clip*>(animation));
  }
  void DestroyObject(QXGLAnim::AnimObject* object) override {
    --live;
    delete object;
  }
  int live = 0;
};
