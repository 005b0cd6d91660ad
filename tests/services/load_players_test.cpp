// The load screen's animation players: the two request managers by their
// identifiers over the match's part list, one per identifier however often it
// is made, and the animation category of the game heap back to what it held
// once both are destroyed.
#include <gtest/gtest.h>

#include "anim/anim_init.h"
#include "exhibition_match.h"
#include "heap_check.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

// The blocks in use of the animation category in the game heap, and their bytes.
struct CategoryUse {
  int blocks = 0;
  int64_t bytes = 0;
  bool operator==(const CategoryUse& other) const { return blocks == other.blocks && bytes == other.bytes; }
};

// Walks every block of heap 0 and counts those marked as in use whose low six flag bits name the
// animation category; the higher flag bits are masked off.
CategoryUse animationUse() {
  CategoryUse use;
  for (const MemBlockInfo& block : heapChain(0))
    if (block.mark == MEM_MARK_NEW && (block.flags & 0x3F) == MEMCAT_ANIMATION) {
      ++use.blocks;
      use.bytes += block.size;
    }
  return use;
}

// The defaults are values the test's expectations reject, so a step that was never reached cannot
// pass as a result.
struct LoadPlayersSeen {
  bool started = false;
  bool listMade = false;
  int countA = -1;
  int countB = -1;
  bool repeatKeptOne = false;
  CategoryUse withBoth;
  CategoryUse afterRepeat;
  bool unknownRefused = false;
  bool bothGone = false;
  CategoryUse before;
  CategoryUse after;
};

LoadPlayersSeen makeAndDestroy() {
  LoadPlayersSeen seen;
  seen.started = ExhibitionMatch_Start(1, -1, 8);
  if (!seen.started) return seen;
  // Clears any load players the match start may have made, so that they count neither as the first
  // pair nor in the baseline.
  ANIM_DestroyLoadPlayers();
  CAnimPartList* list = ANIM_GetPlayerPartList();
  // A list made here comes before the baseline is taken, so its blocks do not show up as a
  // difference at the end.
  if (!list) list = ANIM_CreatePartSet(SKEL_PlayerSkeleton(), kPlayerFigures);
  seen.listMade = list != nullptr;
  NSMEM_pushpool(MEMCAT_ANIMATION);
  seen.before = animationUse();
  CPlayerAnimRequestManager* a = ANIM_CreateLoadPlayers(47, list, &g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
  CPlayerAnimRequestManager* b = ANIM_CreateLoadPlayers(65, list, &g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
  seen.countA = a ? a->count : -1;
  seen.countB = b ? b->count : -1;
  seen.withBoth = animationUse();
  // Asking for 47 again has to leave a single manager A. An extra one would show as more blocks
  // than withBoth.
  CPlayerAnimRequestManager* again = ANIM_CreateLoadPlayers(47, list, &g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
  seen.repeatKeptOne = again == ANIM_GetPlayerRequestManagerA();
  seen.afterRepeat = animationUse();
  // Two refusals: 48 is not a known identifier, and 65 is known but comes without a part list.
  seen.unknownRefused = ANIM_CreateLoadPlayers(48, list, &g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock) == nullptr &&
                        ANIM_CreateLoadPlayers(65, nullptr, &g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock) == nullptr;
  ANIM_DestroyLoadPlayers();
  seen.bothGone = !ANIM_GetPlayerRequestManagerA() && !ANIM_GetPlayerRequestManager();
  // Measured before the match ends, since its teardown could free other animation blocks and hide
  // a leak.
  seen.after = animationUse();
  NSMEM_poppool();
  ExhibitionMatch_End();
  return seen;
}

TEST(MatchServices, TheLoadPlayersAreTwoPairsAndLeaveTheAnimationHeapAsTheyFoundIt) {
  LoadPlayersSeen seen;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&seen, makeAndDestroy));
  ASSERT_TRUE(seen.started);
  ASSERT_TRUE(seen.listMade);
  // Each manager's count equals the identifier it was made with.
  EXPECT_EQ(seen.countA, 47);
  EXPECT_EQ(seen.countB, 65);
  EXPECT_TRUE(seen.repeatKeptOne);
  EXPECT_EQ(seen.afterRepeat.blocks, seen.withBoth.blocks) << "the first manager A was freed (its blocks' sizes may round differently where they land)";
  EXPECT_GT(seen.withBoth.blocks, seen.before.blocks);
  EXPECT_TRUE(seen.unknownRefused);
  EXPECT_TRUE(seen.bothGone);
  // Blocks and bytes are both compared here, as nothing made since the baseline should remain.
  EXPECT_EQ(seen.after.blocks, seen.before.blocks);
  EXPECT_EQ(seen.after.bytes, seen.before.bytes);
}

}  // namespace
