/*
 * Checks 16-bit packed animation tracks: the packed float format, vector keys stored as scaled
 * integers, and rotation tracks that carry a vector block. The tests encode a source, place the
 * block in memory, make an object over it and compare sampled poses with the source. A pose is a
 * flat array of twelve floats a bone, rotation at 4 to 7 and vector at 8 to 10, and floats nothing
 * wrote read -99. The last test expects damaged blocks to be refused.
 */
#include "anim/channels/short_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "anim/anim_fixture.h"

namespace {

namespace enc = modgen::anim;

// The format is a sign bit, seven exponent bits with a plain float's bias of 127, and eight
// mantissa bits. 0x7F80 has exponent 127 and mantissa 128 of 256, hence 1.5. The exponent stops at
// 127, so magnitudes stay below 2.
TEST(ShortFloatTest, SixteenBitsReadAsAFloat) {
  const struct {
    uint16_t bits;
    float value;
  } rows[] = {{0x7F00, 1.0f}, {0xFF00, -1.0f}, {0x7E00, 0.5f}, {0x0000, 0.0f}, {0x7F80, 1.5f}, {0x7D00, 0.25f}};
  for (const auto& row : rows) {
    EXPECT_EQ(QXGLAnim::ShortFloatValue(row.bits), row.value) << row.bits;
    EXPECT_EQ(enc::ShortFloatBits(row.value), row.bits) << row.value;
  }
  // The encoder keeps 8 mantissa bits: within half a unit of the last place, over the whole range.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> any(-1.99f, 1.99f);
  for (int i = 0; i < 10000; ++i) {
    const float x = any(random);
    // Near 1.3 neighbouring values lie 1/256 apart, so rounding errs by at most 1/512, below the
    // allowed 1.3/512. Truncating could miss by nearly twice that.
    ASSERT_LE(std::fabs(QXGLAnim::ShortFloatValue(enc::ShortFloatBits(x)) - x), std::fabs(x) / 512.0f) << x;
  }
}

class ShortTrackTest : public AnimTest {};

TEST_F(ShortTrackTest, AVectorKeyIsItsValueTimesTheTracksScale) {
  // With the scale (0.001, 0.5, 2) the key (1, 3, -4) is stored as the integers 1000, 6 and -2.
  PlacedBlock placed(enc::ShortVecTrack({{}, {8}, {{0.001f, 0.5f, 2}}, {{{{1.0f, 3, -4}}}}, {20}, {{{7, 8, 9}}}, {}}));
  EXPECT_EQ(QXGLAnim::Read16(placed.block + 24 + 32), 1000);  // the stored key
  QXGLAnim::AnimObject* track = Make(placed);
  const std::vector<float> pose = Sampled(track, 0, 2);
  EXPECT_FLOAT_EQ(pose[8], 1.0f);
  EXPECT_FLOAT_EQ(pose[9], 3.0f);
  EXPECT_FLOAT_EQ(pose[10], -4.0f);
  EXPECT_EQ(pose[20], 7.0f);  // the constant track
  EXPECT_EQ(pose[22], 9.0f);
}

TEST_F(ShortTrackTest, KeysAreFoundByFrameAndInterpolated) {
  // Keys at frames 0, 10, 20 with values 0, 10 and 30.
  PlacedBlock placed(enc::ShortVecTrack({{10, 20}, {8}, {{0.01f, 1, 1}}, {{{{0, 0, 0}}}, {{{10, 0, 0}}}, {{{30, 0, 0}}}}, {}, {}, {}}));
  // Key 0 has no entry in the frame list, so two frames serve three keys.
  QXGLAnim::AnimObject* track = Make(placed);
  const struct {
    float time, value;
  } rows[] = {{15, 20}, {5, 5}, {20, 30}, {25, 30}, {10, 10}, {0, 0}, {2.5f, 2.5f}, {19.5f, 29}};
  // One object serves the whole table and the times jump back and forth, so the key search may not
  // rely on rising times. At 19.5 the value is 10 + 0.95 * 20 = 29; 25 lies past the last key and
  // holds its 30.
  for (const auto& row : rows) EXPECT_NEAR(Sampled(track, row.time, 1)[8], row.value, 1e-4f) << row.time;
  float duration;
  ASSERT_TRUE(track->GetDuration(&duration));
  EXPECT_EQ(duration, 21.0f);
}

// The property {1, 2} doubles time: 7.5 reads frame 15, and the 31 frames last 15.5. With no
// property but the flag still on, the sample gives key 0's value and the duration stays 31.
TEST_F(ShortTrackTest, TheFrameRateScalesTimesAndTheDuration) {
  enc::ShortVecSource source{{}, {8}, {{1, 1, 1}}, {}, {}, {}, {}};
  for (int k = 0; k < 31; ++k) source.values.push_back({{{static_cast<float>(k), 0, 0}}});
  struct Row {
    std::vector<enc::Property> properties;
    float at75;  // the value sampled at 7.5
    float duration;
  } rows[] = {{{{1, 2}}, 15, 15.5f}, {{}, 0, 31}};
  for (const Row& row : rows) {
    source.properties = row.properties;
    PlacedBlock placed(enc::ShortVecTrack(source));
    QXGLAnim::AnimObject* track = Make(placed);
    track->SetUseFrameRate(true);
    EXPECT_FLOAT_EQ(Sampled(track, 7.5f, 1)[8], row.at75);
    float duration;
    ASSERT_TRUE(track->GetDuration(&duration));
    EXPECT_EQ(duration, row.duration);
    EXPECT_EQ(track->GetProperties() != nullptr, !row.properties.empty());
    // The flag and the factor live in the object's room, as the module keeps them.
    EXPECT_EQ(placed.block[-2], 1);
  }
}

// Bones 0 and 2 turn, bone 1 keeps a constant rotation, and vectors move at floats 8 and 20, which
// belong to bones 0 and 1. The vector keys must equal the rotation keys in number, or the block is
// refused.
enc::ShortQuatSource Turning(int keys) {
  enc::ShortQuatSource source;
  enc::ShortVecSource vectors{{}, {8, 20}, {}, {}, {}, {}, {}};
  for (int k = 0; k < keys; ++k) {
    const float a = 0.2f * k;
    source.rotations.push_back({{0, std::sin(a / 2), 0, std::cos(a / 2)}, {std::sin(a / 3), 0, 0, std::cos(a / 3)}});
    vectors.values.push_back({{{std::sin(a), 0.5f * k, -1}}, {{0, 0, std::cos(a)}}});
  }
  source.bones = {0, 2};
  source.constantBones = {1};
  source.constantRotations = {{0, 0, 0.6f, 0.8f}};
  source.vectors = vectors;
  return source;
}

TEST_F(ShortTrackTest, RotationsAndTheirVectorTrackShareOneKey) {
  PlacedBlock placed(enc::ShortQuatAnim(Turning(12)));
  QXGLAnim::AnimObject* anim = Make(placed);
  const std::vector<float> pose = Sampled(anim, 4.5f, 3);
  // Time 4.5 lies halfway between keys 4 and 5, so the moving values are plain averages of those
  // two.
  const float a = 0.2f * 4, b = 0.2f * 5;
  EXPECT_NEAR(pose[5], (std::sin(a / 2) + std::sin(b / 2)) / 2, 4e-3f);  // componentwise, not normalised
  EXPECT_NEAR(pose[12 + 6], 0.6f, 3e-3f);                                  // the constant rotation
  EXPECT_NEAR(pose[8], (std::sin(a) + std::sin(b)) / 2, 1e-3f);            // the vector track, same key
  EXPECT_NEAR(pose[9], 2.25f, 1e-3f);
  // A masked sample writes only the masked bones, vectors included.
  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, false);
  BoneMask_Set(&mask, 1, true);
  const std::vector<float> masked = Sampled(anim, 4.5f, 3, &mask);
  EXPECT_EQ(masked[5], -99.0f);
  EXPECT_EQ(masked[8], -99.0f);
  EXPECT_NE(masked[20], -99.0f);  // bone 1's vector
  EXPECT_NEAR(masked[12 + 7], 0.8f, 3e-3f);
  // The vector block's object is made in its room too.
  uint64_t table = 0;
  // The field at 16 leads to the vector block. Non-zero bytes at the start of the 24-byte room
  // before it show that an object was built there.
  std::memcpy(&table, QXGLAnim::ReadPointer(placed.block + 16) - 24, 8);
  EXPECT_NE(table, 0u);
}

