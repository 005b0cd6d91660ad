// Stream channels: requests, the service step, the feed of the voice's
// decoders and the accounting of what they consumed.
#include "sound/streams/streams.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/runtime/print.h"
#include "sound/core/sound.h"
#include "sound/core/state.h"
#include "sound/dsp/dsp.h"
#include "sound/output/output.h"
#include "sound/streambuffer/stream_buffer.h"
#include "sound/streams/packet_queue.h"
#include "sound/streams/stream_chunks.h"
#include "sound/units/units.h"
#include "sound/voices/voices.h"

namespace {

constexpr int kStreamPriority = 101;  // above SND_NEVERSTOLEN
// Upper limit on the buffered bytes used for times in milliseconds.
constexpr uint32_t kStatusCap = 4000000;
// Chunks one service step may take while the channel has no playing voice; with a voice, the free
// packet entries set the limit instead.
constexpr int kChunkBudget = 8;
// Bounds the requests that one consumed notification can go through.
constexpr int kMostCharged = 200;
// Voice levels carry 16 fraction bits: volume 127 becomes 127 << 16 = 8323072.
constexpr int kLevelShift = 16;
constexpr uint16_t kNoCutoff = 0xFFFF;
const SndEnvelopeSegment kHoldEnvelope{SND_HOLDTICKS, 127};

// kPlaying means a format has been started, even if no voice was found for it. kFormatChange means
// the pending header waits until the present voice has played what it was given; no chunks are
// read meanwhile.
enum PlayState { kIdle = 0, kPlaying = 1, kFormatChange = 2 };

// One queued stream. Records are linked by their index in Channel::requests, with -1 as the end;
// on the free list just next is followed.
struct Request {
  int32_t next, previous;
  uint32_t bufferId;
  int32_t handle;
  uint32_t bytesPerSecond;
  // In frames of one channel's data: framesQueued grows when a packet enters the queue and shrinks
  // as the voice's output is charged to the request.
  int64_t framesPlayed, totalFrames, framesQueued;
  // Milliseconds of data to wait for, 0 for no wait; a negative value holds the channel without a
  // time limit.
  int32_t prebuffer;
  // started is set by the request's first queued packet. Later packets then carry
  // SND_PACKETSTARTED, and the request may be finished by consumption.
  uint8_t started, bigEndian;
};

// Stands at the start of the caller's memory, followed by the requests, the packet queue and,
// unless the caller brought one, the stream buffer. The parameters, gains and unit outlive voices
// and are applied again to each new one.
struct Channel {
  StrmReader* buffer;
  int32_t voice;        // handle, or the negative code of a failed start; -1 none
  int32_t masterVoice;  // its master's voice index, -1 none
  SndPacketQueue* packets;
  // Rises by 256 per request and survives a stop, so that handles from before the stop do not
  // match new requests.
  uint32_t counter;
  int32_t state;
  bool gainsGiven;
  int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS];
  // current is what the voice plays and what data chunks are parsed by; pending is the last header
  // read. current.channels is 0 until a first header has been accepted.
  SndStreamFormat current, pending;
  SndStreamDescription currentDescription, pendingDescription;
  void* setupBlocks[SND_MAXCHANNELS];          // the current description's, on the library heap
  void* pendingSetupBlocks[SND_MAXCHANNELS];
  SndPlayParameters parameters;
  SndUserUnit unit;
  bool hasUnit;
  int32_t firstActive, lastActive, firstFree, currentRequest;
  bool callerBuffer;
  uint8_t* waitingChunk;  // a data chunk the full packet queue could not take
  int32_t requestCount;
  Request* requests;
};

Channel* channels[SND_MAXSTREAMCHANNELS];
int openChannels = 0;

// Rounds up to a multiple of 16: 100 becomes 112, 112 stays.
size_t align16(size_t n) { return (n + 15) & ~size_t{15}; }

Channel* channelOf(int index) {
  return index >= 0 && index < SND_MAXSTREAMCHANNELS ? channels[index] : nullptr;
}
// The low byte of a handle is the channel index. Just the active list is searched, so the handle
// of a finished request finds nothing.
Channel* channelOfHandle(int32_t handle, Request** request) {
  Channel* c = channelOf(handle & 0xFF);
  if (!c) return nullptr;
  for (int r = c->firstActive; r >= 0; r = c->requests[r].next)
    if (c->requests[r].handle == handle) {
      *request = &c->requests[r];
      return c;
    }
  return nullptr;
}
int indexOf(const Channel* c) {
  for (int i = 0; i < SND_MAXSTREAMCHANNELS; ++i)
    if (channels[i] == c) return i;
  return -1;
}

// Takes the array by reference and nulls the entries, so calling it again frees nothing twice.
void freeBlocks(void* (&blocks)[SND_MAXCHANNELS]) {
  for (void*& b : blocks) {
    if (b) SND_free(b);
    b = nullptr;
  }
}

