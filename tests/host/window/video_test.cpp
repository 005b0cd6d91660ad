#include "host/window/video.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

TEST(Video, ANamedDisplayThatCannotBeOpenedIsSaidAndTheRunGoesOnHeadless) {
  unsetenv("WAYLAND_DISPLAY");
  struct Row {
    const char* display;  // null: unset
    bool said;
  };
  // The named display first: without one, the off-screen driver is asked for
  // by name, and that choice stays for the rest of the process.
  const Row rows[] = {{":4711", true}, {nullptr, false}};  // no X server answers on :4711
  for (const Row& row : rows) {
    if (row.display)
      setenv("DISPLAY", row.display, 1);
    else
      unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    const bool started = host::startVideo();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << said;
    EXPECT_TRUE(host::videoIsHeadless());
    EXPECT_EQ(said.find("no display could be opened (DISPLAY=:4711): the game runs headless") != std::string::npos,
              row.said)
        << said;
    host::stopVideo();
  }
}

// The hints the render device depends on hold whatever the environment
// says: SDL reads a variable of a hint's name over a hint of normal priority.
TEST(Video, TheEnvironmentDoesNotUndoTheHintsTheDeviceDependsOn) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const struct {
    const char* hint;
    const char* environment;
    const char* kept;
  } rows[] = {{SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", "0"},
              {SDL_HINT_VIDEO_X11_FORCE_EGL, "0", "1"},
              {SDL_HINT_VIDEODRIVER, "x11", "offscreen"}};
  for (const auto& row : rows) setenv(row.hint, row.environment, 1);
  const bool started = host::startVideo();
  for (const auto& row : rows) unsetenv(row.hint);
  ASSERT_TRUE(started);
  EXPECT_TRUE(host::videoIsHeadless());
  for (const auto& row : rows) {
    setenv(row.hint, row.environment, 1);
    const char* value = SDL_GetHint(row.hint);
    unsetenv(row.hint);
    EXPECT_STREQ(value, row.kept) << row.hint;
  }
  host::stopVideo();
}

// With video and the input devices started, SIGTERM and SIGINT still end the
// process (a child here) rather than becoming events nobody reads.
TEST(Video, TerminationSignalsStillEndTheProcessOnceVideoIsStarted) {
  for (int signal : {SIGTERM, SIGINT}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (!host::startVideo() || !host::startInputDevices()) _exit(2);
      std::raise(signal);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << " left the process running; exit "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

}  // namespace
