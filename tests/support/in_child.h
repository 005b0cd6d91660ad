#pragma once
// Runs a test's body in a fresh process, for state a process makes once and
// keeps (a detection done once, a record made at the first call): each such
// test then starts from a new process whether the binary runs whole, shuffled
// or one test at a time. The "threadsafe" style runs the binary again for the
// child, so nothing the parent did is inherited. The child prints its own
// failures; its exit code fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// While it lives, death tests run the binary again for their child: a fork
// of a process whose other tests left threads may hang on a lock one held.
class FreshChildProcesses {
 public:
  FreshChildProcesses() : style(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  ~FreshChildProcesses() { GTEST_FLAG_SET(death_test_style, style); }
  FreshChildProcesses(const FreshChildProcesses&) = delete;
  FreshChildProcesses& operator=(const FreshChildProcesses&) = delete;

 private:
  std::string style;
};

template <typename Body>
void RunInChild(Body body) {
  FreshChildProcesses fresh;
  EXPECT_EXIT(
      {
        body();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
