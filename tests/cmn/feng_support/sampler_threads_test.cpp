// The menus push command chains on the main thread while the input thread's
// sampler takes them into input frames: every command arrives once, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "cmn/feng_support/ingame_menus.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/input/input_pace.h"
#include "platform/runtime/timer.h"
#include "queue_heap.h"

namespace {

// The values of the player-ready commands (kind 16) in a frame, in chain order.
void collectValues(const uint8_t* frame, std::vector<uint32_t>* values) {
  ASSERT_GT(CHUNK_totallength(frame), 0);
  int offset = 0;
  for (;;) {
    const uint8_t* chunk = frame + offset;
    if ((chunk[1] & CHUNK_COMMAND) && chunk[2] == CTRL_CMD_PLAYER_READY) {
      uint32_t value;
      std::memcpy(&value, chunk + CHUNK_HEADER_BYTES, sizeof(value));
      values->push_back(value);
    }
    offset += chunk[0];
    if (!(chunk[1] & CHUNK_MORE)) return;
  }
}

TEST(SamplerThreads, EveryPostedCommandTravelsOnceAndInOrder) {
  makeQueueHeap();
  TIMER_init(120);
  INPUTPACE_install();
  GMInitMENU();
  INPUTPACE_setinterval(10.0f);
  g_InputPace.start();

  constexpr uint32_t kCommands = 300;
  std::vector<uint32_t> received;
  uint32_t posted = 0;
  uint8_t frame[INPUT_FRAME_BYTES];
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.size() < kCommands && std::chrono::steady_clock::now() < limit) {
    // Bursts fill the queue, so some posts are refused and tried again.
    for (int burst = 0; burst < 40 && posted < kCommands; ++burst) {
      if (!GMPostMenuAction(posted % 2, CTRL_CMD_PLAYER_READY, &posted, sizeof(posted))) break;
      ++posted;
    }
    while (g_InputPace.nextFrame(frame)) collectValues(frame, &received);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(received.size(), kCommands) << "posted " << posted << " read " << GMCommandQueue()->read.load() << " write " << GMCommandQueue()->write.load();
  for (uint32_t i = 0; i < kCommands; ++i) ASSERT_EQ(received[i], i);

  g_InputPace.stop();
  INPUTPACE_reset();
  GMShutdownMENU();
  // The threads' handlers only: the game heap serves the program's other tests after this one.
  removeexithandler(MEM_shutdown);
  runexithandlers();
}

}  // namespace
