// The assertion facility: formatted for a test's hook, and without a debugger
// attached it returns so that the caller's code goes on.
#include <gtest/gtest.h>

#include "debug_breaks.h"
#include "platform/runtime/debug_break.h"

TEST(DebugBreak, TheHookSeesTheFormattedText) {
  DebugBreakCapture breaks;
  DebugBreakIfDebugged("slot %d of %s\n", 31, "connections");
  ASSERT_EQ(debugBreaks().size(), 1u);
  EXPECT_EQ(debugBreaks()[0], "slot 31 of connections\n");
}

TEST(DebugBreak, WithoutADebuggerTheCallReturns) {
  DebugBreakSetHook(nullptr);
  DebugBreakIfDebugged("no debugger: %d\n", 1);
  SUCCEED();
}