// Request lists: the active ones in play order, the free ones.
void unlinkActive(Channel* c, int r) {
  Request& q = c->requests[r];
  (q.previous >= 0 ? c->requests[q.previous].next : c->firstActive) = q.next;
  (q.next >= 0 ? c->requests[q.next].previous : c->lastActive) = q.previous;
  // A header read later then starts from the head of the active list rather than from a freed
  // record.
  if (c->currentRequest == r) c->currentRequest = -1;
  // Clears the links too, so the neighbours must have been joined before this point.
  q = Request{};
  q.next = c->firstFree;
  q.previous = -1;
  c->firstFree = r;
}
int activeCount(const Channel* c) {
  int n = 0;
  for (int r = c->firstActive; r >= 0; r = c->requests[r].next) ++n;
  return n;
}

// voice may hold a negative error code instead of a handle, which must not be passed on. Clearing
// masterVoice makes the feed functions stop finding this channel.
void stopVoice(Channel* c) {
  if (c->voice >= 0) SND_stopvoice(c->voice);
  c->voice = -1;
  c->masterVoice = -1;
}

// Sends the chunks still in the packet queue back to the stream buffer and
// empties the queue for a stream of channels.
void dropQueued(Channel* c, int channels) {
  // Entries below releaseIndex are left out, because their chunks come back through packetDone.
  // Releasing must come before the reset, which moves releaseIndex up to writeIndex.
  for (uint32_t n = c->packets->releaseIndex; n != c->packets->writeIndex; ++n)
    STRM_release(c->buffer, c->packets->entries[n % static_cast<uint32_t>(c->packets->slots)].chunk);
  SND_packetqueuereset(c->packets, channels, channels - 1);
}

// Returns the channel to the state after opening, but keeps the parameters, gains, unit and
// counter. The voice is stopped first, so that its decoders are not reading chunks that go back to
// the stream buffer. openOver also uses this to build the free list of a new channel.
void resetChannel(Channel* c) {
  stopVoice(c);
  if (c->packets) dropQueued(c, 1);
  if (c->waitingChunk) STRM_release(c->buffer, c->waitingChunk);
  c->waitingChunk = nullptr;
  // A caller's own buffer is not flushed; just the chunks this channel holds go back to it.
  if (!c->callerBuffer) STRM_flush(c->buffer);
  freeBlocks(c->setupBlocks);
  freeBlocks(c->pendingSetupBlocks);
  c->firstActive = c->lastActive = c->currentRequest = -1;
  c->firstFree = -1;
  // Built from the last record down, so record 0 is the first to be handed out.
  for (int r = c->requestCount - 1; r >= 0; --r) {
    c->requests[r] = Request{};
    c->requests[r].next = c->firstFree;
    c->requests[r].previous = -1;
    c->firstFree = r;
  }
  // With channels back at 0, the next header starts a voice instead of being compared with the old
  // format.
  c->current = c->pending = SndStreamFormat{};
  c->currentDescription = c->pendingDescription = SndStreamDescription{};
  c->state = kIdle;
}

// 22050 frames at rate 22050 are 1000 ms; a rate of 0 gives 0 instead of dividing by it.
int64_t framesToMs(int64_t frames, int rate) { return rate > 0 ? frames * 1000 / rate : 0; }

// Voices for the current format on the first driver entry that takes them.
int startVoice(Channel* c) {
  const SndStreamFormat& f = c->current;
  const SndStreamDescription& d = c->currentDescription;
  const SndPlayParameters& p = c->parameters;
  for (int entry = 0;; ++entry) {
    const int flags = SND_choosedriver(d.driverWishes, f.channels, &entry);
    if (flags < 0) return SNDERR_NOFREE;
    int first, end;
    SND_drivervoices(flags, &first, &end);
    if (first >= end) continue;
    int32_t handle;
    const int master = SND_allocvoices(f.channels, kStreamPriority, &handle, first, end);
    if (master < 0) continue;
    SndVoice& v = *SND_voice(master);
    v.bankSlot = -1;
    v.basePitch = d.basePitch;
    v.velocityVolume = d.velocityVolume;
    v.fadeLevel = p.volume << kLevelShift;
    // Target equal to level means the voice starts at full stream volume with no fade under way.
    v.fadeTarget = v.fadeLevel;
    v.envelopeLevel = 127 << kLevelShift;
    SND_setvoiceenvelope(handle, &kHoldEnvelope, 1);
    v.dryLevel = p.dryLevel;
    v.sendLevel = p.sendLevel;
    v.bendValue = p.bend;
    v.sendScale = d.sendScale;
    // Semitones to cents: a range of 2 becomes 200. The largest byte value, 255, gives 25500 and
    // still fits.
    v.bendRange = static_cast<int16_t>(d.bendRange * 100);
    v.sampleFrames = 0;
    v.loopEnd = -1;
    v.sampleRate = f.rate;
    v.format = f.formatCode;
    v.driverFlags = static_cast<uint16_t>(flags);
    for (int ch = 0; ch < f.channels; ++ch)
      v.channelDirections[ch] = static_cast<uint16_t>(SND_sourcedirection(f.channels, ch) + d.directions[ch]);
    v.requestedPitch = p.pitchRatio;
    v.timeStretch = p.timeStretch;
    v.azimuth = p.azimuth;
    v.elevation = p.elevation;
    SND_applysend(master);
    SND_applygain(master);
    MixSoundData data{};
    data.format = f.formatCode;
    data.inMemory = false;
    data.loopStart = -1;
    data.sampleRate = f.rate;
    data.formatRevision = d.formatRevision;
    for (int ch = 0; ch < f.channels; ++ch) {
      // These point to the channel's heap copies, since the header chunk has already been
      // released.
      data.setupData[ch] = d.setupData[ch];
      data.setupLength[ch] = d.setupLengths[ch];
    }
    data.lowpass = p.lowpass == kNoCutoff ? 0 : p.lowpass;
    data.highpass = p.highpass;
    // Stored before the set-up call, so that the feed functions can find the channel by its master
    // voice and stopVoice has a handle to free if the set-up fails.
    c->voice = handle;
    c->masterVoice = master;
    const int result = MIX_setupsound(master, data);
    if (result < 0) {
      stopVoice(c);
      continue;
    }
    SND_applypitch(master);
    if (c->hasUnit) SND_setvoiceunit(handle, &c->unit);
    if (c->gainsGiven) SND_setvoicegains(handle, c->gains);
    // The highest sub-channel reports what the voice consumed.
    dropQueued(c, f.channels);
    c->state = kPlaying;
    return handle;
  }
}

