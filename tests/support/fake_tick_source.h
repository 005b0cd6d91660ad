#pragma once
// A tick source whose clock moves only when the test says so. The armed
// one-shot call fires on the test's own thread, so the tick schedule is exact;
// the timer thread still counts the ticks, and tickOnce waits for it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "host/system/tick_source.h"
#include "platform/runtime/timer.h"

class FakeTickSource final : public host::TickSource {
 public:
  FakeTickSource() { host::setTickSource(this); }
  ~FakeTickSource() override {
    TIMER_stop();
    host::setTickSource(nullptr);
  }

  uint32_t nowMs() override { return now; }
  bool available() override { return hasTimer; }
  unsigned begin() override { return beginError; }
  void end() override { armed = false; }

  unsigned armOneShot(uint32_t delayMs, host::TickCallback callback) override {
    if (refuseArming) return 0;
    armed = true;
    deadline = now + delayMs;
    armedCallback = callback;
    return ++lastId;
  }

  void cancel(unsigned id) override {
    if (id == lastId) armed = false;
  }

  // Time passes one millisecond at a time; the armed call fires when due.
  void pause(int ms) override {
    for (int i = 0; i < ms; ++i) {
      ++now;
      if (armed && static_cast<int32_t>(now - deadline) >= 0) fireAndCount();
    }
  }

  // Moves the clock to the armed call's time, unless that has passed, and fires it.
  bool fireNext() {
    if (!armed) return false;
    if (static_cast<int32_t>(deadline - now) > 0) now = deadline;
    fire();
    return true;
  }

  // Fires the next call and waits until the timer thread has counted it.
  void tickOnce() {
    ASSERT_TRUE(armed);
    if (static_cast<int32_t>(deadline - now) > 0) now = deadline;
    fireAndCount();
  }

  // The clock jumps on without any call firing: the process was not scheduled.
  void stall(uint32_t ms) { now += ms; }

  uint32_t now = 1000;
  bool hasTimer = true;
  unsigned beginError = 0;
  bool refuseArming = false;
  // The clock's value at every fired call.
  std::vector<uint32_t> fired;

 private:
  void fire() {
    armed = false;
    fired.push_back(now);
    armedCallback();
  }

  // A tick is counted by the timer thread soon after its call: waiting for it
  // keeps every tick apart, as real time would.
  void fireAndCount() {
    uint32_t before = TIMER_getticks();
    fire();
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TIMER_getticks() == before && TIMER_getfrequency() != 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the timer thread did not count the tick";
      std::this_thread::yield();
    }
  }

  bool armed = false;
  uint32_t deadline = 0;
  unsigned lastId = 0;
  host::TickCallback armedCallback = nullptr;
};
