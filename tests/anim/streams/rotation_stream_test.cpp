/*
 * Decodes rotation streams of types 17, 18 and 19 and compares the bones they write with known
 * rotations. Small blocks typed in by hand pin down the exact bit layout, while encoded blocks are
 * sampled at and between keys and compared with their source within an error bound. Other tests
 * compare a stream that has already been sampled, masked or rebound with a fresh one, since a
 * stream carries decoded keys from one sample to the next. Poses hold 12 floats a bone with the
 * rotation at 4 to 7, and an untouched float reads -99.
 */
#include "anim/streams/rotation_streams.h"

#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"
#include "anim/pose/pose_math.h"

namespace {

namespace enc = modgen::anim;
using enc::Quaternion;

// One key of one track into bone 2: u0, u1, u2 as given, no frames, 1 key a block.
enc::Block HandXyz(uint16_t u0, uint16_t u1, uint16_t u2) {
  // Offsets are in bytes and the values are 16-bit: 9 header words, 6 for the track and 3 for the
  // key make 18 words, which puts the bone list at 36. A change to any part must move that offset.
  enc::Block block = HandBlock({17, 0, 1, 0x0001, 0, 0, 36, 0, 0,  // header: K 1, T 1, C 0, bones at 36
                                0, 0, 0, 0, 0, 0,                  // track record
                                u0, u1, u2, 2});                   // the key, the bone
  // Byte 12 holds the bone list's offset, the 36 in the header, as a 32-bit field over two words.
  block.addressFields = {12};
  return block;
}

class RotationStreamTest : public AnimTest {};

// The lowest bit of u0 is the sign of w and the upper 15 bits are x, so 32768 and 32769 share one
// x, 16384 * 2 / 32767 - 1 = 1 / 32767, and differ only in w. The other two fields use all 16
// bits.
TEST_F(RotationStreamTest, XyzKeysRebuildWFromTheSignBitOrNormaliseAboveOne) {
  struct Case {
    uint16_t u0, u1, u2;
    float x, y, z, w;
  };
  const float below = 32767 * 2.0f / 65535 - 1;  // just below 0
  // The first case has x = 1 and two tiny components, so the squares sum to just over 1: no w can
  // be rebuilt, and the key is normalised with w = 0 although its sign bit is set.
  for (const Case& c : {Case{65535, 32767, 32767, 1, below, below, 0},
                        Case{32768, 32768, 32768, 1.0f / 32767, 1.0f / 65535, 1.0f / 65535, 1},
                        Case{32769, 32768, 32768, 1.0f / 32767, 1.0f / 65535, 1.0f / 65535, -1}}) {
    PlacedBlock placed(HandXyz(c.u0, c.u1, c.u2));
    // Bone 2 starts at float 24, so its rotation is 28 to 31.
    const std::vector<float> pose = Sampled(Make(placed), 0.5f, 3);
    const float n = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    // An expected w of 0 marks the case that is normalised; the others are compared as decoded.
    const float scale = c.w == 0 ? 1 / n : 1;
    EXPECT_NEAR(pose[28], c.x * scale, 1e-6f) << c.u0;
    EXPECT_NEAR(pose[29], c.y * scale, 1e-6f);
    EXPECT_NEAR(pose[30], c.z * scale, 1e-6f);
    EXPECT_NEAR(pose[31], c.w, 1e-6f);
    // The float just before the rotation must be left alone, since a rotation stream writes
    // nothing else of the bone.
    EXPECT_EQ(pose[27], -99.0f);
  }
}

TEST_F(RotationStreamTest, TwelveBitKeysOfMidValuesDecodeJustBelowZero) {
  // Three fields are the upper 12 bits of each word and the fourth is gathered from the three low
  // nibbles: 7, F and F make 0x7FF, 2047 like the rest.
  enc::Block block = HandBlock({18, 0, 1, 0x0001, 0, 0, 40, 0, 0,  // header, bones at 40
                                0, 0, 0, 0, 0, 0, 0, 0,            // track record
                                0x7FF7, 0x7FFF, 0x7FFF, 1});        // all fields 2047; bone 1
  block.addressFields = {12};
  PlacedBlock placed(block);
  const std::vector<float> pose = Sampled(Make(placed), 0, 2);
  const float below = 2047 * 2.0f / 4095 - 1;
  // Each component is -1 / 4095, far from unit length, so the stored values come out without being
  // normalised.
  for (int i = 16; i < 20; ++i) EXPECT_FLOAT_EQ(pose[i], below) << i;
}

TEST_F(RotationStreamTest, AnAxisKeyOnXComposesWithTheFixedRotations) {
  // Angles 32768 (half a unit above −π + π: nearly 0), mode 0, key bytes 128 and 255, bone 3.
  enc::Block block = HandBlock({19, 0, 1, 0x0001, 0, 0, 32, 0, 32768, 32768, 0, 0, 0, 0, 0, 0xFF80, 3});
  block.addressFields = {12};
  PlacedBlock placed(block);
  QXGLAnim::AnimObject* stream = Make(placed);
  TestPose pose(4);
  stream->Evaluate(0, 0, QXGLAnim::PoseTarget(pose.pose()));
  // Byte 128 decodes to 1 / 255, about 0.0039, and byte 255 to 1, which are the x and w of the
  // turn. The two fixed angles come to some 0.00005 radians, below the tolerance.
  EXPECT_NEAR(pose.rotation(3)[0], 128 * 2.0f / 255 - 1, 1e-4f);
  EXPECT_NEAR(pose.rotation(3)[1], 0.0f, 1e-4f);
  EXPECT_NEAR(pose.rotation(3)[2], 0.0f, 1e-4f);
  EXPECT_NEAR(pose.rotation(3)[3], 1.0f, 1e-4f);
}

// A rotation by angle about a fixed axis.
Quaternion AboutAxis(const float* axis, float angle) {
  const float s = std::sin(angle / 2);
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

// The absolute value treats q and -q as the same rotation. Dividing by both lengths allows for
// decoded quaternions that aren't unit, and the cap at 1 keeps rounding from handing acos a value
// that gives NaN.
float AngleBetween(const float* a, const float* b) {
  const float dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
  const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
  const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]);
  return 2 * std::acos(std::min(1.0f, dot / (la * lb)));
}