// Starts the current format's voice; without voices the stream stays silent
// until its next header.
void beginCurrent(Channel* c) {
  const int handle = startVoice(c);
  if (handle < 0) {
    PRINT_print(SND_PRINT, "SND_streamservice - channel %d found no voices (%d)\n", indexOf(c), handle);
    // The error code stays readable through SND_streamvoice. Being negative, it also makes
    // handleData release the data chunks that follow unheard.
    c->voice = handle;
    c->masterVoice = -1;
    c->state = kPlaying;
  }
}

void makePendingCurrent(Channel* c) {
  // The voice that used these blocks must have been stopped by now. Ownership of the pending
  // blocks then moves over, and the pending pointers are nulled so that they are not freed a
  // second time.
  freeBlocks(c->setupBlocks);
  std::memcpy(c->setupBlocks, c->pendingSetupBlocks, sizeof(c->setupBlocks));
  std::fill(std::begin(c->pendingSetupBlocks), std::end(c->pendingSetupBlocks), nullptr);
  c->current = c->pending;
  c->currentDescription = c->pendingDescription;
}

// Compares the bytes and not the addresses, as each header gets copies of its own. The length test
// comes first, so an empty block is not read.
bool sameSetup(const SndStreamDescription& a, const SndStreamDescription& b) {
  for (int ch = 0; ch < SND_MAXCHANNELS; ++ch)
    if (a.setupLengths[ch] != b.setupLengths[ch] ||
        (a.setupLengths[ch] && std::memcmp(a.setupData[ch], b.setupData[ch], a.setupLengths[ch]) != 0))
      return false;
  return true;
}
bool sameStream(const Channel* c) {
  SndStreamDescription a = c->currentDescription, b = c->pendingDescription;
  if (!(c->current == c->pending) || !sameSetup(a, b)) return false;
  // The contents were compared above, while the defaulted comparison would compare addresses,
  // which differ between two headers with equal set-up data. handleHeader has already cleared the
  // event fields for the same reason.
  std::fill(std::begin(a.setupData), std::end(a.setupData), nullptr);
  std::fill(std::begin(b.setupData), std::end(b.setupData), nullptr);
  return a == b;
}

