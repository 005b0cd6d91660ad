#pragma once
// The memory of a looping output buffer shared by the writer and the thread
// that plays it: the player takes bytes at the play cursor, the writer fills
// the bytes ahead of it. The writer fills a private block between lock and
// unlock, and unlock copies it in under the mutex, so the player never waits
// for the writer's work, only for a copy.

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio/audio_output.h"

namespace host {

class LoopingBuffer : public AudioBuffer {
 public:
  // The private block never outgrows the buffer: room for it is taken here,
  // not while the writer fills it.
  explicit LoopingBuffer(uint32_t bytes) : memory_(bytes, 0) { pending_.reserve(bytes); }

  uint32_t bytes() const override { return static_cast<uint32_t>(memory_.size()); }
  bool lost() override { return false; }
  bool restore() override { return true; }
  bool playing() override;
  uint32_t playCursor() override;
  // The private block for the range (its old contents are not kept).
  uint8_t* lock(uint32_t offset, uint32_t count) override;
  // Copies the private block into the range under the mutex.
  void unlock() override;

 protected:
  // Marks the buffer playing; the player then takes bytes from it.
  void startPlaying();
  // Copies count bytes from the play cursor into out (wrapping round the
  // buffer) and advances the cursor; silence while the buffer does not play.
  void take(uint8_t* out, uint32_t count);

 private:
  std::mutex mutex_;
  std::vector<uint8_t> memory_;
  std::vector<uint8_t> pending_;  // the writer's alone
  uint32_t pendingOffset_ = 0;
  uint32_t cursor_ = 0;
  bool playing_ = false;
};

}  // namespace host
