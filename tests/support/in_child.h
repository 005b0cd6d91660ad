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

template <typename Body>
void RunInChild(Body body) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}
