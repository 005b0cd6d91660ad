#include "cmn/ai/events/event_copies.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copied by a static initialiser of this program, before any code of the match runs.
const LastShotEvent shotAtStart = g_LastShotEvent;

TEST(LastShotEvent, ReadsFiftyTwoZeroBytesBeforeTheFirstShot) {
  const LastShotEvent zero{};
  EXPECT_EQ(std::memcmp(&shotAtStart, &zero, sizeof(zero)), 0);
  // The live copy is the one at start until the first shot; other tests of
  // this program may have sent shots before this one runs.
  ASSERT_EQ(EVENTS_GetLastShotOutcome(), &g_LastShotEvent);
}

}  // namespace
