/*
 * Checks two kinds of track: one gives an angle from one-byte samples, the other unpacks records
 * of bit fields. Angles are interpolated, while a record comes whole from the latest key at or
 * before the time. Both are tried on hand-written blocks, encoded ones and damaged ones that must
 * be refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"
#include "anim/channels/angle_track.h"
#include "anim/channels/state_track.h"

namespace {

namespace enc = modgen::anim;

class TrackTest : public AnimTest {
 protected:
  // The result goes into a span of 4 bytes, one float. It starts at 0, so an evaluation that
  // writes nothing reads as 0 degrees.
  float Angle(QXGLAnim::AnimObject* track, float time) {
    float angle = 0;
    track->Evaluate(0, time, {&angle, 4});
    return angle;
  }
};

TEST_F(TrackTest, AngleSamplesSpanMinusToPlusOneEightyAndInterpolatePlainly) {
  // F = 2, step 1: samples at 10 + 2 = 12, (2 - 1) / 1 + 2 = 3 of them.
  PlacedBlock placed(HandBlock({14, 0, 2, 0, 0x0208, 0, 0xFF00, 0x00FF}));
  QXGLAnim::AnimObject* track = Make(placed);
  // The sample bytes are 0, 255 and 255, with 0 for -180 and 255 for 180. Halfway between the
  // first two is 0, although -180 and 180 are the same direction: no shortest way round is taken.
  EXPECT_FLOAT_EQ(Angle(track, 0), -180.0f);
  EXPECT_NEAR(Angle(track, 0.5f), 0.0f, 1e-4f);
  EXPECT_NEAR(Angle(track, 1), 180.0f, 1e-4f);
  EXPECT_EQ(track->CheckData(), placed.block);
  TestPose pose(1);
  EXPECT_FALSE(track->Sample(0, pose.pose(), nullptr));
}

TEST_F(TrackTest, ALoopingTrackWrapsTimesIntoItsLength) {
  std::vector<float> degrees;
  for (int k = 0; k < 12; ++k) degrees.push_back(static_cast<float>(k * 12 - 60));
  PlacedBlock placed(enc::AngleTrack(11, 1, true, degrees));
  QXGLAnim::AnimObject* track = Make(placed);
  // Times wrap by 10, one less than the 11 frames: -0.5 becomes 9.5 and 13 becomes 3. The duration
  // still reports 11.
  EXPECT_FLOAT_EQ(Angle(track, -0.5f), Angle(track, 9.5f));
  EXPECT_FLOAT_EQ(Angle(track, 13.0f), Angle(track, 3.0f));
  float frames = 0;
  EXPECT_TRUE(track->GetDuration(&frames));
  EXPECT_EQ(frames, 11.0f);
}

TEST_F(TrackTest, ALongerStepSpacesTheSamples) {
  // Step 4 over 9 frames: (9 - 1) / 4 + 2 = 4 samples at frames 0, 4, 8, 12.
  PlacedBlock placed(enc::AngleTrack(9, 4, false, {-180, 0, 180, 180}));
  ASSERT_EQ(placed.size, 12u + 4u);
  QXGLAnim::AnimObject* track = Make(placed);
  // Half a byte step is 360 / 255 / 2, about 0.71 degrees, which the 0.8 covers; 0 degrees itself
  // falls between bytes 127 and 128.
  EXPECT_NEAR(Angle(track, 2), -90.0f, 0.8f);
  EXPECT_NEAR(Angle(track, 6), 90.0f, 0.8f);
  const float past = Angle(track, 40);  // past the samples: extrapolated, never read beyond them
  EXPECT_TRUE(std::isfinite(past));
}

TEST_F(TrackTest, HostileAngleTracksAreRefused) {
  PlacedBlock cut(enc::AngleTrack(11, 1, true, std::vector<float>(12, 0)), 1);
  EXPECT_TRUE(Refused(cut));
  PlacedBlock far(enc::AngleTrack(11, 1, true, std::vector<float>(12, 0)));
  // Byte 9 is the distance from byte 10 to the first sample.
  far.block[9] = 200;  // samples moved past the block
  EXPECT_TRUE(Refused(far));
  PlacedBlock none(enc::AngleTrack(11, 1, true, std::vector<float>(12, 0)));
  none.Set16(4, 0);
  EXPECT_TRUE(Refused(none));
}

// Descriptors: 16 bits into record bytes 4-5, one bit into byte 3, one bit stored nowhere.
enc::Block HandStateTrack() {
  // A key takes 7 bytes: a float time, a 16-bit value and a byte with the two single bits. Bits
  // fill from the top, so 0x80 is 1 then 0, and 0x40 is 0 then 1. Key 1 starts at the odd byte 23,
  // so its time is spread over three words and cannot be read as an aligned float.
  return HandBlock({16, 0, 10, 2, 0x0703, 0x8804, 0x0003, 0x1003,  // header, n = 3, S = 7
                    0, 0,                                          // key 0 at 16: time 0,
                    0x1234, 0x0080,                                //   0x1234, bits 1 0; key 1 at 23:
                    0xA000, 0x7840, 0x4056});                      //   time 5, 0x5678, bits 0 1
}

TEST_F(TrackTest, StateDescriptorsUnpackIntoTheirRecordBytes) {
  PlacedBlock placed(HandStateTrack());
  auto* track = static_cast<QXGLAnim::StateTrack*>(Make(placed));
  uint8_t record[8] = {};
  ASSERT_TRUE(track->SampleRecord(1, {record, 8}));
  EXPECT_EQ(QXGLAnim::Read16(record + 4), 0x1234);
  EXPECT_EQ(record[3], 1);
  ASSERT_TRUE(track->SampleRecord(6, {record, 8}));
  EXPECT_EQ(QXGLAnim::Read16(record + 4), 0x5678);
  EXPECT_EQ(record[3], 0);
  EXPECT_EQ(track->Cursor(), 1);
  ASSERT_TRUE(track->SampleRecord(-2, {record, 8}));  // below every key: key 0
  EXPECT_EQ(QXGLAnim::Read16(record + 4), 0x1234);
  EXPECT_EQ(track->Cursor(), 0);
  EXPECT_FALSE(track->SampleRecord(6, {record, 5}));  // bytes 4 and 5 do not fit
  // Time 6 would have brought 0x5678, so the old 0x1234 shows that the refused call wrote nothing.
  EXPECT_EQ(QXGLAnim::Read16(record + 4), 0x1234);
}

TEST_F(TrackTest, FindRecordTimeGivesTheFirstAcceptedKeyAfterTheTime) {
  PlacedBlock placed(HandStateTrack());
  QXGLAnim::AnimObject* track = Make(placed);
  // Byte 4 is the low byte of the 16-bit field, so 0x78 picks out key 1 and 0x34 key 0.
  auto lowByte = [](void* wanted, const uint8_t* record) { return record[4] == *static_cast<uint8_t*>(wanted); };
  uint8_t wanted = 0x78;
  float time = -1;
  EXPECT_TRUE(track->FindRecordTime(lowByte, &wanted, 0, &time));
  EXPECT_EQ(time, 5.0f);
  wanted = 0x34;
  EXPECT_FALSE(track->FindRecordTime(lowByte, &wanted, 0, &time));  // key 0 is not after time 0
  EXPECT_TRUE(track->FindRecordTime(lowByte, &wanted, -1, &time));
  EXPECT_EQ(time, 0.0f);
}

TEST_F(TrackTest, EncodedStateTracksPackAsTheReaderUnpacks) {
  // Byte fields first, then one byte of bit fields (1 + 2 + 4 + 1 bits).
  const std::vector<uint16_t> descriptors = {0x6003, 0x8804, 0xB808, 0x0000, 0x2001, 0x4002, 0x0007};
  // Values follow descriptor order, and a descriptor's last digit is its record byte: 0x6003 puts
  // key 0's 200 into byte 3.
  PlacedBlock placed(enc::StateTrack(9, descriptors, {{0, {200, 40000, 123456, 1, 2, 9, 0}},
                                                      {4, {7, 1, 99, 0, 3, 15, 1}}}));
  QXGLAnim::AnimObject* track = Make(placed);
  uint8_t record[16] = {};
  ASSERT_TRUE(track->SampleRecord(4, {record, 16}));
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[1], 3);
  EXPECT_EQ(record[2], 15);
  EXPECT_EQ(record[3], 7);
  EXPECT_EQ(QXGLAnim::Read16(record + 4), 1);
  EXPECT_EQ(record[7], 1);
  EXPECT_EQ(QXGLAnim::Read32(record + 8), 99u);
  // The checked fields differ between the two keys, so leftovers from time 4 would show.
  ASSERT_TRUE(track->SampleRecord(0, {record, 16}));
  EXPECT_EQ(record[0], 1);
  EXPECT_EQ(record[1], 2);
  EXPECT_EQ(record[2], 9);
  EXPECT_EQ(record[3], 200);
  EXPECT_EQ(QXGLAnim::Read16(record + 4), 40000);
  EXPECT_EQ(QXGLAnim::Read32(record + 8), 123456u);
}

TEST_F(TrackTest, HostileStateTracksAreRefused) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint16_t value;
  };
  // Offset 6 is the key count; 8 has the field count in its low byte and the key size in its high
  // one. Three keys of 7 bytes from 16 would end at 37, past the block's 30. Size 4 leaves room
  // for the time but no fields.
  for (const Case& c : {Case{"keys past the block", 6, 3}, Case{"no keys", 6, 0},
                        Case{"a field past its key", 8, 0x0403}, Case{"a key shorter than its time", 8, 0x0303}}) {
    PlacedBlock placed(HandStateTrack());
    placed.Set16(c.offset, c.value);
    EXPECT_TRUE(Refused(placed)) << c.what;
  }
  // A 4-bit field after five bits would cross into the next byte.
  PlacedBlock crossing(enc::StateTrack(1, {0x2000, 0x2001, 0x0002, 0x4003}, {{0, {1, 1, 1, 1}}}));
  EXPECT_TRUE(Refused(crossing));
}

}  // namespace