// Takes the next request's description out of the chunk and decides how it follows the present
// stream. An equal format and description keep the running voice, so packets go on into the same
// decoders; a different one waits for the voice to drain; without a voice it starts at once.
void handleHeader(Channel* c, uint8_t* chunk, uint32_t size) {
  // The next active request becomes current; one that queued nothing (its
  // header dropped, or no frames) is finished here, as no play ever will.
  if (c->currentRequest >= 0 && !c->requests[c->currentRequest].started) unlinkActive(c, c->currentRequest);
  const int r = c->currentRequest < 0 ? c->firstActive : c->requests[c->currentRequest].next;
  SndStreamHeader header;
  const bool ok = r >= 0 && SND_streamreadheader(chunk + 8, size - 8, &header);
  if (r < 0 || !ok) {
    if (r < 0) PRINT_print(SND_PRINT, "SND_streamservice - a header with no request left on channel %d\n", indexOf(c));
    // A bad header leaves the stream silent until its next one.
    if (r >= 0) c->currentRequest = r;
    stopVoice(c);
    STRM_release(c->buffer, chunk);
    return;
  }
  c->currentRequest = r;
  Request& q = c->requests[r];
  q.totalFrames = header.totalFrames > 0 ? header.totalFrames : 0;
  q.bigEndian = header.bigEndian;
  q.bytesPerSecond = SND_streambyterate(header.format);
  // Sent while the chunk is still held, because the event pointers lead into it.
  for (int e = 0; e < SND_STREAMEVENTS; ++e)
    if (header.description.eventData[e])
      SND_sendsampleevent({SNDEVENT_STREAM, header.description.eventData[e],
                           static_cast<int32_t>(header.description.eventLengths[e]), q.handle});
  freeBlocks(c->pendingSetupBlocks);
  SndStreamDescription& d = header.description;
  for (int ch = 0; ch < SND_MAXCHANNELS; ++ch) {
    // The event pointers lead into the chunk that is released below. The loop runs over more
    // channels than events, so the surplus rounds clear entry 0 again.
    d.eventData[ch < SND_STREAMEVENTS ? ch : 0] = nullptr;
    if (!d.setupData[ch] || d.setupLengths[ch] == 0) {
      d.setupData[ch] = nullptr;
      continue;
    }
    void* copy = SND_alloc(d.setupLengths[ch]);
    if (copy) std::memcpy(copy, d.setupData[ch], d.setupLengths[ch]);
    else d.setupLengths[ch] = 0;
    c->pendingSetupBlocks[ch] = copy;
    d.setupData[ch] = static_cast<const uint8_t*>(copy);
  }
  std::fill(std::begin(d.eventLengths), std::end(d.eventLengths), 0u);
  c->pending = header.format;
  c->pendingDescription = d;
  // Not before here: the set-up data was copied out of the chunk above.
  STRM_release(c->buffer, chunk);
  if (c->current.channels && sameStream(c)) {
    // The current blocks are equal and stay in use by the voice, so the new copies are not needed.
    freeBlocks(c->pendingSetupBlocks);
    // A voice that ran dry and ended is started again.
    if (c->voice < 0 || c->state != kPlaying || SND_voicestale(c->voice) == 1) {
      stopVoice(c);
      beginCurrent(c);
    }
  } else if (c->current.channels && c->voice >= 0) {
    // current must not change yet, because the packets still queued are in the old format.
    // serviceChannel makes the switch once they are played.
    c->state = kFormatChange;
  } else {
    makePendingCurrent(c);
    beginCurrent(c);
  }
}

// A data chunk; false when the packet queue had no room (the chunk waits).
bool handleData(Channel* c, uint8_t* chunk, uint32_t size) {
  Request* q = c->currentRequest >= 0 ? &c->requests[c->currentRequest] : nullptr;
  SndStreamData data;
  if (!q || c->voice < 0 ||
      !SND_streamreaddata(chunk + 8, size - 8, c->current, q->bigEndian, c->currentDescription.formatRevision, &data) ||
      data.frames == 0) {
    STRM_release(c->buffer, chunk);
    return true;
  }
  uint32_t count = data.frames;
  // A request's first packet goes without the flag, and those after it carry it.
  if (q->started) count |= SND_PACKETSTARTED;
  if (SND_packetqueueadd(c->packets, count, chunk, data.channelData, data.channelBytes) < 0) {
    // Kept for the next service step. The frames are not counted yet, so the second try counts
    // them just once.
    c->waitingChunk = chunk;
    return false;
  }
  q->framesQueued += data.frames;
  q->started = 1;
  return true;
}

uint32_t bufferedBytes(const Channel* c) { return std::min(STRM_available(c->buffer), kStatusCap); }

// True while the current request's prebuffer holds the channel.
bool prebufferHolds(Channel* c) {
  if (c->currentRequest < 0) return false;
  Request& q = c->requests[c->currentRequest];
  if (q.bytesPerSecond == 0 || q.prebuffer == 0) return false;
  // Nothing in this function ends a negative prebuffer; stopping the channel discards the request.
  if (q.prebuffer < 0) return true;
  // 23428 bytes at 11714 bytes a second are 2000 ms.
  const int64_t ms = int64_t{bufferedBytes(c)} * 1000 / q.bytesPerSecond;
  // Nothing more can arrive: the ring is full, or every request record is
  // used and the buffer has read them all.
  const int state = STRM_state(c->buffer);
  const bool noMore = state == STRM_STALLED || (state == STRM_IDLE && c->firstFree < 0);
  if (ms < q.prebuffer && !noMore) return true;
  // Cleared once met, so the channel is not held again when the buffered amount later falls below
  // the mark.
  q.prebuffer = 0;
  return false;
}

// Nothing more will come for the voice: no chunk waits for the packet queue
// and the stream buffer has read all its requests and holds nothing. (A
// request whose file did not open keeps the buffer reading: not an end.)
bool dry(const Channel* c) {
  return !c->waitingChunk && STRM_state(c->buffer) == STRM_IDLE && STRM_available(c->buffer) == 0;
}

