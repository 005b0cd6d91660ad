/*
 * Passes bytes from the writer's private block to a ring read at a cursor; one mutex covers the
 * copies, the cursor and the playing flag.
 */
#include "host/audio/looping_buffer.h"

#include <algorithm>
#include <cstring>

namespace host {

bool LoopingBuffer::playing() {
  std::lock_guard hold(mutex_);
  return playing_;
}

uint32_t LoopingBuffer::playCursor() {
  std::lock_guard hold(mutex_);
  return cursor_;
}

uint8_t* LoopingBuffer::lock(uint32_t offset, uint32_t count) {
  // Subtracting, not adding, keeps a huge count from wrapping past the check.
  if (offset > memory_.size() || count > memory_.size() - offset) return nullptr;
  pending_.resize(count);
  pendingOffset_ = offset;
  return pending_.data();
}

void LoopingBuffer::unlock() {
  std::lock_guard hold(mutex_);
  std::memcpy(memory_.data() + pendingOffset_, pending_.data(), pending_.size());
}

void LoopingBuffer::startPlaying() {
  std::lock_guard hold(mutex_);
  playing_ = true;
}

void LoopingBuffer::take(uint8_t* out, uint32_t count) {
  std::lock_guard hold(mutex_);
  if (!playing_ || memory_.empty()) {
    std::memset(out, 0, count);
    return;
  }
  while (count > 0) {
    // Stops at the buffer's end: of 100 bytes with the cursor at 90, a take of 30 copies 10, then
    // 20.
    uint32_t piece = std::min<uint32_t>(count, bytes() - cursor_);
    std::memcpy(out, memory_.data() + cursor_, piece);
    out += piece;
    count -= piece;
    cursor_ = (cursor_ + piece) % bytes();
  }
}

}  // namespace host
