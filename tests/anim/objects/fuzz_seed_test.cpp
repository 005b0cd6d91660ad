/*
 * Builds one encoded animation block per channel kind from fixed formulas and passes each, wrapped
 * by AnimFuzzInput, to ExpectFuzzSeed under a target and a seed name. All the streams draw on the
 * same few source tables of 20 keys, filled once at the top. Nothing is random, so the encoders
 * get the same values on every run; changing a table or a formula changes the input of several
 * seeds at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"
#include "fuzz_seed.h"

namespace {

namespace enc = modgen::anim;

// The block fuzz target starts from one encoded block of every channel type,
// composites holding several of them, and delta streams of every width.
TEST(AnimFuzzSeedTest, SeedsAreWhatTheEncodersMake) {
  std::vector<std::vector<float>> scalars(20);
  std::vector<std::vector<std::array<float, 3>>> vectors(20);
  std::vector<std::vector<enc::Quaternion>> rotations(20);
  std::vector<enc::AxisTrack> axes(2);
  // The angle a grows by 0.2 per key, from 0 to 3.8. The rotations are unit quaternions built from
  // half angles: a turn of a about y, and one of a / 2 about x.
  for (int k = 0; k < 20; ++k) {
    const float a = 0.2f * k;
    scalars[k] = {std::sin(a), std::cos(a)};
    vectors[k] = {{std::sin(a), 1, a}};
    rotations[k] = {{0, std::sin(a / 2), 0, std::cos(a / 2)}, {std::sin(a / 4), 0, 0, std::cos(a / 4)}};
    for (auto& axis : axes) axis.angles.push_back(a);
  }
  // The second axis track differs from the first only in bone and mode; both carry the same 20
  // angles.
  axes[1].bone = 3;
  axes[1].mode = 2;
  // There are 19 times for 20 keys, as the first key has no entry. The increasing but uneven steps
  // keep the key spacing from being constant.
  const std::vector<uint16_t> frames = {2, 3, 5, 8, 9, 10, 12, 13, 15, 16, 18, 19, 20, 22, 23, 24, 26, 28, 30};
  ExpectFuzzSeed("anim_block", "keyframes", AnimFuzzInput(enc::KeyFrameAnim({{0, 2}, {1}}, {{0, 0, 0, 1, 1, 2, 3, 90, 0, 0}, {0, 1, 0, 0, 3, 2, 1, 0, 45, 0}}), 3));
  ExpectFuzzSeed("anim_block", "floats", AnimFuzzInput(enc::FloatTrackSet({3, 20, 40}, {{1, 2, 3}, {4, 5, 6}}), 0));
  ExpectFuzzSeed("anim_block", "angles", AnimFuzzInput(enc::AngleTrack(11, 2, true, {-90, 0, 90, 180, 0, -180, 0}), 0));
  ExpectFuzzSeed("anim_block", "states",
                 AnimFuzzInput(enc::StateTrack(9, {0x6003, 0x8804, 0x0000, 0x2001, 0x4002}, {{0, {1, 2, 1, 2, 3}}, {4, {3, 4, 0, 1, 9}}}), 0));
  ExpectFuzzSeed("anim_block", "scalars", AnimFuzzInput(enc::ScalarStream({2, frames}, {8, 21}, scalars, {30}, {1.5f}), 2));
  ExpectFuzzSeed("anim_block", "vectors", AnimFuzzInput(enc::VectorStream({3, {}}, {8}, vectors), 0));
  ExpectFuzzSeed("anim_block", "quat_xyz", AnimFuzzInput(enc::QuatStream(17, {2, frames}, {0, 4}, rotations, {2}, {{0, 0, 0, 1}}), 2));
  ExpectFuzzSeed("anim_block", "quat", AnimFuzzInput(enc::QuatStream(18, {3, {}}, {1, 2}, rotations, {0}, {{0, 0, 0, 1}}), 2));
  ExpectFuzzSeed("anim_block", "axis", AnimFuzzInput(enc::AxisRotStream({2, frames}, axes), 2));
  std::vector<std::vector<float>> quats(20);
  // The delta encoders take rows of plain floats, so the first rotation of each key is flattened
  // into four values.
  for (int k = 0; k < 20; ++k) quats[k] = {rotations[k][0].begin(), rotations[k][0].end()};
  // Four delta types at three widths make twelve seeds. Types 10 and 11 get no key times, while 12
  // and 13 also take the frames table.
  for (int width : {4, 8, 16}) {
    const std::string w = std::to_string(width);
    ExpectFuzzSeed("anim_block", "delta10_" + w, AnimFuzzInput(enc::DeltaFrameAnim(10, width, {8, 21}, scalars), 2));
    ExpectFuzzSeed("anim_block", "delta11_" + w, AnimFuzzInput(enc::DeltaFrameAnim(11, width, {16}, quats), 2));
    ExpectFuzzSeed("anim_block", "delta12_" + w, AnimFuzzInput(enc::DeltaKeyAnim(12, width, frames, {8, 21}, scalars), 2));
    ExpectFuzzSeed("anim_block", "delta13_" + w, AnimFuzzInput(enc::DeltaKeyAnim(13, width, frames, {16}, quats), 0));
  }
  enc::ShortQuatSource shortQuat{frames, {0, 3}, rotations, {1}, {{0, 0, 0, 1}}, {{1, 2}}, std::nullopt};
  // The vector part is filled in here, before any use: the short_vec seed below dereferences it,
  // and the short_quat and composite seeds encode it along with the rotations.
  shortQuat.vectors = enc::ShortVecSource{frames, {8}, {}, vectors, {20}, {{1, 2, 3}}, {}};
  ExpectFuzzSeed("anim_block", "short_quat", AnimFuzzInput(enc::ShortQuatAnim(shortQuat), 11));
  ExpectFuzzSeed("anim_block", "short_vec", AnimFuzzInput(enc::ShortVecTrack(*shortQuat.vectors), 2));
  // One composite sits inside another, so the seed covers nesting as well as a mix of keyframe,
  // delta, short and scalar children.
  ExpectFuzzSeed("anim_block", "composite",
                 AnimFuzzInput(enc::CompositeAnim(30, {enc::KeyFrameAnim({{0, 2}}, {{0, 0, 0, 1, 1, 2, 3}}),
                                                       enc::CompositeAnim(20, {enc::DeltaFrameAnim(10, 4, {8}, scalars)}),
                                                       enc::ShortQuatAnim(shortQuat),
                                                       enc::ScalarStream({2, frames}, {8, 21}, scalars)},
                                                  {{1, 2}}),
                               11));
}

}  // namespace