// One step for one channel: finish what an ended voice has played, complete a format change, then
// move chunks from the stream buffer to the packet queue. A chunk that was kept waiting goes
// before new ones.
void serviceChannel(Channel* c) {
  // A voice that ran dry has ended: the requests it played get no more
  // frames, so they are finished as if played out.
  if (c->state == kPlaying && c->voice >= 0 && SND_voicestale(c->voice) == 1 && dry(c))
    while (c->firstActive >= 0 && c->requests[c->firstActive].started) unlinkActive(c, c->firstActive);
  if (c->state == kFormatChange) {
    // Drained: nothing queued, and the decoders done with theirs (or the voice ended).
    const bool ended = c->voice < 0 || SND_voicestale(c->voice) == 1;
    // Frames counted as inside the decoders hold the change back just while the voice runs, since
    // an ended voice will not report them as output.
    if (c->packets->framesQueued > 0 || (c->packets->framesInDecoders > 0 && !ended)) return;
    // The order matters: the voice uses the current set-up blocks, which makePendingCurrent frees.
    stopVoice(c);
    makePendingCurrent(c);
    beginCurrent(c);
  }
  if (c->voice < 0 && c->state == kPlaying && c->currentRequest >= 0 && c->current.channels == 0) return;
  int budget = kChunkBudget;
  if (c->state == kPlaying && c->voice >= 0) {
    if (prebufferHolds(c)) return;
    // Taking no more chunks than there are free entries leaves the rest in the stream buffer
    // instead of in waitingChunk.
    budget = SND_packetqueuefree(c->packets);
    if (budget == 0) return;
  }
  if (c->waitingChunk) {
    uint8_t* chunk = c->waitingChunk;
    // Cleared before the call, because handleData sets it again if the queue is still full.
    c->waitingChunk = nullptr;
    uint32_t size;
    std::memcpy(&size, chunk + 4, 4);
    // The mask keeps the low 24 bits, the chunk size without the byte above it.
    if (!handleData(c, chunk, size & 0xFFFFFF)) return;
    --budget;
  }
  for (int taken = 0; budget > 0; ++taken, --budget) {
    uint8_t* chunk = STRM_nextchunk(c->buffer);
    if (!chunk) return;
    uint32_t tag, size;
    std::memcpy(&tag, chunk, 4);
    std::memcpy(&size, chunk + 4, 4);
    size &= 0xFFFFFF;
    if (tag == SND_STREAMHEADERTAG) {
      // A header ends the step: it may have set a format change pending, and the data after it
      // must not be parsed by the old format.
      handleHeader(c, chunk, size);
      return;
    }
    if (tag == SND_STREAMDATATAG) {
      if (!handleData(c, chunk, size)) return;
      // A prebuffer waits for the voice's first data.
      if (c->state == kPlaying && c->voice >= 0 && prebufferHolds(c)) return;
    } else {
      // End chunks and unknown tags carry nothing to play, but their ring space must be given
      // back.
      STRM_release(c->buffer, chunk);
    }
  }
}

void streamService() {
  SndLockHold hold;
  for (Channel* c : channels)
    if (c && c->firstActive >= 0) serviceChannel(c);
}

// Frames the reporting sub-channel's decoder output, charged to the active
// requests in order.
void consumed(int index, int32_t frames) {
  Channel* c = channelOf(index);
  if (!c) return;
  int64_t rest = frames;
  for (int n = 0; n < kMostCharged && rest > 0 && c->firstActive >= 0; ++n) {
    const int r = c->firstActive;
    Request& q = c->requests[r];
    const int64_t take = std::min(rest, std::max<int64_t>(q.totalFrames - q.framesPlayed, 0));
    q.framesPlayed += take;
    q.framesQueued = std::max<int64_t>(q.framesQueued - take, 0);
    rest -= take;
    // A request without queued packets is not finished here, even if its total is still 0 because
    // its header has not been read.
    if (!q.started || q.framesPlayed < q.totalFrames) break;
    unlinkActive(c, r);
  }
}

void packetDone(int32_t value) {
  Channel* c = channelOf(value >> 16);
  if (!c) return;
  // Gives null when the chunk was already taken, so a repeated notification releases nothing.
  if (uint8_t* chunk = SND_packetqueuechunk(c->packets, value)) STRM_release(c->buffer, chunk);
}

// The feed functions are called with a voice index, not a stream channel. stopVoice clears
// masterVoice, so a voice index used again elsewhere does not lead back to this channel.
Channel* channelOfMaster(int master) {
  for (Channel* c : channels)
    if (c && c->masterVoice == master && c->voice >= 0) return c;
  return nullptr;
}
bool feedNext(int master, int channel, const void** data, int* samples, uint32_t* bytes, bool* continues) {
  Channel* c = channelOfMaster(master);
  return c && SND_packetqueuenext(c->packets, channel, data, samples, bytes, continues);
}
void feedConsumed(int master, int channel, int samples) {
  if (Channel* c = channelOfMaster(master)) SND_packetqueueoutput(c->packets, channel, samples);
}
int feedHeld(int master, int channel) {
  Channel* c = channelOfMaster(master);
  return c ? SND_packetqueueheld(c->packets, channel) : 0;
}
bool feedEnded(int master, int) {
  const Channel* c = channelOfMaster(master);
  // A voice that belongs to no channel counts as ended, since no more data can come for it.
  return !c || dry(c);
}
const SndStreamFeed kFeed{feedNext, feedConsumed, feedHeld, feedEnded};

