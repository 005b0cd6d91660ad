// A restored snapshot gives the same match: restoring one snapshot twice
// leaves the same records (network peers resynchronise from a snapshot taken
// right after a restore). Each case plays the golden seed's match
// up to its second snapshot in a child process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exhibition_match.h"

namespace {

constexpr int kSnapshotsBefore = 2;
constexpr int kStepLimit = 20000;

// What a case saw; bytesDiffering -1 when the match did not reach its snapshot.
struct RestoreResult {
  int bytesDiffering = -1;
};

bool playToSnapshot() {
  if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, EXHIBITION_GOLDEN_PERIOD_SECONDS))
    return false;
  for (int step = 0; step < kStepLimit && Milestone_SnapshotCount() < kSnapshotsBefore; ++step) ExhibitionMatch_Step();
  return Milestone_SnapshotCount() >= kSnapshotsBefore;
}

std::vector<uint8_t> recordsNow() {
  CDesyncChecker stream(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  if (!Milestone_ProcessAll(&stream)) return {};
  return {stream.Data(), stream.Data() + stream.Cursor()};
}

int bytesDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.empty() || a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()));
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  return differing;
}

RestoreResult runInChild(RestoreResult (*play)()) {
  RestoreResult result;
  if (!ExhibitionMatch_RunInChild(&result, play)) return RestoreResult{};
  return result;
}

TEST(RestoredMatch, RestoringOneSnapshotTwiceLeavesTheSameRecords) {
  const RestoreResult result = runInChild([] {
    RestoreResult seen;
    if (!playToSnapshot()) return seen;
    Milestone_RestoreLatest();
    const std::vector<uint8_t> first = recordsNow();
    Milestone_RestoreLatest();
    seen.bytesDiffering = bytesDiffering(first, recordsNow());
    ExhibitionMatch_End();
    return seen;
  });
  EXPECT_EQ(result.bytesDiffering, 0);
}

// A peer resynchronises from a snapshot taken right after a restore: that
// snapshot restored gives its own bytes back.
TEST(RestoredMatch, ASnapshotTakenRightAfterARestoreRestoresToItself) {
  const RestoreResult result = runInChild([] {
    RestoreResult seen;
    if (!playToSnapshot()) return seen;
    Milestone_RestoreLatest();
    Milestone_TakeSnapshot();
    const CDesyncChecker* taken = Milestone_Current();
    const std::vector<uint8_t> written(taken->Data(), taken->Data() + taken->Cursor());
    Milestone_RestoreLatest();
    seen.bytesDiffering = bytesDiffering(written, recordsNow());
    ExhibitionMatch_End();
    return seen;
  });
  EXPECT_EQ(result.bytesDiffering, 0);
}

}  // namespace
