// Pinned replays over a recording of synthetic providers: slots and masks,
// the 75 % rule, the story engine's request and its extension, release,
// stepping back, frames kept while the ring laps, and a snapshot restore.
#include <gtest/gtest.h>

#include <vector>

#include "replay/instant_replay.h"
#include "replay_recording.h"

namespace pinned_replay_test {

namespace rec = replay_recording;

// Pins ranges of a recorded ring and checks which frames stay held, for how long, and when the
// pin's owner is told. Start sets up the recorder and fills the ring, Pin marks a range with the
// bit of its slot, and a release clears that bit and calls NoteRelease with the pin's code. Tests
// read the result from the ring's own entries and byte counts as well as from the PinnedReplay
// view. The codes and the frame size setting outlive a test, so the fixture resets them.
std::vector<int32_t> releasedCodes;
int32_t lastClosedAtRelease = -1;
// Notes the time of the ring's newest frame at the moment of the call, which lets the restore test
// tell whether the release came before the cut. It needs the ring to exist still.
void NoteRelease(int32_t code) {
  releasedCodes.push_back(code);
  lastClosedAtRelease = ReplayManager::Ring()->TimeOf(ReplayManager::Ring()->lastClosed);
}

constexpr int32_t kStep = CGameTimer::kUnitsPerStep;

class PinnedReplays : public ::testing::Test {
 protected:
  void SetUp() override {
    releasedCodes.clear();
    // The extra bytes make recorded frames larger. A test that wants them sets them after this and
    // before Start.
    rec::extraBytes = 0;
  }
  void TearDown() override {
    ReplayManager::Shutdown();
    rec::extraBytes = 0;
  }
  void Start(int32_t budget, int32_t steps) {
    rec::startRecording(budget);
    // The upper bound is exclusive, so the newest frame is at (steps - 1) x kStep.
    rec::record(0, steps);
  }
  DataManager& Ring() { return *ReplayManager::Ring(); }
  // Walks the slots by index and not along the chain from the oldest frame, so pinned frames that
  // the live ring has passed are counted too.
  int FramesWithBit(uint32_t mask) {
    int n = 0;
    for (int i = 0; i < Ring().frameCount; ++i) n += (Ring().Entry(i)->pins() & mask) != 0;
    return n;
  }
};

TEST_F(PinnedReplays, EightPinsTakeSlotsZeroToSevenAndTheNinthIsRefused) {
  Start(2097152, 600);
  PinnedReplayManager& manager = *ReplayManager::Pinned();
  // Both ends of a range belong to the pin: for i = 3, steps 60 to 70 are 11 frames and the mask
  // is 8.
  for (int i = 0; i < 8; ++i) {
    PinnedReplay* replay = ReplayManager::Pin((i * 20) * kStep, (i * 20 + 10) * kStep, NoteRelease, i, 0);
    ASSERT_EQ(replay, manager.At(i)) << i;
    EXPECT_EQ(replay->pinMask, 1u << i);
    EXPECT_EQ(replay->Code(), i);
    EXPECT_EQ(FramesWithBit(1u << i), 11) << i;
  }
  // The pins take under a tenth of the ring, so the ninth is refused for want of a slot and not by
  // the share of bytes.
  EXPECT_LT(static_cast<float>(Ring().pinnedBytes) / Ring().allocatedBytes, 0.1f);
  EXPECT_EQ(ReplayManager::Pin(300 * kStep, 310 * kStep, NoteRelease, 9, 0), nullptr);
  EXPECT_EQ(manager.Count(), 8);
  const struct {
    int32_t from, to;
  } refused[] = {{500 * kStep, 500 * kStep}, {510 * kStep, 505 * kStep}};
  // Frees a slot, so that the refusals below come from the empty and the backward range.
  manager.At(7)->Release();
  for (const auto& r : refused) EXPECT_EQ(ReplayManager::Pin(r.from, r.to, NoteRelease, 1, 0), nullptr) << r.from;
}

TEST_F(PinnedReplays, ARequestReachingThreeQuartersOfTheAllocatedBytesIsRefused) {
  rec::extraBytes = 400;
  Start(48000, 90);
  const DataManager& ring = Ring();
  ASSERT_GT(ring.allocatedBytes, 0);
  const int32_t from = ring.TimeOf(ring.oldestFrame);
  int32_t reaching = -1;
  // Lengthens the range a step at a time to find the first end at which its bytes reach the limit.
  // That end has to be refused and the one a step earlier accepted.
  for (int32_t to = from + kStep; to <= ring.TimeOf(ring.lastClosed); to += kStep) {
    if (static_cast<double>(ring.BytesInRange(from, to)) >= 0.75 * ring.allocatedBytes) {
      reaching = to;
      break;
    }
  }
  // Fails if the loop found no such end, and makes sure that the range one step shorter is not
  // empty.
  ASSERT_GT(reaching, from + kStep) << "the recording holds more than three quarters of the ring";
  EXPECT_EQ(ReplayManager::Pin(from, reaching, NoteRelease, 1, 0), nullptr);
  EXPECT_NE(ReplayManager::Pin(from, reaching - kStep, NoteRelease, 1, 0), nullptr);
  // These two frames are pinned already, but the request is still refused, because the earlier pin
  // sits just below the limit.
  EXPECT_EQ(ReplayManager::Pin(from, from + kStep, NoteRelease, 2, 0), nullptr) << "the pinned bytes count too";
}

TEST_F(PinnedReplays, TheStoryRequestEndsAtTheNewestFrameThenFollowsThirtyRecordSteps) {
  Start(2097152, 400);
  const int32_t now = 399 * kStep;
  // The wanted end lies past the newest frame, so the pin ends at the newest one for now and may
  // grow by 30 recorded steps.
  PinnedReplay* replay = ReplayManager::Pin(now - 25000, now + 5000, NoteRelease, 5, 30);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->TimeOf(replay->endFrame), now);
  // Nearer the newest frame, Find answers the last frame at or before the time.
  const int32_t firstStep = (now - 25000) / kStep;
  EXPECT_EQ(replay->TimeOf(replay->startFrame), firstStep * kStep);
  EXPECT_EQ(replay->Extensions(), 30);
  // Puts the view on its last frame, the position from which it has to move along as the end
  // grows.
  replay->currentFrame = replay->endFrame;
  // Ten rounds more than the extension allows: at k = 30 the end is step 429, and it stays there
  // up to k = 40.
  for (int32_t k = 1; k <= 40; ++k) {
    rec::record(399 + k, 400 + k);
    const int32_t expectedEnd = (399 + std::min(k, 30)) * kStep;
    ASSERT_EQ(replay->TimeOf(replay->endFrame), expectedEnd) << k;
    EXPECT_EQ(replay->TimeOf(replay->currentFrame), expectedEnd) << "the view at its end follows";
    // The frame just added needs the pin's bit too, or the ring could record over it.
    EXPECT_NE(Ring().Entry(replay->endFrame)->pins() & replay->pinMask, 0u);
  }
  EXPECT_EQ(replay->Extensions(), 0);
  const int pinnedFrames = FramesWithBit(replay->pinMask);
  EXPECT_EQ(pinnedFrames, (399 + 30) - firstStep + 1);
}