void closeAll() {
  for (int i = 0; i < SND_MAXSTREAMCHANNELS; ++i)
    if (channels[i]) SND_streamclose(i);
}

int notifyChannel(int kind, int channel, int32_t value) { return SND_notify(kind, channel, value); }

// Builds the channel in the caller's memory, which must be aligned for Channel and stay valid
// until the channel is closed. A null buffer means the channel makes its own from the remaining
// bytes. A failure returns before the channel enters the table, so nothing has to be undone.
int openOver(const SndPlayParameters& parameters, int requests, int packetSlots, void* memory, uint32_t size,
             StrmReader* buffer) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  const char* kName = buffer ? "SND_streamopenbuffer" : "SND_streamopen";
  int index = 0;
  while (index < SND_MAXSTREAMCHANNELS && channels[index]) ++index;
  // Includes the stream buffer's tables even when the caller supplies a buffer.
  const uint32_t need = SND_streambuffersize(requests, packetSlots);
  if (index == SND_MAXSTREAMCHANNELS || !memory || requests < 1 || packetSlots < 2 || need == 0 || size < need) {
    PRINT_print(SND_PRINT, "%s - no channel for %d requests and %d packet slots in %u bytes\n", kName, requests,
                packetSlots, size);
    return SNDERR_NOFREE;
  }
  auto* base = static_cast<uint8_t*>(memory);
  size_t at = align16(sizeof(Channel));
  auto* c = new (base) Channel{};
  c->requests = new (base + at) Request[static_cast<size_t>(requests)]{};
  at = align16(at + sizeof(Request) * static_cast<size_t>(requests));
  c->packets = SND_packetqueueinit(base + at, packetSlots, index, notifyChannel);
  at = align16(at + SND_packetqueuesize(packetSlots));
  c->requestCount = requests;
  c->callerBuffer = buffer != nullptr;
  c->buffer = buffer ? buffer
                     : STRM_create(requests + 2, 1, 1, base + at, static_cast<uint32_t>(size - at));
  if (!c->buffer) {
    PRINT_print(SND_PRINT, "%s - the stream buffer could not be made in %u bytes\n", kName, size);
    return SNDERR_NOFREE;
  }
  if (!buffer) STRM_setthreshold(c->buffer, STRM_capacity(c->buffer) / 3);
  c->parameters = parameters;
  // Must come before resetChannel: a new Channel holds 0 here, which stopVoice would take for a
  // voice handle.
  c->voice = -1;
  c->masterVoice = -1;
  channels[index] = c;
  resetChannel(c);
  SND_setnotifycallbacks(index, consumed, packetDone);
  // The service hook, shutdown hook and feed are shared by the open channels; the first to open
  // installs them and the last to close removes them.
  if (openChannels++ == 0) {
    SND_addservicehook(streamService);
    SND_setshutdownhook(SNDHOOK_STREAMCHANNELS, closeAll);
    SND_setstreamfeed(&kFeed);
  }
  return index;
}

// Runs op on an open channel under the lock.
template <typename Op>
int withChannel(int index, const char* name, Op op) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  Channel* c = channelOf(index);
  if (!c) {
    PRINT_print(SND_PRINT, "%s - channel %d is not open\n", name, index);
    return SNDERR_BADHANDLE;
  }
  return op(c);
}

// Stores a parameter and passes it to the voice.
template <typename Store>
int setParameter(int index, const char* name, Store store) {
  return withChannel(index, name, [&](Channel* c) {
    const int result = store(c);
    return result < 0 ? result : (c->voice < 0 ? SNDERR_BADHANDLE : 0);
  });
}

// The caller must have checked that a free record exists. A zero id is refused before the record
// is taken, so a failed request leaves both lists unchanged.
int addRequest(Channel* c, int index, int prebuffer, uint32_t id) {
  if (id == 0) return SNDERR_DEVICE;
  const int r = c->firstFree;
  Request& q = c->requests[r];
  c->firstFree = q.next;
  q = Request{};
  q.bufferId = id;
  c->counter += 256;
  // The counter above the low byte and the channel in it: the first request on channel 3 gets 256
  // + 3 = 259. The mask clears the top bit, so a handle cannot be mistaken for a negative error
  // code.
  q.handle = static_cast<int32_t>((c->counter & 0x7FFFFF00u) | static_cast<uint32_t>(index));
  q.prebuffer = prebuffer;
  q.next = -1;
  q.previous = c->lastActive;
  (c->lastActive >= 0 ? c->requests[c->lastActive].next : c->firstActive) = r;
  c->lastActive = r;
  return q.handle;
}

}  // namespace

