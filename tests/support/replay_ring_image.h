#pragma once
// A replay frame ring as one block of bytes: the replay fuzz target's input,
// whose seeds are rings the recorder filled. Little-endian:
//   u16 slots (a multiple of 4, 4-2044), u8 buffers (1-32), u8 flags,
//   u16 oldest frame, u16 current frame, u16 last closed frame,
//   u32 capacity per buffer (1-65,536),
//   u16 x 32 buffer list heads,
//   the frame table (16 bytes a slot, as it stands in memory),
//   each buffer's bytes in turn.
// The loader takes any bytes: counts and capacities are brought into range,
// frame indices taken modulo the slots (a last closed frame or a list head
// beyond them is none), and a short table or buffer is filled with zeros.
// Links and records inside the table and the buffers are taken as they come.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "replay/data_manager.h"

namespace replay_ring_image {

constexpr int kLists = 32;
constexpr int32_t kMaxSlots = 2044;

inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFFu);
  PutU16(out, v >> 16);
}

// The ring's table, list heads and buffers; flags go into the header as they are.
inline std::vector<uint8_t> Save(const DataManager& ring, uint8_t flags) {
  std::vector<uint8_t> out;
  const int buffers = ring.bufferManager ? ring.bufferManager->count : 0;
  PutU16(out, static_cast<uint32_t>(ring.frameCount));
  out.push_back(static_cast<uint8_t>(buffers - 1));
  out.push_back(flags);
  PutU16(out, static_cast<uint32_t>(ring.oldestFrame));
  PutU16(out, static_cast<uint32_t>(ring.currentFrame));
  PutU16(out, static_cast<uint32_t>(ring.lastClosed));
  for (int b = 0; b < buffers; ++b) PutU32(out, static_cast<uint32_t>(ring.bufferManager->At(b)->Capacity()));
  for (int i = 0; i < kLists; ++i) PutU16(out, ring.listHeads[i]);
  const auto* table = reinterpret_cast<const uint8_t*>(ring.frames);
  out.insert(out.end(), table, table + static_cast<size_t>(ring.frameCount) * sizeof(ReplayFrame));
  for (int b = 0; b < buffers; ++b) {
    const DataBuffer* buffer = ring.bufferManager->At(b);
    out.insert(out.end(), buffer->data, buffer->data + buffer->Capacity());
  }
  return out;
}

// Reads bytes from data at *at into out (zeros past the end of the data).
inline void Take(const uint8_t* data, size_t size, size_t* at, void* out, size_t n) {
  const size_t have = *at < size ? std::min(n, size - *at) : 0;
  if (have) std::memcpy(out, data + *at, have);
  std::memset(static_cast<uint8_t*>(out) + have, 0, n - have);
  *at += n;
}
inline uint32_t TakeU16(const uint8_t* data, size_t size, size_t* at) {
  uint8_t b[2];
  Take(data, size, at, b, 2);
  return b[0] | static_cast<uint32_t>(b[1]) << 8;
}
inline uint32_t TakeU32(const uint8_t* data, size_t size, size_t* at) {
  const uint32_t low = TakeU16(data, size, at);
  return low | TakeU16(data, size, at) << 16;
}

// Makes ring the image's ring (its own buffers, in the game heap); the flags
// byte goes to *flags. False when the heap has no room.
inline bool Load(const uint8_t* data, size_t size, DataManager& ring, uint8_t* flags) {
  size_t at = 0;
  const int32_t slots = std::clamp(static_cast<int32_t>(TakeU16(data, size, &at)) & ~3, 4, kMaxSlots);
  uint8_t counts[2];
  Take(data, size, &at, counts, 2);
  const int buffers = 1 + counts[0] % REPLAY_MaxBuffers();
  *flags = counts[1];
  const uint32_t oldest = TakeU16(data, size, &at), current = TakeU16(data, size, &at), last = TakeU16(data, size, &at);
  if (!ring.Init(0, 0, slots * DataManager::kBudgetPerFrame, 0.75f) || ring.frameCount != slots) return false;
  ring.oldestFrame = static_cast<int>(oldest % static_cast<uint32_t>(slots));
  ring.currentFrame = static_cast<int>(current % static_cast<uint32_t>(slots));
  ring.lastClosed = last < static_cast<uint32_t>(slots) ? static_cast<int>(last) : REPLAY_NO_FRAME;
  std::vector<int32_t> capacities(static_cast<size_t>(buffers));
  for (int32_t& capacity : capacities)
    capacity = static_cast<int32_t>(std::clamp<uint32_t>(TakeU32(data, size, &at), 1u, REPLAY_BUFFER_LIMIT));
  for (int i = 0; i < kLists; ++i) {
    const uint32_t head = TakeU16(data, size, &at);
    ring.listHeads[i] = static_cast<uint16_t>(head < static_cast<uint32_t>(slots) ? head : REPLAY_NO_FRAME);
  }
  Take(data, size, &at, ring.frames, static_cast<size_t>(slots) * sizeof(ReplayFrame));
  ring.pinnedBytes = 0;
  for (int i = 0; i < slots; ++i)
    if (ring.frames[i].pins() != 0) ring.pinnedBytes += ring.frames[i].size();
  for (int32_t capacity : capacities) {
    auto* buffer = new DataBuffer(capacity);
    if (!buffer->Allocate(0, 0) || !ring.bufferManager->Append(buffer)) {
      delete buffer;
      return false;
    }
    Take(data, size, &at, buffer->data, static_cast<size_t>(capacity));
  }
  return true;
}

}  // namespace replay_ring_image