// Source rotations indexed as values[key][track], each track turning about its own unit axis.
struct FixedAxes {
  int keys = 80, tracks = 3;
  float axes[3][3];
  std::vector<std::vector<Quaternion>> values;
  FixedAxes() {
    for (int t = 0; t < tracks; ++t) {
      const float raw[3] = {1.0f + t, 2.0f - t, 0.5f + 0.5f * t};
      const float length = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
      for (int i = 0; i < 3; ++i) axes[t][i] = raw[i] / length;
    }
    values.resize(keys);
    // The angle stays within 2.5 radians either way, so w is at least cos(1.25), about 0.32. It
    // never changes sign, and neighbouring keys stay close enough to blend directly.
    for (int k = 0; k < keys; ++k)
      for (int t = 0; t < tracks; ++t) values[k].push_back(AboutAxis(axes[t], 2.5f * std::sin(0.07f * k + t)));
  }
};

TEST_F(RotationStreamTest, RotationsAboutAFixedAxisRoundTripWithinTheQuantisation) {
  const FixedAxes source;
  const std::vector<uint8_t> bones = {0, 2, 5};
  struct Case {
    int type;
    float bound;  // radians
  };
  // Type 18 gets the looser bound because its components have 12 bits, against 15 or 16 in type
  // 17.
  for (const Case& c : {Case{17, 0.004f}, Case{18, 0.01f}}) {
    // The shift sets the keys in a block as a power of two, so these are blocks of 1, 4 and 16
    // keys.
    for (int shift : {0, 2, 4}) {
      // Bone 4 is a constant track holding (0, 1, 0, 0), outside the animated bones 0, 2 and 5.
      PlacedBlock placed(enc::QuatStream(c.type, {shift, {}}, bones, source.values, {4}, {{0, 1, 0, 0}}));
      QXGLAnim::AnimObject* stream = Make(placed);
      // Stops one key early because the half step needs a key after k.
      for (int k = 0; k + 1 < source.keys; ++k) {
        TestPose at(6), half(6);
        ASSERT_TRUE(stream->Sample(float(k), at.pose(), nullptr));
        ASSERT_TRUE(stream->Sample(k + 0.5f, half.pose(), nullptr));
        for (int t = 0; t < source.tracks; ++t) {
          ASSERT_LT(AngleBetween(at.rotation(bones[t]), source.values[k][t].data()), c.bound)
              << "type " << c.type << " shift " << shift << " key " << k << " track " << t;
          float mid[4];
          // Between keys the stream should match a blend of the two source keys, so the reference
          // is made from the source and not from decoded values.
          QUAT_Nlerp(0.5f, source.values[k][t].data(), source.values[k + 1][t].data(), mid);
          ASSERT_LT(AngleBetween(half.rotation(bones[t]), mid), c.bound) << "type " << c.type << " key " << k;
        }
        EXPECT_NEAR(at.rotation(4)[1], 1.0f, 1e-3f);
      }
    }
  }
}

