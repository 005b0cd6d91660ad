/*
 * Checks the library's print and allocation calls both through hooks and without them. A
 * LibraryLedger in a test records what passes through the hooks; tests without one see the
 * built-in behaviour.
 */
#include "qxgl/core/library_hooks.h"

#include <gtest/gtest.h>

#include "qxgl/library_ledger.h"

namespace {

TEST(LibraryPrint, MessagesAboveTheThresholdAreDroppedSilently) {
  LibraryLedger ledger;
  struct Case {
    int threshold;
    int level;
    bool printed;
  };
  // A message passes when its level is at most the threshold, so 2 against 2 prints and 3 against
  // 2 does not.
  const Case cases[] = {{2, 0, true}, {2, 2, true}, {2, 3, false}, {0, 0, true}, {0, 1, false}};
  for (const Case& c : cases) {
    ledger.printed.clear();
    QXGL::SetPrintLevel(c.threshold);
    const int result = QXGL::Print(c.level, "level %d\n", c.level);
    EXPECT_EQ(!ledger.printed.empty(), c.printed) << c.threshold << " " << c.level;
    // The result is the length written, 8 for "level 2" with its newline, or 0 when dropped.
    EXPECT_EQ(result, c.printed ? 8 : 0);
  }
}

TEST(LibraryPrint, WithoutAHookMessagesGoToStandardOutput) {
  QXGL::SetPrintLevel(0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QXGL::Print(0, "%s has been deprecated\n", "f"), 22);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "f has been deprecated\n");
  QXGL::SetPrintLevel(QXGL::kDefaultPrintLevel);
}

TEST(LibraryAlloc, SizesTheHookCannotTakeGiveNullWithoutCallingIt) {
  LibraryLedger ledger;
  EXPECT_EQ(QXGL::Alloc(0, "nothing"), nullptr);
  // 2^31 is one more than a signed 32-bit size can hold.
  EXPECT_EQ(QXGL::Alloc(std::size_t{1} << 31, "too big"), nullptr);
  EXPECT_EQ(ledger.allocations, 0);
  void* block = QXGL::Alloc(48, "QXGL::Thing");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ledger.live[block].size, 48);
  QXGL::Free(block, 48);
  QXGL::Free(nullptr, 10);
  EXPECT_TRUE(ledger.live.empty());
}

TEST(LibraryAlloc, WithoutHooksBlocksComeFromTheGameHeapBelow2GB) {
  void* block = QXGL::Alloc(64, "QXGL::Thing");
  ASSERT_NE(block, nullptr);
  EXPECT_LT(reinterpret_cast<uintptr_t>(block), uintptr_t{1} << 31);
  QXGL::Free(block, 64);
}

}  // namespace