TEST_F(PinnedReplays, ReleaseCallsBackOnceWithTheCodeAndClearsTheBitEverywhere) {
  Start(2097152, 300);
  // The code differs from the slot's number, so the callback has to hand back the value given
  // here.
  PinnedReplay* replay = ReplayManager::Pin(100 * kStep, 150 * kStep, NoteRelease, 1023, 0);
  ASSERT_NE(replay, nullptr);
  EXPECT_GT(Ring().pinnedBytes, 0);
  replay->Release();
  // The slot is no longer in use, so this second call must not reach the callback again.
  replay->Release();
  EXPECT_EQ(releasedCodes, std::vector<int32_t>({1023}));
  EXPECT_EQ(FramesWithBit(0xFF), 0);
  EXPECT_EQ(Ring().pinnedBytes, 0);
  EXPECT_FALSE(replay->InUse());
}

TEST_F(PinnedReplays, ReleaseFromReleasesExactlyThePinsEndingAtOrAfterTheTime) {
  Start(2097152, 300);
  const int32_t ends[] = {100, 150, 200};
  for (int i = 0; i < 3; ++i) ASSERT_NE(ReplayManager::Pin((ends[i] - 20) * kStep, ends[i] * kStep, NoteRelease, i, 0), nullptr);
  // The pin ending exactly at step 150 is released as well; the one ending at 100 stays.
  ReplayManager::Pinned()->ReleaseFrom(150 * kStep);
  EXPECT_EQ(releasedCodes, std::vector<int32_t>({1, 2}));
  EXPECT_TRUE(ReplayManager::Pinned()->At(0)->InUse());
  // Steps 80 to 100, both included.
  EXPECT_EQ(FramesWithBit(1u), 21);
}

TEST_F(PinnedReplays, StepBackStopsAtTheStartOrAtTheFirstFrameWithoutThePin) {
  Start(2097152, 300);
  PinnedReplay* replay = ReplayManager::Pin(100 * kStep, 120 * kStep, NoteRelease, 0, 0);
  ASSERT_NE(replay, nullptr);
  replay->StepForward(10);
  ASSERT_EQ(replay->TimeOf(replay->currentFrame), 110 * kStep);
  replay->StepBack(3);
  EXPECT_EQ(replay->TimeOf(replay->currentFrame), 107 * kStep);
  replay->StepBack(100);
  EXPECT_EQ(replay->currentFrame, replay->startFrame);
  // With the start moved before the pinned stretch, the unpinned frame stops it.
  replay->startFrame = Ring().Find(90 * kStep, false);
  // Moves to step 105, so that the long step back has to cross pinned frames before it meets step
  // 99, which lacks the bit.
  replay->StepForward(5);
  replay->StepBack(100);
  EXPECT_EQ(replay->TimeOf(replay->currentFrame), 100 * kStep);
  replay->StepBack(0);
  EXPECT_EQ(replay->TimeOf(replay->currentFrame), 100 * kStep);
}

