/*
 * Exercises the delta-coded animation types 10 to 13, where a pose is reached by adding coded
 * deltas, key after key, to each track's initial value. Blocks come from a byte-by-byte stream
 * small enough to follow by hand or from the modgen encoders; they are placed, made into objects
 * and read back as flat poses of twelve floats per bone. An object carries decoding state from one
 * sample to the next, so the order of samples matters, and several tests hold a used object
 * against a fresh one. The last test damages good blocks one field at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/anim_fixture.h"
#include "anim/pose/pose_math.h"

namespace {

namespace enc = modgen::anim;

// Type 10 over a hand-written 4-bit stream of three tracks and three keys:
//   track 0: offset 0, scale 1, initial 0; track 1: 0, 1, 10; track 2: −1, 0.5, 100
//   row 0: bytes 0x21 0x03 (deltas 1, 2, 3); row 1: 0x54 0x06 (4, 5, 6)
// destinations: bone 0's translation x, y, z.
enc::Block HandStream(int width = 4) {
  enc::Block block;
  // Low byte first, at every size.
  auto u8 = [&](uint32_t v) { block.bytes.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v), u16(v >> 16); };
  auto f32 = [&](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  };
  u16(10), u16(0);
  // Byte 4 is listed as an address field. The 16 written there is the stream's offset in the
  // block: 4 bytes of type, 4 of address, 2 of key count and 6 of destinations come before it.
  block.addressFields.push_back(4);
  u32(16);
  u16(3);
  u16(8), u16(9), u16(10);
  u16(3), u8(static_cast<uint32_t>(width)), u8(0);
  // A record is offset, scale and initial value, 12 bytes per track. Code c adds offset + scale ·
  // c, so code 3 on track 2 adds −1 + 0.5 · 3 = 0.5.
  f32(0), f32(1), f32(0);
  f32(0), f32(1), f32(10);
  f32(-1), f32(0.5f), f32(100);
  // The low nibble comes first. Three codes fill a byte and a half, and the next row still starts
  // on a fresh byte.
  for (uint32_t byte : {0x21, 0x03, 0x54, 0x06}) u8(byte);
  return block;
}

class DeltaStreamTest : public AnimTest {
 protected:
  std::vector<float> At(QXGLAnim::AnimObject* object, float time, int bones = 1,
                        const QXGLAnim::BoneMask* mask = nullptr) {
    return Sampled(object, time, bones, mask);
  }
};

TEST_F(DeltaStreamTest, AFourBitRowOfThreeTracksTakesTwoBytes) {
  PlacedBlock placed(HandStream());
  QXGLAnim::AnimObject* object = Make(placed);
  // Key 2 sums both rows: x is 0 + 1 + 4 = 5, and z is 100 + 0.5 + 2 = 102.5. Time 1.5 lies
  // halfway between keys 1 and 2, the second 1 steps backwards on the same object, and 7 holds the
  // last key.
  const struct {
    float time;
    float x, y, z;
  } rows[] = {{0, 0, 10, 100}, {1, 1, 12, 100.5f}, {2, 5, 17, 102.5f}, {1.5f, 3, 14.5f, 101.5f}, {1, 1, 12, 100.5f},
              {7, 5, 17, 102.5f}};
  for (const auto& row : rows) {
    const std::vector<float> pose = At(object, row.time);
    EXPECT_FLOAT_EQ(pose[8], row.x) << row.time;
    EXPECT_FLOAT_EQ(pose[9], row.y) << row.time;
    EXPECT_FLOAT_EQ(pose[10], row.z) << row.time;
  }
  // The duration is the key count, 3, not the last key's time, 2.
  float duration;
  ASSERT_TRUE(object->GetDuration(&duration));
  EXPECT_EQ(duration, 3.0f);
  pool.DestroyObject(object);
}

TEST_F(DeltaStreamTest, AnUnknownWidthKeepsEveryTrackAtItsInitialValue) {
  for (int width : {0, 5, 12, 32}) {
    // The 4 bytes cut off are exactly the two rows of two bytes.
    PlacedBlock placed(HandStream(width), 4);  // no rows are read, so none need be there
    QXGLAnim::AnimObject* object = Make(placed);
    for (float t : {0.0f, 1.5f, 2.0f}) {
      const std::vector<float> pose = At(object, t);
      EXPECT_EQ(pose[8], 0.0f);
      EXPECT_EQ(pose[9], 10.0f);
      EXPECT_EQ(pose[10], 100.0f) << width;
    }
    pool.DestroyObject(object);
  }
}

// One row per key. The phase and the drift depend on the track, so a mix-up of tracks shows in the
// values.
std::vector<std::vector<float>> Curve(int keys, int tracks) {
  std::vector<std::vector<float>> values(keys, std::vector<float>(tracks));
  for (int k = 0; k < keys; ++k)
    for (int t = 0; t < tracks; ++t) values[k][t] = std::sin(0.2f * k + t) + 0.05f * k * (t + 1);
  return values;
}

TEST_F(DeltaStreamTest, GoingBackRestartsFromTheInitialValues) {
  PlacedBlock placed(enc::DeltaFrameAnim(10, 8, {8, 9}, Curve(12, 2)));
  QXGLAnim::AnimObject* walker = Make(placed);
  At(walker, 9);
  const std::vector<float> back = At(walker, 5);
  QXGLAnim::AnimObject* fresh = Make(placed);
  // Compared bit for bit: float sums undone by subtraction could differ in the last place, while a
  // restart repeats the same additions.
  EXPECT_EQ(back, At(fresh, 5));
  pool.DestroyObject(fresh);
  pool.DestroyObject(walker);
  ExpectWalkMatchesFresh(pool, placed, 1, 12, 0);
}

TEST_F(DeltaStreamTest, TimesBelowZeroSampleKeyZero) {
  for (int type : {10, 11}) {
    std::vector<std::vector<float>> values = Curve(6, 4);
    // Type 10 names a destination for each track, and 20 is bone 1's translation x, hence poses of
    // two bones. Type 11 names one for each four tracks, the first float of a rotation.
    PlacedBlock placed(enc::DeltaFrameAnim(type, 8, type == 10 ? std::vector<uint16_t>{8, 9, 10, 20}
                                                               : std::vector<uint16_t>{4},
                                           values));
    QXGLAnim::AnimObject* object = Make(placed);
    const std::vector<float> key0 = At(object, 0, 2);
    // NaN compares false with everything and has no defined conversion to an integer key, so it
    // needs the same answer as a negative time.
    for (float t : {-0.25f, -0.5f, -1.0f, -1.5f, -3.0f, -1e9f, std::numeric_limits<float>::quiet_NaN()}) {
      // Moves the object on to key 4 first, so that key 0 can't simply be left over from the
      // sample before.
      At(object, 4, 2);
      EXPECT_EQ(At(object, t, 2), key0) << type << " at " << t;
    }
    pool.DestroyObject(object);
  }
}

TEST_F(DeltaStreamTest, KeyedTracksInterpolateBetweenTheirFrames) {
  // Keys at frames 0, 4 and 8 with values 0, 10 and 30.
  PlacedBlock placed(enc::DeltaKeyAnim(12, 16, {4, 8}, {8}, {{0}, {10}, {30}}));
  QXGLAnim::AnimObject* object = Make(placed);
  // Time 6 is halfway from frame 4 to frame 8: 10 + 0.5 · 20 = 20. Times past frame 8 hold 30.
  const struct {
    float time, value;
  } rows[] = {{6, 20}, {9, 30}, {8, 30}, {2, 5}, {4, 10}, {-1, 0}, {0, 0}, {100, 30}};
  for (const auto& row : rows) EXPECT_NEAR(At(object, row.time)[8], row.value, 1e-3f) << row.time;
  // One past the last key's frame: 8 + 1.
  float duration;
  ASSERT_TRUE(object->GetDuration(&duration));
  EXPECT_EQ(duration, 9.0f);
  pool.DestroyObject(object);
}

TEST_F(DeltaStreamTest, AMaskedSampleKeepsItsFirstListAndAWholeSampleStartsAgain) {
  // Bone 1's and bone 2's rotations.
  std::vector<std::vector<float>> values(8);
  for (int k = 0; k < 8; ++k) {
    const float a = 0.1f * k;
    values[k] = {0, std::sin(a), 0, std::cos(a), std::sin(a), 0, 0, std::cos(a)};
  }
  // Destinations 16 and 28 are 12 + 4 and 24 + 4, the rotations of bones 1 and 2. Bone 1's sine
  // therefore lands in float 17 and bone 2's in float 28.
  PlacedBlock placed(enc::DeltaFrameAnim(11, 16, {16, 28}, values));
  QXGLAnim::AnimObject* object = Make(placed);
  QXGLAnim::BoneMask one, two;
  BoneMask_SetAll(&one, false);
  BoneMask_SetAll(&two, false);
  BoneMask_Set(&one, 1, true);
  BoneMask_Set(&two, 2, true);
  std::vector<float> pose = At(object, 3, 3, &one);
  EXPECT_NEAR(pose[17], std::sin(0.3f), 1e-4f);
  EXPECT_EQ(pose[28], -99.0f);  // bone 2 untouched
  pose = At(object, 4, 3, &two);  // another mask: still bone 1 only
  EXPECT_NEAR(pose[17], std::sin(0.4f), 1e-4f);
  EXPECT_EQ(pose[28], -99.0f);
  // A whole sample after masked ones gives what a fresh object gives.
  QXGLAnim::AnimObject* fresh = Make(placed);
  // Bone 2's deltas were passed over while the mask held, so going on from key 4 would leave its
  // sums short; only a restart gives the fresh object's pose.
  EXPECT_EQ(At(object, 6, 3), At(fresh, 6, 3));
  pool.DestroyObject(fresh);
  pool.DestroyObject(object);
}

TEST_F(DeltaStreamTest, EncodedCurvesDecodeWithinTheWidthsBound) {
  const struct {
    int width;
    float bound;  // the closed loop keeps every key within half a code step
  } widths[] = {{4, 0.03f}, {8, 2e-3f}, {16, 1e-4f}};
  // 19 frames for 20 keys: the first key is at frame 0 and isn't listed.
  const std::vector<uint16_t> frames = {2, 3, 5, 8, 9, 12, 13, 15, 17, 20, 21, 22, 25, 26, 28, 30, 33, 34, 36};
  for (const auto& w : widths) {
    for (int type : {10, 11, 12, 13}) {
      const bool quaternion = type == 11 || type == 13;
      const bool keyed = type >= 12;
      std::vector<std::vector<float>> values(20);
      for (int k = 0; k < 20; ++k) {
        const float a = 0.15f * k;
        // Unit length, as 0.6² + 0.8² = 1, so the comparison holds whether or not the sampler
        // normalizes.
        values[k] = quaternion ? std::vector<float>{std::sin(a / 2) * 0.6f, std::sin(a / 2) * 0.8f, 0, std::cos(a / 2)}
                               : std::vector<float>{std::sin(a), 0.3f * k, std::cos(2 * a)};
      }
      const std::vector<uint16_t> destinations = quaternion ? std::vector<uint16_t>{16} : std::vector<uint16_t>{8, 9, 10};
      PlacedBlock placed(keyed ? enc::DeltaKeyAnim(type, w.width, frames, destinations, values)
                               : enc::DeltaFrameAnim(type, w.width, destinations, values));
      QXGLAnim::AnimObject* object = Make(placed);
      for (int k = 0; k < 20; ++k) {
        // Keyed types are sampled at the key's own frame, such as key 3 at frame 5; the others at
        // the key number.
        const float t = keyed ? (k ? frames[k - 1] : 0) : static_cast<float>(k);
        const std::vector<float> pose = At(object, t, 2);
        for (size_t i = 0; i < values[k].size(); ++i)
          ASSERT_NEAR(pose[destinations[0] + i], values[k][i], w.bound) << type << " width " << w.width << " key " << k;
      }
      pool.DestroyObject(object);
    }
  }
}

TEST_F(DeltaStreamTest, HostileBlocksAreRefused) {
  const enc::Block good = enc::DeltaKeyAnim(12, 8, {3, 6}, {8, 9}, {{0, 1}, {2, 3}, {4, 5}});
  {
    PlacedBlock noKeys(good);
    // In a keyed block the key count is at byte 12 and the first destination at byte 14.
    noKeys.Set16(12, 0);
    EXPECT_TRUE(Refused(noKeys));
  }
  {
    PlacedBlock manyKeys(good);
    manyKeys.Set16(12, 3000);  // frames and rows past the block
    EXPECT_TRUE(Refused(manyKeys));
  }
  {
    PlacedBlock cut(good, 1);  // the last row is one byte short
    EXPECT_TRUE(Refused(cut));
  }
  {
    PlacedBlock outside(good);
    outside.Set32(4, 0xF0000000u);
    EXPECT_TRUE(Refused(outside));
  }
  {
    PlacedBlock destination(good);
    // 3072 is the first float index past 256 bones of 12 floats.
    destination.Set16(14, 256 * 12 - 1 + 1);
    EXPECT_TRUE(Refused(destination));
  }
  {
    PlacedBlock frames(good);
    // The second listed frame becomes 2, after a first of 3. The placed block holds an address at
    // byte 8, so the block's start is taken off to get an offset.
    frames.Set16(static_cast<uint32_t>(QXGLAnim::ReadPointer(frames.block + 8) - frames.block) + 2, 2);
    EXPECT_TRUE(Refused(frames));  // frames must rise
  }
  {
    PlacedBlock tracks(HandStream());
    const uint32_t stream = 16;
    // The track count opens the stream; 5000 records of 12 bytes need 60000 bytes.
    tracks.Set16(stream, 5000);  // records past the block
    EXPECT_TRUE(Refused(tracks));
  }
  // A rotation stream's tracks come in fours.
  PlacedBlock three(enc::DeltaFrameAnim(11, 8, {4}, {{0, 0, 1}, {0, 0, 1}}));
  EXPECT_TRUE(Refused(three));
  // A pose smaller than the destinations is refused, not written past.
  PlacedBlock placed(good);
  QXGLAnim::AnimObject* object = Make(placed);
  // The block itself is good here, so the refusal has to come from Sample, which knows the pose's
  // size.
  TestPose none(0);
  EXPECT_FALSE(object->Sample(1, none.pose(), nullptr));
  pool.DestroyObject(object);
}

}  // namespace
