#pragma once
// A stream channel's packet queue: the data chunks queued for its voice, one
// packet each, taken by the decoder of every sub-channel in turn. Lives in
// caller memory: the fixed part, then one entry per slot.
//
// A packet is done once every sub-channel has taken a later one; the next
// take then sends a packet-done notification (its chunk goes back to the
// stream buffer) before handing out the next packet. Frames move from queued
// to in-decoder when the last sub-channel takes their packet, and out again
// as the decoder of the reporting sub-channel outputs them (a consumed
// notification each time).

#include <cstdint>

#include "sound/core/sound.h"
#include "sound/voices/voices.h"

// In an entry's count: the request had started before this packet, which
// continues its stream (a decoder keeps its state).
constexpr uint32_t SND_PACKETSTARTED = 0x80000000u;

struct SndPacketEntry {
  uint32_t number;
  uint32_t count;  // frames, with SND_PACKETSTARTED
  uint8_t* chunk;
  uint8_t taken;  // sub-channels that took it
  uint8_t released;
  const uint8_t* data[SND_MAXCHANNELS];
  uint32_t bytes[SND_MAXCHANNELS];
};

// Where notifications go (SND_notify, or a test's recorder).
using SndPacketNotify = int (*)(int kind, int channel, int32_t value);

struct SndPacketQueue {
  int32_t slots;
  int32_t streamChannel;     // the stream channel's index, carried in notifications
  int32_t channels;          // sub-channels of the current format
  int32_t reportingChannel;  // the sub-channel whose output is reported
  // Packet numbers (slot = number % slots): each sub-channel's next to take
  // and first not finished (finished when it asks for a later one), the next
  // to write and the oldest not done.
  uint32_t readIndex[SND_MAXCHANNELS];
  uint32_t finishedIndex[SND_MAXCHANNELS];
  uint32_t writeIndex;
  uint32_t releaseIndex;
  int64_t framesQueued;
  int64_t framesInDecoders;
  SndPacketNotify notify;
  SndPacketEntry* entries;
};

uint32_t SND_packetqueuesize(int slots);
// Lays the queue out in memory (at least SND_packetqueuesize(slots) bytes);
// null for fewer than 2 slots.
SndPacketQueue* SND_packetqueueinit(void* memory, int slots, int streamChannel, SndPacketNotify notify);
// Empties the queue for a stream of channels sub-channels (outputs reported
// for reportingChannel); the chunks still queued are not sent back.
void SND_packetqueuereset(SndPacketQueue* queue, int channels, int reportingChannel);
// Queues a packet; SNDERR_STREAMFULL when a sub-channel already holds slots - 1
// (or no entry is done with).
int SND_packetqueueadd(SndPacketQueue* queue, uint32_t count, uint8_t* chunk, const uint8_t* const* data,
                       const uint32_t* bytes);
// Free entries (those every sub-channel can still take).
int SND_packetqueuefree(const SndPacketQueue* queue);
// The sub-channel's next packet: its frames (without the flag), data and
// bytes; false when it has none.
bool SND_packetqueuenext(SndPacketQueue* queue, int channel, const void** data, int* frames, uint32_t* bytes,
                         bool* continues);
// Frames the sub-channel has not taken yet.
int SND_packetqueueheld(const SndPacketQueue* queue, int channel);
// The sub-channel's decoder output frames: the reporting one's leave the
// decoders and are notified as consumed.
void SND_packetqueueoutput(SndPacketQueue* queue, int channel, int frames);
// The value of a packet-done notification names the stream channel (above
// bit 16) and the entry; its chunk, or null once taken or for a bad value.
uint8_t* SND_packetqueuechunk(SndPacketQueue* queue, int32_t value);