TEST_F(RotationStreamTest, AxisStreamsRoundTripAsEulerAnglesWithTheAnimatedAngleOnTheirAxis) {
  std::vector<enc::AxisTrack> tracks(3);
  for (int t = 0; t < 3; ++t) {
    tracks[t].bone = static_cast<uint8_t>(t + 1);
    // The mode picks the axis whose angle is animated; a0 and a1 fill the other two in x, y, z
    // order. Track 1, for example, has x = 0.1, z = -0.3 and a moving y.
    tracks[t].mode = t;
    tracks[t].a0 = 0.3f - 0.2f * t;
    tracks[t].a1 = -0.7f + 0.4f * t;
    for (int k = 0; k < 50; ++k) tracks[t].angles.push_back(1.2f * std::sin(0.1f * k + t));
  }
  std::vector<uint16_t> frames;
  // Frames are listed from key 1, as the first key is at frame 0 without an entry. Key k is at
  // frame 2k, so 50 keys need 49 entries, and the samples below are taken at 2k.
  for (int k = 1; k < 50; ++k) frames.push_back(static_cast<uint16_t>(2 * k));
  PlacedBlock placed(enc::AxisRotStream({3, frames}, tracks));
  QXGLAnim::AnimObject* stream = Make(placed);
  for (int k = 0; k < 50; ++k) {
    TestPose pose(4);
    ASSERT_TRUE(stream->Sample(2.0f * k, pose.pose(), nullptr));
    for (int t = 0; t < 3; ++t) {
      const float angle = tracks[t].angles[k];
      float expected[4];
      if (t == 0) EULER_ToQuatRadians(angle, tracks[t].a0, tracks[t].a1, expected);
      if (t == 1) EULER_ToQuatRadians(tracks[t].a0, angle, tracks[t].a1, expected);
      if (t == 2) EULER_ToQuatRadians(tracks[t].a0, tracks[t].a1, angle, expected);
      ASSERT_LT(AngleBetween(pose.rotation(t + 1), expected), 0.03f) << "key " << k << " mode " << t;
    }
  }
}

TEST_F(RotationStreamTest, StepsForwardAndBackwardGiveWhatAFreshDecodeGives) {
  const FixedAxes source;
  const std::vector<uint8_t> bones = {0, 2, 5};
  for (int type : {17, 18}) {
    // Shift 3 gives blocks of 8 keys, so the walk has to cross block borders in both directions,
    // where carried state is most easily wrong.
    PlacedBlock placed(enc::QuatStream(type, {3, {}}, bones, source.values));
    ExpectWalkMatchesFresh(pool, placed, 6, 40, 2e-4f);
  }
  std::vector<enc::AxisTrack> tracks(2);
  for (int t = 0; t < 2; ++t) {
    tracks[t].bone = static_cast<uint8_t>(t);
    tracks[t].mode = t;
    // Both tracks have the same angles, but their modes put them on different axes.
    for (int k = 0; k < 40; ++k) tracks[t].angles.push_back(std::sin(0.15f * k));
  }
  PlacedBlock axis(enc::AxisRotStream({3, {}}, tracks));
  ExpectWalkMatchesFresh(pool, axis, 2, 40, 2e-4f);
}

