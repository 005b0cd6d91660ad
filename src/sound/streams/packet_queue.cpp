// The packet queue between a stream channel and its voice's decoders.
#include "sound/streams/packet_queue.h"

#include <cstddef>
#include <new>

namespace {

constexpr int kConsumed = 0;
constexpr int kPacketDone = 1;
// Rounds the queue's size up to the entry alignment, so that the entries built right behind it are
// aligned: a size of 100 with alignment 8 gives 104.
constexpr size_t kFixed = (sizeof(SndPacketQueue) + alignof(SndPacketEntry) - 1) / alignof(SndPacketEntry) *
                          alignof(SndPacketEntry);

SndPacketEntry& entryOf(const SndPacketQueue* queue, uint32_t number) {
  return queue->entries[number % static_cast<uint32_t>(queue->slots)];
}

// Sends back every packet all sub-channels have finished.
void releaseFinished(SndPacketQueue* queue) {
  for (;;) {
    if (queue->releaseIndex == queue->writeIndex) return;
    // finishedIndex is the first packet a sub-channel has not finished, so a value equal to
    // releaseIndex means that packet is still being read. With finishedIndex 3 and releaseIndex 2,
    // packet 2 is done for this sub-channel.
    for (int c = 0; c < queue->channels; ++c)
      if (static_cast<int32_t>(queue->finishedIndex[c] - queue->releaseIndex) <= 0) return;
    const uint32_t slot = queue->releaseIndex % static_cast<uint32_t>(queue->slots);
    // Set before the notification, because SND_packetqueuechunk hands out nothing for an entry
    // without it.
    queue->entries[slot].released = 1;
    // Channel 2 and slot 5 make 0x20005, which SND_packetqueuechunk splits again.
    if (queue->notify) queue->notify(kPacketDone, queue->streamChannel, static_cast<int32_t>(queue->streamChannel << 16 | slot));
    ++queue->releaseIndex;
  }
}

}  // namespace

uint32_t SND_packetqueuesize(int slots) {
  return slots < 2 ? 0 : static_cast<uint32_t>(kFixed + sizeof(SndPacketEntry) * static_cast<size_t>(slots));
}

SndPacketQueue* SND_packetqueueinit(void* memory, int slots, int streamChannel, SndPacketNotify notify) {
  // The slot number travels in the low 16 bits of a notification value, hence the upper limit on
  // slots.
  if (!memory || slots < 2 || slots > 0xFFFF) return nullptr;
  auto* queue = new (memory) SndPacketQueue{};
  queue->slots = slots;
  queue->streamChannel = streamChannel;
  queue->notify = notify;
  queue->entries = new (static_cast<uint8_t*>(memory) + kFixed) SndPacketEntry[static_cast<size_t>(slots)]{};
  SND_packetqueuereset(queue, 1, 0);
  return queue;
}

void SND_packetqueuereset(SndPacketQueue* queue, int channels, int reportingChannel) {
  queue->channels = channels < 1 ? 1 : channels > SND_MAXCHANNELS ? SND_MAXCHANNELS : channels;
  queue->reportingChannel = reportingChannel >= 0 && reportingChannel < queue->channels ? reportingChannel : 0;
  // Packet numbers run on from writeIndex instead of going back to 0, and the entries are left as
  // they are, so a packet-done notification sent before the reset can still fetch its chunk until
  // the slot is written again.
  for (int c = 0; c < SND_MAXCHANNELS; ++c) queue->readIndex[c] = queue->finishedIndex[c] = queue->writeIndex;
  queue->releaseIndex = queue->writeIndex;
  queue->framesQueued = 0;
  queue->framesInDecoders = 0;
}

int SND_packetqueuefree(const SndPacketQueue* queue) {
  // A sub-channel holds at most slots - 1 packets, and no entry is written
  // over before it is done.
  int free = queue->slots - static_cast<int>(queue->writeIndex - queue->releaseIndex);
  // With 8 slots, writeIndex 20 and releaseIndex 15, 3 entries are free. A sub-channel that has
  // taken none of those 5 packets has room for 7 - 5 = 2, and the smaller number wins.
  for (int c = 0; c < queue->channels; ++c) {
    const int room = queue->slots - 1 - static_cast<int>(queue->writeIndex - queue->readIndex[c]);
    if (room < free) free = room;
  }
  return free > 0 ? free : 0;
}

int SND_packetqueueadd(SndPacketQueue* queue, uint32_t count, uint8_t* chunk, const uint8_t* const* data,
                       const uint32_t* bytes) {
  if (SND_packetqueuefree(queue) == 0) return SNDERR_STREAMFULL;
  SndPacketEntry& entry = entryOf(queue, queue->writeIndex);
  entry = SndPacketEntry{};
  entry.number = queue->writeIndex;
  entry.count = count;
  entry.chunk = chunk;
  for (int c = 0; c < queue->channels; ++c) {
    entry.data[c] = data[c];
    entry.bytes[c] = bytes[c];
  }
  ++queue->writeIndex;
  // The flag is bit 31 and would count as 2^31 frames if left in.
  queue->framesQueued += count & ~SND_PACKETSTARTED;
  return 0;
}

bool SND_packetqueuenext(SndPacketQueue* queue, int channel, const void** data, int* frames, uint32_t* bytes,
                         bool* continues) {
  if (channel < 0 || channel >= queue->channels) return false;
  // Asking for a packet means the previous one is no longer read. This comes before the empty
  // check, so the last packet is sent back even when nothing follows it.
  queue->finishedIndex[channel] = queue->readIndex[channel];
  releaseFinished(queue);
  if (queue->readIndex[channel] == queue->writeIndex) return false;
  SndPacketEntry& entry = entryOf(queue, queue->readIndex[channel]++);
  const uint32_t count = entry.count & ~SND_PACKETSTARTED;
  if (++entry.taken == queue->channels) {
    queue->framesQueued -= count;
    queue->framesInDecoders += count;
  }
  *data = entry.data[channel];
  *frames = static_cast<int>(count);
  *bytes = entry.bytes[channel];
  *continues = (entry.count & SND_PACKETSTARTED) != 0;
  return true;
}

int SND_packetqueueheld(const SndPacketQueue* queue, int channel) {
  if (channel < 0 || channel >= queue->channels) return 0;
  int64_t frames = 0;
  for (uint32_t n = queue->readIndex[channel]; n != queue->writeIndex; ++n)
    frames += entryOf(queue, n).count & ~SND_PACKETSTARTED;
  return frames > INT32_MAX ? INT32_MAX : static_cast<int>(frames);
}

void SND_packetqueueoutput(SndPacketQueue* queue, int channel, int frames) {
  if (channel != queue->reportingChannel || frames <= 0) return;
  queue->framesInDecoders -= frames;
  // A reset zeroes the count, so output reported later can exceed it.
  if (queue->framesInDecoders < 0) queue->framesInDecoders = 0;
  if (queue->notify) queue->notify(kConsumed, queue->streamChannel, frames);
}

uint8_t* SND_packetqueuechunk(SndPacketQueue* queue, int32_t value) {
  if ((value >> 16) != queue->streamChannel) return nullptr;
  const int slot = value & 0xFFFF;
  if (slot >= queue->slots) return nullptr;
  SndPacketEntry& entry = queue->entries[slot];
  if (!entry.released) return nullptr;
  uint8_t* chunk = entry.chunk;
  // Cleared so that a second notification for the same entry cannot release the chunk twice.
  entry.chunk = nullptr;
  return chunk;
}
