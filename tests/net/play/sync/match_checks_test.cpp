// What the synchronisation reads of the match: the game-state checksum over
// the world's objects, and the final state hash line.
#include <gtest/gtest.h>

#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "match_world.h"
#include "net/play/sync/match_checks.h"

namespace {

class MatchChecksTest : public ::testing::Test {
 protected:
  void TearDown() override { AI_FreeWorld(); }
};

}  // namespace

TEST_F(MatchChecksTest, TheChecksumFollowsEveryActiveObjectsPositionAndIsNoneWithoutAWorld) {
  AI_FreeWorld();
  EXPECT_EQ(NETSYNC_GameChecksum(), -1);
  ASSERT_TRUE(MatchWorld_Create());
  ASSERT_TRUE(AI_WorldExists());
  const int32_t before = NETSYNC_GameChecksum();
  EXPECT_NE(before, -1);
  EXPECT_EQ(NETSYNC_GameChecksum(), before);
  int moved = 0;
  for (int handle = 0; handle < AI_OBJECTS && moved < 3; ++handle) {
    CAIObject* object = AI_GetObject(handle);
    if (!object || !object->fields.active) continue;
    const CFVector3 at = object->Position();
    object->SetPosition({at.x, at.y, at.z + 1.0f});
    EXPECT_NE(NETSYNC_GameChecksum(), before) << "object " << handle;
    object->SetPosition(at);
    EXPECT_EQ(NETSYNC_GameChecksum(), before) << "object " << handle;
    ++moved;
  }
  EXPECT_EQ(moved, 3);
}

TEST(MatchChecks, TheHashLineShowsSixteenHexDigits) {
  EXPECT_EQ(NETSYNC_StateHashLine(0x00ab00cd00ef0012ull), "final state hash 00ab00cd00ef0012");
}
