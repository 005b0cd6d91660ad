#include "cmn/ai/events/event_copies.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copied by a static initialiser of this program, before any code of the match runs.
const LastShotEvent shotAtStart = g_LastShotEvent;

TEST(LastShotEvent, ReadsFiftyTwoZeroBytesBeforeTheFirstShot) {
  const LastShotEvent zero{};
  EXPECT_EQ(std::memcmp(&shotAtStart, &zero, sizeof(zero)), 0);
  ASSERT_EQ(EVENTS_GetLastShotOutcome(), &g_LastShotEvent);
  EXPECT_EQ(std::memcmp(EVENTS_GetLastShotOutcome(), &zero, 52), 0);
}

}  // namespace
