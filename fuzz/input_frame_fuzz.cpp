// Input frames and command chains as a network peer could send them: the
// chain walks and the command queue refuse what is malformed and never read
// outside the frame or the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/system/memory_map.h"
#include "platform/app/ctrl.h"
#include "platform/memory/heap.h"

namespace {

constexpr int kQueueHeap = 9;
constexpr int kQueueCapacity = 256;

CtrlQueue* fuzzQueue() {
  static CtrlQueue queue;
  static bool made = [] {
    void* memory = host::mapLowMemory(1 << 20);
    return memory && MEM_createheap(kQueueHeap, "FUZZ", memory, 1 << 20, 16, 128, 0, false, false, true) > 0 &&
           CtrlQueue::Init(&queue, kQueueCapacity);
  }();
  return made ? &queue : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The exact bytes given, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const int limit = static_cast<int>(size);
  if (size > 0) {
    CHUNK_totallength(bytes.data(), limit);
    CHUNK_find(CTRL_CMD_TEAM_OPTIONS, bytes.data(), limit);
  }
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  std::memcpy(frame, data, size < sizeof(frame) ? size : sizeof(frame));
  CTRL_setframe(frame);
  CTRL_processframe();
  if (CtrlQueue* queue = fuzzQueue()) {
    if (size >= static_cast<size_t>(kQueueCapacity) && CtrlQueue::Push(queue, bytes.data())) {
      uint8_t out[kQueueCapacity];
      CtrlQueue::Pop(queue, out, sizeof(out));
    }
  }
  return 0;
}
