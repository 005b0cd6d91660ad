/*
 * Checks that a tracer is read from the TracerPid line of a status text, and that debugger output
 * stays silent without one.
 */
#include "host/system/debugger.h"

#include <gtest/gtest.h>

namespace {

TEST(Debugger, TracerPidTellsWhetherOneIsAttached) {
  struct Case {
    const char* status;
    bool traced;
  };
  // A process id of 0, a missing line and an empty text mean untraced.
  const Case cases[] = {
      {"Name:\tgelvaro\nTracerPid:\t0\nUid:\t0\n", false},
      {"Name:\tgelvaro\nTracerPid:\t4211\nUid:\t0\n", true},
      {"Name:\tgelvaro\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host::statusShowsTracer(c.status), c.traced) << c.status;
}

TEST(Debugger, NothingIsWrittenWithoutADebugger) {
  // The test's premise: it stops here if a debugger is attached.
  ASSERT_FALSE(host::debuggerAttached());
  testing::internal::CaptureStderr();
  host::debuggerOutput("unseen\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