TEST_F(RotationStreamTest, MaskedSamplesWriteOnlyTheirBonesAndLeaveNoStaleKeys) {
  const FixedAxes source;
  const std::vector<uint8_t> bones = {0, 2, 5};
  QXGLAnim::BoneMask mask;
  // Clears the whole mask before setting bone 2, so bones 0, 1 and 5 are all masked off.
  BoneMask_SetAll(&mask, false);
  BoneMask_Set(&mask, 2, true);
  for (int type : {17, 18}) {
    PlacedBlock placed(enc::QuatStream(type, {3, {}}, bones, source.values, {1}, {{0, 0, 0, 1}}));
    QXGLAnim::AnimObject* stream = Make(placed);
    QXGLAnim::AnimObject* fresh = Make(placed);
    // These times and the 6.0 sampled later all fall within the first block of 8 keys.
    for (float t : {1.0f, 2.5f, 4.0f}) {
      const std::vector<float> masked = Sampled(stream, t, 6, &mask);
      EXPECT_EQ(masked[4], -99.0f);
      EXPECT_EQ(masked[16], -99.0f);  // the constant track's bone is masked off too
      EXPECT_NE(masked[28], -99.0f);
    }
    // Without the mask, the bones skipped so far must be decoded anew. Had the stream counted the
    // block as already decoded, bones 0 and 5 would show old keys. The fresh stream has seen no
    // mask, and the poses must be exactly equal.
    EXPECT_EQ(Sampled(stream, 6.0f, 6), Sampled(fresh, 6.0f, 6)) << type;
  }
  // Type 19 keeps no record of masks: one mask throughout writes only its bones.
  std::vector<enc::AxisTrack> tracks(2);
  tracks[0].bone = 0;
  tracks[1].bone = 2;
  for (auto& track : tracks)
    for (int k = 0; k < 20; ++k) track.angles.push_back(0.1f * k);
  PlacedBlock axis(enc::AxisRotStream({2, {}}, tracks));
  QXGLAnim::AnimObject* stream = Make(axis);
  const std::vector<float> masked = Sampled(stream, 5.5f, 3, &mask);
  EXPECT_EQ(masked[4], -99.0f);
  EXPECT_NE(masked[28], -99.0f);
}

TEST_F(RotationStreamTest, HostileStreamsAreRefused) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    bool word;
  };
  for (const Case& c : {Case{"keys past the block", 4, 3, false}, Case{"no keys", 4, 0, false},
                        Case{"tracks past the block", 6, 0x0002, false}, Case{"2^16 keys a block", 16, 16, false},
                        Case{"bones outside", 12, 0x1000, true},
                        Case{"constants past the block", 6, 0x0101, false}}) {
    // Each case spoils a new copy of a sound block in one field. Byte 4 is the key count, 6 the
    // track count with the constant count in the byte above it, 12 the bone list's offset and 16
    // the shift.
    PlacedBlock placed(HandXyz(1, 2, 3));
    if (c.word)
      placed.Set32(c.offset, c.value);
    else
      placed.Set16(c.offset, static_cast<uint16_t>(c.value));
    EXPECT_TRUE(Refused(placed)) << c.what;
  }
  PlacedBlock cut(HandXyz(1, 2, 3), 3);
  EXPECT_TRUE(Refused(cut));
  PlacedBlock placed(HandXyz(1, 2, 3));
  TestPose small(2);  // the track writes bone 2
  // The block itself is sound, so Make accepts it. The pose size is known only when sampling,
  // which must refuse before it writes a single float.
  EXPECT_FALSE(Make(placed)->Sample(0, small.pose(), nullptr));
  EXPECT_EQ(small.floats[0], -99.0f);
}

}  // namespace

namespace {

// Rebinding an object to a block of more tracks gives it buffers of the new size.
TEST_F(RotationStreamTest, RebindingToALargerBlockTakesNewBuffers) {
  const FixedAxes source;
  std::vector<std::vector<Quaternion>> one(source.keys);
  // Keeps track 0 alone, so the small block has one track over the same keys.
  for (int k = 0; k < source.keys; ++k) one[k] = {source.values[k][0]};
  for (int type : {17, 18}) {
    PlacedBlock small(enc::QuatStream(type, {3, {}}, {0}, one));
    PlacedBlock large(enc::QuatStream(type, {3, {}}, {0, 2, 5}, source.values));
    QXGLAnim::AnimObject* stream = Make(small);
    // Sampling before the rebind makes the stream hold decoded keys sized for one track.
    Sampled(stream, 3.5f, 6);
    stream->SetData(large.block);
    QXGLAnim::AnimObject* fresh = Make(large);
    // 4.5 lies in the same block of 8 keys as 3.5, so state kept from the small block would show
    // as a difference from the fresh stream.
    EXPECT_EQ(Sampled(stream, 4.5f, 6), Sampled(fresh, 4.5f, 6)) << type;
  }
}

}  // namespace
