/*
 * Sets the rink type in the packed rules word, lets the arena code derive the rink's extents, and
 * checks that only the width depends on the type.
 */
#include "cmn/ai/world/ai_arena.h"

#include <gtest/gtest.h>

#include "cmn/ai/game_setup.h"

namespace {

TEST(AIArena, RinkTypesOneAndTwoMakeTheBigRink) {
  struct Row {
    uint32_t rinkType;
    uint8_t big;
    float width;
  };
  const Row rows[] = {{0, 0, 4080.0f}, {1, 1, 4800.0f}, {2, 1, 4800.0f}, {3, 0, 4080.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rinkType);
    // The bits around the rink type do not matter.
    g_GameSetup.data.rulesWord = 0xFFF9FFFFu | row.rinkType << 17;
    // The word has all bits set except 17 and 18, which hold the type: type 2 sets bit 18 alone.
    AIARENA_SetRinkSize();
    EXPECT_EQ(g_RinkExtents.bigRink, row.big);
    EXPECT_EQ(g_RinkExtents.origin, 0.0f);
    EXPECT_EQ(g_RinkExtents.blueLine, 1316.0f);
    EXPECT_EQ(g_RinkExtents.goalLine, 4176.0f);
    EXPECT_EQ(g_RinkExtents.halfLength, 4800.0f);
    EXPECT_EQ(g_RinkExtents.width, row.width);
    EXPECT_EQ(g_RinkExtents.halfWidth, row.width * 0.5f);
    EXPECT_EQ(g_RinkExtents.length, 9600.0f);
  }
}

}  // namespace