uint32_t SND_streambuffersize(int requests, int packetSlots) {
  if (requests < 1 || packetSlots < 2) return 0;
  // Covers the layout of openOver and the stream buffer's tables, but not its data space; for an
  // own buffer the caller adds at least STRM_MINDATA.
  return static_cast<uint32_t>(align16(sizeof(Channel)) + align16(sizeof(Request) * static_cast<size_t>(requests)) +
                               align16(SND_packetqueuesize(packetSlots))) +
         STRM_size(requests + 2, 1, 1);
}

int SND_streamopen(const SndPlayParameters& parameters, int requests, int packetSlots, void* memory, uint32_t size) {
  return openOver(parameters, requests, packetSlots, memory, size, nullptr);
}

int SND_streamopenbuffer(const SndPlayParameters& parameters, int requests, int packetSlots, void* memory,
                         uint32_t size, StrmReader* buffer) {
  // Refused here, because openOver would take null as a wish for an own buffer.
  if (!buffer) return SNDERR_NOFREE;
  return openOver(parameters, requests, packetSlots, memory, size, buffer);
}

int SND_streamplay(int channel, int prebuffer, const char* path, uint32_t offset) {
  return withChannel(channel, "SND_streamplay", [&](Channel* c) {
    // Tested before anything is queued, so the stream buffer does not get a request that has no
    // record here.
    if (c->firstFree < 0) return SNDERR_STREAMFULL;
    return addRequest(c, channel, prebuffer, path ? STRM_addfile(c->buffer, path, offset, SND_STREAMENDTAG) : 0);
  });
}

int SND_streamplaymemory(int channel, int prebuffer, const void* image, uint32_t size) {
  return withChannel(channel, "SND_streamplaymemory", [&](Channel* c) {
    if (c->firstFree < 0) return SNDERR_STREAMFULL;
    // Size 0 makes the buffer measure the image up to its end chunk, with size as the limit. An
    // image without an end chunk inside it gives id 0 and so SNDERR_DEVICE.
    return addRequest(c, channel, prebuffer, image ? STRM_addmemory(c->buffer, image, 0, SND_STREAMENDTAG, size) : 0);
  });
}

int SND_streamstop(int channel) {
  return withChannel(channel, "SND_streamstop", [](Channel* c) {
    resetChannel(c);
    return 0;
  });
}

int SND_streamclose(int channel) {
  return withChannel(channel, "SND_streamclose", [&](Channel* c) {
    resetChannel(c);
    SND_setnotifycallbacks(channel, nullptr, nullptr);
    // Out of the table before STRM_close, which may run periodic tasks while it waits, so that
    // those no longer find the channel.
    channels[channel] = nullptr;
    if (--openChannels == 0) {
      SND_removeservicehook(streamService);
      SND_setshutdownhook(SNDHOOK_STREAMCHANNELS, nullptr);
      SND_setstreamfeed(nullptr);
    }
    if (!c->callerBuffer) STRM_close(c->buffer);
    return 0;
  });
}

int SND_streamfade(int channel, int milliseconds, int volume) {
  return setParameter(channel, "SND_streamfade", [&](Channel* c) {
    c->parameters.volume = static_cast<uint8_t>(std::clamp(volume, 0, 127));
    // The fade time is passed on in steps of 10 ms: 500 becomes 50. A voice started later begins
    // at the final volume.
    return c->voice >= 0 ? SND_fadevoice(c->voice, milliseconds / 10, c->parameters.volume) : 0;
  });
}
int SND_streampitch(int channel, int ratio) {
  return setParameter(channel, "SND_streampitch", [&](Channel* c) {
    c->parameters.pitchRatio = static_cast<uint16_t>(std::clamp(ratio, 0, 0x4000));
    return c->voice >= 0 ? SND_setvoicepitch(c->voice, c->parameters.pitchRatio) : 0;
  });
}
int SND_streamvolume(int channel, int volume) {
  return setParameter(channel, "SND_streamvolume", [&](Channel* c) {
    c->parameters.volume = static_cast<uint8_t>(std::clamp(volume, 0, 127));
    return c->voice >= 0 ? SND_setvoicevolume(c->voice, c->parameters.volume) : 0;
  });
}
int SND_streamdirection(int channel, int azimuth, int elevation) {
  return setParameter(channel, "SND_streamdirection", [&](Channel* c) {
    // The azimuth wraps to 16 bits, so -1 becomes 65535, while the elevation is clamped.
    c->parameters.azimuth = static_cast<uint16_t>(azimuth);
    c->parameters.elevation = static_cast<int16_t>(std::clamp(elevation, -0x4000, 0x3FFF));
    return c->voice >= 0 ? SND_setvoicedirection(c->voice, c->parameters.azimuth, c->parameters.elevation) : 0;
  });
}
int SND_streamsend(int channel, int level) {
  return setParameter(channel, "SND_streamsend", [&](Channel* c) {
    c->parameters.sendLevel = static_cast<uint8_t>(std::clamp(level, 0, 127));
    return c->voice >= 0 ? SND_setvoicesend(c->voice, 0, c->parameters.sendLevel) : 0;
  });
}
int SND_streamdry(int channel, int level) {
  return setParameter(channel, "SND_streamdry", [&](Channel* c) {
    c->parameters.dryLevel = static_cast<uint8_t>(std::clamp(level, 0, 127));
    return c->voice >= 0 ? SND_setvoicedry(c->voice, c->parameters.dryLevel) : 0;
  });
}
int SND_streamlowpass(int channel, int cutoff) {
  return setParameter(channel, "SND_streamlowpass", [&](Channel* c) {
    c->parameters.lowpass = static_cast<uint16_t>(cutoff);
    // The stored value keeps kNoCutoff, and startVoice turns it into 0 in the same way.
    return c->voice >= 0 ? SND_setvoicelowpass(c->voice, cutoff == kNoCutoff ? 0 : cutoff) : 0;
  });
}
int SND_streamhighpass(int channel, int cutoff) {
  return setParameter(channel, "SND_streamhighpass", [&](Channel* c) {
    c->parameters.highpass = static_cast<uint16_t>(cutoff);
    return c->voice >= 0 ? SND_setvoicehighpass(c->voice, cutoff) : 0;
  });
}
int SND_streamtimestretch(int channel, int ratio) {
  return setParameter(channel, "SND_streamtimestretch", [&](Channel* c) {
    c->parameters.timeStretch = static_cast<uint16_t>(ratio);
    return c->voice >= 0 ? SND_setvoicetimestretch(c->voice, ratio) : 0;
  });
}