TEST_F(PinnedReplays, PinnedFramesSurviveThreeLapsAndReturnToTheRingOnRelease) {
  rec::extraBytes = 400;
  Start(48000, 80);
  PinnedReplay* replay = ReplayManager::Pin(60 * kStep, 70 * kStep, NoteRelease, 2, 0);
  ASSERT_NE(replay, nullptr);
  std::vector<std::vector<uint8_t>> bytes;
  // The end frame is included, so the test for it comes after the copy and not in the loop's
  // condition.
  for (int i = replay->startFrame;; i = Ring().Next(i)) {
    // Takes copies, since the comparison comes after the ring has been recorded over several
    // times.
    bytes.emplace_back(Ring().FrameData(i), Ring().FrameData(i) + Ring().Entry(i)->size());
    if (i == replay->endFrame) break;
  }
  ASSERT_EQ(bytes.size(), 11u);
  ReplayManager::PlayView(replay);
  // Plays the pin once before the laps, to have a result to compare the later playback with.
  const uint64_t first = rec::playToEnd(replay);
  ReplayManager::SetMode(1);
  const int32_t wraps = Ring().wrapCount;
  int32_t s = 80;
  while (Ring().wrapCount < wraps + 3 && s < 2000) rec::record(s, s + 1), ++s;
  // Fails if the loop gave up at 2000 steps before completing three laps.
  ASSERT_EQ(Ring().wrapCount, wraps + 3);
  EXPECT_GT(Ring().TimeOf(Ring().oldestFrame), 70 * kStep) << "the live ring has passed the pinned stretch";
  size_t k = 0;
  // Also checks that Next still leads through the pinned frames in order, though the live ring now
  // runs past them.
  for (int i = replay->startFrame; k < bytes.size(); i = Ring().Next(i), ++k) {
    ASSERT_EQ(Ring().Entry(i)->size(), static_cast<int32_t>(bytes[k].size())) << k;
    EXPECT_TRUE(std::equal(bytes[k].begin(), bytes[k].end(), Ring().FrameData(i))) << k;
    if (i == replay->endFrame) break;
  }
  // The first playback left the view at its end. Frame, partner, fraction and last played time all
  // go back to the beginning, so that the second playback starts like the first.
  replay->currentFrame = replay->startFrame;
  replay->nextFrame = Ring().Next(replay->startFrame);
  replay->fraction = 0;
  replay->lastPlayedTime = -1;
  ReplayManager::PlayView(replay);
  EXPECT_EQ(rec::playToEnd(replay), first);
  ReplayManager::SetMode(1);
  // The index is kept because the slot is looked at after the release.
  const int start = replay->startFrame;
  replay->Release();
  EXPECT_EQ(Ring().pinnedBytes, 0);
  EXPECT_FALSE(Ring().Entry(start)->closed()) << "a passed frame returns to the ring";
  rec::record(s, s + 200);
  // Steps were recorded from 0 without a gap, so the total equals the next step's number.
  EXPECT_EQ(Ring().framesStored, s + 200);
}

TEST_F(PinnedReplays, ASnapshotRestoreReleasesLaterPinsBeforeTheDiscardAndRecordingGoesOn) {
  Start(2097152, 200);
  ASSERT_NE(ReplayManager::Pin(130 * kStep, 150 * kStep, NoteRelease, 1, 0), nullptr);
  ASSERT_NE(ReplayManager::Pin(80 * kStep, 100 * kStep, NoteRelease, 2, 0), nullptr);
  ReplayManager::RestoreTo(120 * kStep);
  EXPECT_EQ(releasedCodes, std::vector<int32_t>({1}));
  // Step 199 was still the newest when the callback ran; after a cut it would have been 119.
  EXPECT_EQ(lastClosedAtRelease, 199 * kStep) << "released before the ring was cut back";
  // The frame at the restored time goes too, so recording can start again at step 120 without
  // doubling it.
  EXPECT_EQ(Ring().TimeOf(Ring().lastClosed), 119 * kStep);
  rec::record(120, 170);
  int32_t previous = -1, frames = 0;
  // The count of frames ends the walk if the chain should fail to come back to the open slot.
  for (int i = Ring().oldestFrame; i != Ring().currentFrame && frames <= Ring().frameCount; i = Ring().Next(i), ++frames) {
    EXPECT_EQ(Ring().TimeOf(i), previous < 0 ? 0 : previous + kStep);
    previous = Ring().TimeOf(i);
  }
  EXPECT_EQ(previous, 169 * kStep);
  // The second pin took slot 1, hence mask 2, and keeps its steps 80 to 100.
  EXPECT_EQ(FramesWithBit(2u), 21);
}

}  // namespace pinned_replay_test