TEST_F(ShortTrackTest, EncodedTracksDecodeWithinTheirBounds) {
  const enc::ShortQuatSource source = Turning(30);
  PlacedBlock placed(enc::ShortQuatAnim(source));
  QXGLAnim::AnimObject* anim = Make(placed);
  for (int k = 0; k < 30; ++k) {
    const std::vector<float> pose = Sampled(anim, static_cast<float>(k), 3);
    for (int track = 0; track < 2; ++track) {
      const int bone = source.bones[track];
      for (int c = 0; c < 4; ++c) {
        const float want = source.rotations[k][track][c];
        // The tolerance is relative, so a component that is exactly 0 must come back as exactly 0.
        ASSERT_NEAR(pose[12 * bone + 4 + c], want, std::fabs(want) / 512.0f) << k;  // 8 mantissa bits
      }
    }
    for (int c = 0; c < 3; ++c) {
      // Half a step of the track's scale (its largest magnitude over 32767).
      ASSERT_NEAR(pose[8 + c], source.vectors->values[k][0][c], 15.0f / 32767.0f) << k;
    }
  }
}

enc::Block vec0() { return enc::ShortVecTrack({{}, {8}, {}, {{{{1, 2, 3}}}}, {}, {}, {}}); }

TEST_F(ShortTrackTest, HostileBlocksAreRefused) {
  const enc::Block quat = enc::ShortQuatAnim(Turning(4));
  // Offsets in the rotation block: properties at 4, frames at 8, bones at 12, key count at 20,
  // track count in the byte at 22.
  struct Row {
    const char* what;
    uint32_t offset;
    uint32_t value;
    int bytes;
  } rows[] = {
      {"no keys", 20, 0, 2},
      {"keys past the block", 20, 4000, 2},
      {"tracks past the block", 22, 250, 1},
      {"bones outside the module", 12, 0xF0000000u, 4},
      {"properties outside the module", 4, 0xF0000000u, 4},
      {"frames outside the module", 8, 0xF0000000u, 4},
  };
  for (const Row& row : rows) {
    // A new placement for each row keeps the damage to one field at a time.
    PlacedBlock placed(quat);
    if (row.bytes == 1) placed.block[row.offset] = static_cast<uint8_t>(row.value);
    else if (row.bytes == 2) placed.Set16(row.offset, static_cast<uint16_t>(row.value));
    else placed.Set32(row.offset, row.value);
    EXPECT_TRUE(Refused(placed)) << row.what;
  }
  {
    PlacedBlock placed(quat);
    uint8_t* vectors = const_cast<uint8_t*>(QXGLAnim::ReadPointer(placed.block + 16));
    std::memcpy(vectors + 16, "\x02\x00", 2);  // two keys for the rotations' four
    EXPECT_TRUE(Refused(placed));
    placed.Set32(16, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(placed.block)));  // not a vector block
    EXPECT_TRUE(Refused(placed));
  }
  {
    // 256 bones of twelve floats end at float 3071, so the first component fits and the next two
    // do not.
    PlacedBlock placed(enc::ShortVecTrack({{}, {3071}, {}, {{{{1, 2, 3}}}}, {}, {}, {}}));
    EXPECT_TRUE(Refused(placed));  // three floats from 3071 pass 256 bones
  }
  {
    enc::Block vec = enc::ShortVecTrack({{}, {8}, {}, {{{{1, 2, 3}}}, {{{1, 2, 3}}}}, {}, {}, {}});
    PlacedBlock cut(vec, 4);
    EXPECT_TRUE(Refused(cut));
  }
  // A header cut short is refused before any of it is read, at fix-up too.
  for (const enc::Block& block : {quat, vec0()}) {
    PlacedBlock cut(block, static_cast<uint32_t>(block.bytes.size() - block.start - 10));
    EXPECT_TRUE(Refused(cut));
    const QXGLAnim::SpanBounds bounds = cut.Bounds();
    EXPECT_FALSE(pool.FixUpData(cut.block, bounds));
  }
  // Without its room in front, a block has no object.
  const enc::Block vec = enc::ShortVecTrack({{}, {8}, {}, {{{{1, 2, 3}}}}, {}, {}, {}});
  enc::Block roomless = vec;
  roomless.bytes.erase(roomless.bytes.begin(), roomless.bytes.begin() + 24);
  roomless.start = 0;
  // Address fields are listed by their position in the bytes, so they move down with the 24
  // removed; otherwise the wrong words would be taken for addresses.
  for (uint32_t& field : roomless.addressFields) field -= 24;
  PlacedBlock placed(roomless);
  EXPECT_TRUE(Refused(placed));
}

}  // namespace