int SND_streamgains(int channel, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]) {
  return withChannel(channel, "SND_streamgains", [&](Channel* c) {
    // A null table affects voices started later; the present one keeps its gains. Unlike the
    // setters above, this returns 0 when there is no voice.
    c->gainsGiven = gains != nullptr;
    if (gains) std::memcpy(c->gains, gains, sizeof(c->gains));
    return c->voice >= 0 && gains ? SND_setvoicegains(c->voice, c->gains) : 0;
  });
}

int SND_streamunit(int channel, const SndUserUnit* unit) {
  return withChannel(channel, "SND_streamunit", [&](Channel* c) {
    c->hasUnit = unit != nullptr;
    // Copied so that later voices can be given the unit without the caller's struct.
    if (unit) c->unit = *unit;
    return c->voice >= 0 && unit ? SND_setvoiceunit(c->voice, unit) : 0;
  });
}

int SND_streamstatus(int channel, SndStreamStatus* out) {
  return withChannel(channel, "SND_streamstatus", [&](Channel* c) {
    *out = SndStreamStatus{activeCount(c), c->firstActive >= 0 ? c->requests[c->firstActive].handle : 0, 0};
    // Frames already in packets or decoders give the time directly: 11025 at rate 22050 are 500
    // ms. With none, the time is estimated from the bytes in the stream buffer and the first
    // request's byte rate.
    const int64_t frames = c->packets->framesQueued + c->packets->framesInDecoders;
    if (frames > 0) {
      out->bufferedMs = static_cast<int32_t>(framesToMs(frames, c->current.rate));
    } else if (c->current.channels && c->firstActive >= 0 && c->requests[c->firstActive].bytesPerSecond) {
      out->bufferedMs =
          static_cast<int32_t>(int64_t{bufferedBytes(c)} * 1000 / c->requests[c->firstActive].bytesPerSecond);
    }
    return 0;
  });
}

int SND_streamposition(int32_t handle, SndStreamPosition* out) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  *out = SndStreamPosition{3, 0, 0, 0};
  Request* q = nullptr;
  Channel* c = channelOfHandle(handle, &q);
  // An unknown or finished handle is not an error: state 3 with zero times is the answer.
  if (!c) return 0;
  // The first active request is the one heard, even once the next one's header was read.
  const bool first = &c->requests[c->firstActive] == q;
  // 0 has queued nothing yet, 1 has data queued behind another request, 2 is at the head of the
  // list.
  out->state = q->framesQueued == 0 && !q->started ? 0 : first ? 2 : 1;
  // A request behind the first may have another rate than the one heard, so the last header read
  // is preferred for it.
  const int rate = out->state == 2 ? c->current.rate : (c->pending.rate ? c->pending.rate : c->current.rate);
  out->playedMs = static_cast<int32_t>(framesToMs(q->framesPlayed, rate));
  out->remainingMs = static_cast<int32_t>(framesToMs(std::max<int64_t>(q->totalFrames - q->framesPlayed, 0), rate));
  out->queuedMs = static_cast<int32_t>(framesToMs(q->framesQueued, rate));
  return 0;
}

int32_t SND_streamvoice(int channel) {
  Channel* c = channelOf(channel);
  // The result is the voice handle, -1 without a voice, or the negative code of a failed start.
  return c ? c->voice : SNDERR_BADHANDLE;
}
