/*
 * Checks animation scripts, converts them in place and plays them frame by frame. Entities,
 * tracks, segments and their blocks are nested, each starting with its size, so the walk and the
 * players find the next one by adding it. CAnimScriptPlayer drives one entity player per filled
 * slot; that one runs a track's segments in turn through segment players, which fire events and
 * feed channels. Playing reads little-endian data, so Start prepares the script before any player
 * sees it. Stop passes down through the same levels and then gives the script back to its owner.
 */
#include "scripts/anim_script_player.h"

#include <cstring>

#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "scripts/dir_script_player.h"
#include "scripts/script_bank.h"
#include "scripts/script_memory.h"

namespace {

constexpr size_t kMarker = 4;  // the marker of the records with 32-bit sizes
constexpr int kDefaultCapacity = 64;
constexpr int kEventBytes = 4;
constexpr int kEventWithArgumentsBytes = 8;
constexpr size_t kKeyPayload = 4;
constexpr size_t kCubicPayload = 20;

// These tables give the offset and width of the fields to swap in each record. A multi-byte field
// added to a record needs an entry here, or it would keep its stored byte order.
constexpr uint32_t kHeaderFields[] = {SCRIPT_F32(0),  SCRIPT_F16(6),  SCRIPT_F16(8),  SCRIPT_F16(10),
                                      SCRIPT_F32(36), SCRIPT_F32(40), SCRIPT_F32(44), SCRIPT_F32(48),
                                      SCRIPT_F32(52), SCRIPT_F32(56), SCRIPT_F32(60)};
constexpr uint32_t kEntityFields[] = {SCRIPT_F32(0),  SCRIPT_F16(6),  SCRIPT_F32(24), SCRIPT_F32(28),
                                      SCRIPT_F32(32), SCRIPT_F32(36), SCRIPT_F32(40), SCRIPT_F32(44)};
constexpr uint32_t kTrackFields[] = {SCRIPT_F32(0), SCRIPT_F16(6), SCRIPT_F16(8), SCRIPT_F16(10)};
constexpr uint32_t kSegmentFields[] = {SCRIPT_F32(0), SCRIPT_F16(6), SCRIPT_F16(8), SCRIPT_F32(12)};

template <size_t N>
void Convert(void* record, const uint32_t (&fields)[N]) {
  SCRIPT_ConvertRecord(record, kMarker, fields, N);
}

bool Refuse(const char* what, size_t offset) {
  PRINT_print(PRINT_GENERAL, "SCRIPT_WalkAnimScript - %s at offset %zu of the script\n", what, offset);
  return false;
}

uint32_t Read16(const uint8_t* at, bool native) {
  return native ? GetLE16(at) : static_cast<uint32_t>(at[0] << 8 | at[1]);
}

void Swap16At(uint8_t* at) { PutLE16(at, SCRIPT_Swap16(static_cast<uint16_t>(GetLE16(at)))); }
void Swap32At(uint8_t* at) { PutLE32(at, SCRIPT_Swap32(GetLE32(at))); }

// The event block: its size within bytes, its events within its size.
bool WalkEvents(uint8_t* block, size_t bytes, bool convert) {
  if (bytes < 4) return false;
  // The block has its own marker at offset 2, so its byte order is judged apart from that of the
  // segment around it.
  const bool native = SCRIPT_IsNative(block, 2);
  const size_t size = Read16(block, native);
  if (size < 4 || size > bytes) return false;
  // An event with code 1 takes 8 bytes and any other code ends the list, so a block of size 12
  // holds its 4-byte head and one event, with no end mark.
  for (size_t at = 4; at + kEventBytes <= size;) {
    const uint32_t code = Read16(block + at + 2, native);
    if (code == 1 && at + kEventWithArgumentsBytes > size) return false;
    if (convert && !native) {
      // Only the 16-bit words at 0, 2 and 6 are swapped; the arguments at 4 and 5 are single
      // bytes.
      Swap16At(block + at);
      Swap16At(block + at + 2);
      if (code == 1) Swap16At(block + at + 6);
    }
    if (code != 1) break;
    at += kEventWithArgumentsBytes;
  }
  if (convert && !native) {
    Swap16At(block);
    PutLE16(block + 2, SCRIPT_NATIVE_MARKER);
  }
  return true;
}

// A channel block, stored in the byte order of its segment.
bool WalkChannel(uint8_t* block, size_t bytes, bool native, bool convert) {
  if (bytes < 4) return false;
  const size_t size = Read16(block, native);
  if (size < 4 || size > bytes) return false;
  // An item is a 16-bit frame and a 16-bit type, then the payload: a type 1 item takes 8 bytes in
  // all, a type 2 item 24. Other non-zero types count as having no payload and are stepped over by
  // 4; type 0 ends the items.
  for (size_t at = 4; at + 4 <= size;) {
    const uint32_t type = Read16(block + at + 2, native);
    const size_t payload = type == 1 ? kKeyPayload : type == 2 ? kCubicPayload : 0;
    if (at + 4 + payload > size) return false;
    if (convert && !native) {
      Swap16At(block + at);
      Swap16At(block + at + 2);
      for (size_t word = 0; word < payload; word += 4) Swap32At(block + at + 4 + word);
    }
    if (type == 0) break;
    at += 4 + payload;
  }
  if (convert && !native) {
    Swap16At(block);
    Swap16At(block + 2);
  }
  return true;
}

// Takes the event block, then one channel block for each set bit of the mask, lowest bit first: a
// mask of 5 means two blocks, for channels 0 and 2. Channel blocks are read in the segment's byte
// order, found before anything is swapped. Bytes left after the last block are allowed, since the
// segment player reads them as a trailer.
bool WalkSegment(uint8_t* segment, size_t bytes, bool convert) {
  if (bytes < sizeof(ANIMSCRIPT_SEGMENT)) return false;
  const bool native = SCRIPT_IsNative(segment, kMarker);
  const size_t size = SCRIPT_Rec32(segment, kMarker, 0);
  const uint32_t mask = SCRIPT_Rec32(segment, kMarker, 12);
  if (size < sizeof(ANIMSCRIPT_SEGMENT) || size > bytes) return false;
  size_t at = sizeof(ANIMSCRIPT_SEGMENT);
  if (size - at < 4) return false;
  const size_t events = SCRIPT_IsNative(segment + at, 2) ? GetLE16(segment + at) : Read16(segment + at, false);
  if (!WalkEvents(segment + at, size - at, convert)) return false;
  at += events;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(mask >> bit & 1u)) continue;
    if (size - at < 4) return false;
    // Read before the walk, which may swap the size and so make native wrong for it.
    const size_t block = Read16(segment + at, native);
    if (!WalkChannel(segment + at, size - at, native, convert)) return false;
    at += block;
  }
  if (convert) Convert(segment, kSegmentFields);
  return true;
}

}  // namespace

// Checks each child against the bytes left in its parent and, with convert, swaps a record only
// after its children. Space behind the last child is accepted, because trailers are read from
// there. If a converting walk is refused, the records before that point have already been changed.
bool SCRIPT_WalkAnimScript(ANIMSCRIPT_HEADER* script, bool convert) {
  if (!script) return false;
  uint8_t* base = reinterpret_cast<uint8_t*>(script);
  const size_t size = SCRIPT_Rec32(script, kMarker, 0);
  const size_t entities = SCRIPT_Rec16(script, kMarker, 8);
  if (size < sizeof(ANIMSCRIPT_HEADER)) return Refuse("script size below its header", 0);
  size_t at = sizeof(ANIMSCRIPT_HEADER);
  for (size_t e = 0; e < entities; ++e) {
    if (size - at < sizeof(ANIMSCRIPT_ENTITY)) return Refuse("entity past the script", at);
    uint8_t* entity = base + at;
    const size_t entitySize = SCRIPT_Rec32(entity, kMarker, 0);
    const size_t tracks = SCRIPT_Rec16(entity, kMarker, 6);
    if (entitySize < sizeof(ANIMSCRIPT_ENTITY) || entitySize > size - at) return Refuse("entity size", at);
    size_t tat = sizeof(ANIMSCRIPT_ENTITY);
    for (size_t t = 0; t < tracks; ++t) {
      if (entitySize - tat < sizeof(ANIMSCRIPT_TRACK)) return Refuse("track past its entity", at + tat);
      uint8_t* track = entity + tat;
      const size_t trackSize = SCRIPT_Rec32(track, kMarker, 0);
      const size_t segments = SCRIPT_Rec16(track, kMarker, 6);
      if (trackSize < sizeof(ANIMSCRIPT_TRACK) || trackSize > entitySize - tat) return Refuse("track size", at + tat);
      size_t sat = sizeof(ANIMSCRIPT_TRACK);
      for (size_t s = 0; s < segments; ++s) {
        uint8_t* segment = track + sat;
        const size_t segmentSize = trackSize - sat >= 4 ? SCRIPT_Rec32(segment, kMarker, 0) : 0;
        if (!WalkSegment(segment, trackSize - sat, convert)) return Refuse("segment", at + tat + sat);
        sat += segmentSize;
      }
      if (convert) Convert(track, kTrackFields);
      tat += trackSize;
    }
    if (convert) Convert(entity, kEntityFields);
    at += entitySize;
  }
  if (convert) Convert(script, kHeaderFields);
  return true;
}

// The first pass only checks, so a refused script keeps its bytes as they were; the second
// converts. Start and PrepareEntityRequests both come here, so one script can pass through more
// than once.
bool SCRIPT_PrepareAnimScript(ANIMSCRIPT_HEADER* script) {
  if (!SCRIPT_WalkAnimScript(script, false)) return false;
  return SCRIPT_WalkAnimScript(script, true);
}

// The first child lies directly behind the fixed-size record. With a count of 0 there is no entity
// at this address, only the trailer, so callers go by the count.
ANIMSCRIPT_ENTITY* SCRIPT_FirstEntity(ANIMSCRIPT_HEADER* script) {
  return reinterpret_cast<ANIMSCRIPT_ENTITY*>(reinterpret_cast<uint8_t*>(script) + sizeof(ANIMSCRIPT_HEADER));
}

ANIMSCRIPT_TRACK* SCRIPT_FirstTrack(ANIMSCRIPT_ENTITY* entity) {
  return reinterpret_cast<ANIMSCRIPT_TRACK*>(reinterpret_cast<uint8_t*>(entity) + sizeof(ANIMSCRIPT_ENTITY));
}

ANIMSCRIPT_SEGMENT* SCRIPT_FirstSegment(ANIMSCRIPT_TRACK* track) {
  return reinterpret_cast<ANIMSCRIPT_SEGMENT*>(reinterpret_cast<uint8_t*>(track) + sizeof(ANIMSCRIPT_TRACK));
}

// The animation-script player.

CAnimScriptPlayer::CAnimScriptPlayer(int capacity) : capacity_(capacity < 0 ? kDefaultCapacity : capacity) {
  // A negative capacity picks the default of 64, while 0 stays 0. If either array is missing the
  // capacity drops to 0, and Start then refuses a script with entities instead of writing through
  // a null array.
  slots_ = SCRIPT_AllocArray<CAnimScriptEntityPlayer*>("CAnimScriptPlayer::CAnimScriptEntityPlayer*",
                                                       static_cast<size_t>(capacity_));
  requests_ = SCRIPT_AllocArray<ANIMSCRIPT_ENTITY_REQUEST>("CAnimScriptPlayer::ANIMSCRIPT_ENTITY_REQUEST",
                                                           static_cast<size_t>(capacity_));
  if (!slots_ || !requests_) capacity_ = 0;
}

CAnimScriptPlayer::~CAnimScriptPlayer() {
  SCRIPT_Free(slots_);
  SCRIPT_Free(requests_);
}

int CAnimScriptPlayer::PickTrack(const ANIMSCRIPT_ENTITY* entity) {
  // An entity without tracks gives -1, which also avoids a remainder by zero. With 3 tracks a draw
  // of 7 gives track 1.
  return entity->trackCount > 0 ? RUNTIME_rand() % entity->trackCount : -1;
}

void CAnimScriptPlayer::FillEntityRequest(ANIMSCRIPT_ENTITY_REQUEST* out, ANIMSCRIPT_ENTITY* entity,
                                          const ANIMSCRIPT_REQUEST& request, const float* placement,
                                          uint32_t result) {
  out->entity = entity;
  std::memcpy(out->placement, placement, sizeof out->placement);
  out->result = result;
  out->entityId = request.entityId;
  // Track -1 leaves the choice to the entity player's DefaultTrack. The request's track counts
  // only for an entity that takes it, and the random pick fills in only where the track is still
  // -1, so a requested track wins over chance.
  out->track = -1;
  if (entity->takesRequestTrack) out->track = request.track;
  if (randomTrack_ && out->track == -1) out->track = PickTrack(entity);
}

// A null script changes nothing; otherwise the running script is ended first, so a refused one
// leaves the player idle. Returns end - start, which is 0 for a single frame too, so 0 alone does
// not mean failure. An entity whose player is missing or refuses gets an empty slot and the others
// play on.
int CAnimScriptPlayer::Start(const ANIMSCRIPT_REQUEST& request, ANIMSCRIPT_ENTITY_REQUEST* prepared) {
  ANIMSCRIPT_HEADER* script = request.script;
  if (!script) return 0;
  Stop();
  if (!SCRIPT_PrepareAnimScript(script)) return 0;
  const int entities = script->entityCount;
  if (entities > capacity_) return 0;
  script_ = script;
  if (CBankFileScriptDataManager* owner = SCRIPT_At<CBankFileScriptDataManager>(script->owner))
    owner->AddRefAnimScript(script);
  // A start past the last frame would catch up frames the script does not have.
  start_ = request.start < script->lastFrame ? request.start : script->lastFrame;
  end_ = request.end;
  current_ = 0;
  skip_ = false;
  for (int e = 0; e < entities; ++e) slots_[e] = request.entities ? request.entities[e] : nullptr;
  // Stepping over all the entities leaves the pointer just behind the last one, where the trailer
  // begins; it runs to the script's end.
  ANIMSCRIPT_ENTITY* entity = SCRIPT_FirstEntity(script);
  for (int e = 0; e < entities; ++e) entity = SCRIPT_NextBody(entity);
  uint8_t* end = reinterpret_cast<uint8_t*>(script) + script->size;
  ByteCursor trailer(entity, static_cast<size_t>(end - reinterpret_cast<uint8_t*>(entity)));
  ReadTrailer(trailer);
  // Place is given a copy, so the placement stored in the script stays as it is for the next play.
  float placement[6];
  std::memcpy(placement, script->placement, sizeof placement);
  uint32_t result = 0;
  Place(placement, &result, request.placement, slots_);
  entity = SCRIPT_FirstEntity(script);
  for (int e = 0; e < entities; ++e, entity = SCRIPT_NextBody(entity)) {
    ANIMSCRIPT_ENTITY_REQUEST* entityRequest = prepared ? &prepared[e] : &requests_[e];
    // A prepared request that already points at this entity keeps its track and gets only the
    // final placement and result, so a track drawn in PrepareEntityRequests is not drawn again.
    if (!prepared || entityRequest->entity != entity) {
      FillEntityRequest(entityRequest, entity, request, placement, result);
    } else {
      std::memcpy(entityRequest->placement, placement, sizeof placement);
      entityRequest->result = result;
    }
    if (!slots_[e]) slots_[e] = FindEntityPlayer(entityRequest);
    CAnimScriptEntityPlayer* player = slots_[e];
    if (!player) continue;
    // A busy player is left to what it is playing: with the slot empty, this script's Update and
    // Stop pass it by.
    if (player->IsPlaying()) {
      slots_[e] = nullptr;
      continue;
    }
    BeforeEntityStart(player, entityRequest);
    if (!player->Start(entityRequest)) slots_[e] = nullptr;
  }
  OnStarted(script);
  return end_ - start_;
}

int CAnimScriptPlayer::Play(const ANIMSCRIPT_REQUEST& request) { return Start(request, nullptr); }

int CAnimScriptPlayer::PlayPrepared(const ANIMSCRIPT_REQUEST& request, ANIMSCRIPT_ENTITY_REQUEST* prepared) {
  return Start(request, prepared);
}

// Returns what the play returns, and also 0 for an unusable or finished list. The cursor moves on
// before the play, so a request that fails is not tried again.
int CAnimScriptPlayer::PlayNext(CDirPlayRequestList* list) {
  if (!list || !(list->flags & DIRPLAY_LIST_REQUESTS) || !list->requests) return 0;
  const int at = list->cursor < 0 ? 0 : list->cursor;
  if (at >= list->count) return 0;
  list->cursor = at + 1;
  if ((list->flags & DIRPLAY_LIST_ENTITY_REQUESTS) && list->entityRequests && list->entityRequests[at])
    return PlayPrepared(list->requests[at], list->entityRequests[at]);
  return Play(list->requests[at]);
}

// Settles tracks and players ahead of PlayPrepared; requests needs room for one entry per entity.
// The placement is the script's own and the result 0, as Start puts in the final ones. Null
// entries of request.entities are overwritten with the players found.
int CAnimScriptPlayer::PrepareEntityRequests(const ANIMSCRIPT_REQUEST& request, ANIMSCRIPT_ENTITY_REQUEST* requests) {
  ANIMSCRIPT_HEADER* script = request.script;
  if (!script || !requests || !SCRIPT_PrepareAnimScript(script)) return 0;
  ANIMSCRIPT_ENTITY* entity = SCRIPT_FirstEntity(script);
  for (int e = 0; e < script->entityCount; ++e, entity = SCRIPT_NextBody(entity)) {
    FillEntityRequest(&requests[e], entity, request, script->placement, 0);
    if (request.entities && !request.entities[e]) request.entities[e] = FindEntityPlayer(&requests[e]);
  }
  return script->entityCount;
}

// Runs one frame a call inside the range and more at its edges. With start 5, end 20 and last
// frame 30, the first call runs frames 0 to 5, the first five as skipped, so the players reach the
// start frame with their state built up. The call at frame 20 also runs 21 to 30 as skipped and
// then stops. Returns the frames left, 15 after that first call, or 0 once stopped.
int CAnimScriptPlayer::Update() {
  if (!script_) return 0;
  int frames = current_ < start_ ? start_ - current_ + 1 : current_ < end_ ? 1 : script_->lastFrame - end_ + 1;
  // An end past the last frame makes the count negative: last frame 30 and end 40 give -9, raised
  // to 1 so that playback moves on.
  if (frames < 1) frames = 1;
  const int entities = script_->entityCount;
  for (int k = 0; k < frames; ++k) {
    skip_ = current_ < start_ || current_ > end_;
    for (int e = 0; e < entities; ++e)
      if (slots_[e]) slots_[e]->Advance(skip_);
    OnFrame();
    ++current_;
  }
  if (current_ > end_) {
    Stop();
    return 0;
  }
  return end_ - current_ + 1;
}

// OnStopped runs while the script and the slots are still in place. The owner is told last, after
// the entity players have been stopped, because they point into the script's memory until then.
void CAnimScriptPlayer::Stop() {
  if (!script_) return;
  OnStopped();
  const int entities = script_->entityCount;
  for (int e = 0; e < entities; ++e)
    if (slots_[e]) slots_[e]->Stop();
  ANIMSCRIPT_HEADER* script = script_;
  script_ = nullptr;
  current_ = start_ = end_ = -1;
  for (int e = 0; e < entities; ++e) slots_[e] = nullptr;
  if (CBankFileScriptDataManager* owner = SCRIPT_At<CBankFileScriptDataManager>(script->owner))
    owner->ReleaseAnimScript(script, true);
}

void CAnimScriptPlayer::SetRange(int start, int end) {
  // Held to the last frame as in Start. The end is stored as given, since Update runs at least one
  // frame a call even when the end lies beyond the script.
  start_ = script_ && start > script_->lastFrame ? script_->lastFrame : start;
  end_ = end;
}

int CAnimScriptPlayer::GetEntityCount() const { return script_ ? script_->entityCount : 0; }

CAnimScriptEntityPlayer* CAnimScriptPlayer::GetEntityPlayer(int i) const {
  return script_ && i >= 0 && i < script_->entityCount ? slots_[i] : nullptr;
}

// Entity players.

void CAnimScriptEntityPlayer::Clear() {
  entity_ = nullptr;
  track_ = nullptr;
  segment_ = nullptr;
  // The index is -2 when idle, -1 when the first segment is set but not started, and otherwise
  // that of the current segment.
  segmentIndex_ = -2;
  nextPending_ = false;
  for (int i = 0; i < GetSegmentPlayerCount(); ++i)
    if (CControlSegmentPlayer* player = GetSegmentPlayer(i)) player->Reset();
}

// A segment names its player by index; one past the count gives null, and NextSegment passes over
// that segment.
CControlSegmentPlayer* CAnimScriptEntityPlayer::SegmentPlayerOf(const ANIMSCRIPT_SEGMENT* segment) {
  return segment && segment->player < GetSegmentPlayerCount() ? GetSegmentPlayer(segment->player) : nullptr;
}

// Sets the track's first segment without starting it; nextPending_ leaves that to the first
// Advance. Returns false, with no entity kept, for a null request or entity, a track out of range
// or a track without segments.
bool CAnimScriptEntityPlayer::Start(ANIMSCRIPT_ENTITY_REQUEST* request) {
  Clear();
  ANIMSCRIPT_ENTITY* entity = request ? request->entity : nullptr;
  if (!entity) return false;
  entity_ = entity;
  const int index = request->track == -1 ? DefaultTrack(entity) : request->track;
  if (entity->trackCount == 0 || index < 0 || index >= entity->trackCount) {
    entity_ = nullptr;
    return false;
  }
  OnStart();
  segmentIndex_ = -2;
  ANIMSCRIPT_TRACK* track = SCRIPT_FirstTrack(entity);
  // Runs on past the chosen track so that the pointer ends up behind the last one, where the
  // entity's trailer starts.
  for (int t = 0; t < entity->trackCount; ++t, track = SCRIPT_NextBody(track))
    if (t == index) track_ = track;
  if (track_->segmentCount == 0) {
    Clear();
    return false;
  }
  segment_ = SCRIPT_FirstSegment(track_);
  segmentIndex_ = -1;
  uint8_t* end = reinterpret_cast<uint8_t*>(entity) + entity->size;
  ByteCursor trailer(track, static_cast<size_t>(end - reinterpret_cast<uint8_t*>(track)));
  OnTracksRead(trailer);
  nextPending_ = true;
  OnTrackStarted(request, track_);
  return true;
}

// Moves to the next segment that will start: if segment 1 has no player or is refused, 0 is
// followed by 2. When none is left the track is over, so OnStopped runs, the state is cleared and
// the result is false.
bool CAnimScriptEntityPlayer::NextSegment() {
  if (!entity_) return false;
  while (segmentIndex_ + 1 < track_->segmentCount) {
    if (segmentIndex_ == -1) {
      segmentIndex_ = 0;
    } else {
      // Has no effect on a player that ran to its end, as that one has already reset itself.
      if (CControlSegmentPlayer* player = SegmentPlayerOf(segment_)) player->Stop(1);
      segment_ = SCRIPT_NextBody(segment_);
      ++segmentIndex_;
    }
    CControlSegmentPlayer* player = SegmentPlayerOf(segment_);
    if (player && player->StartSegment(segment_, segmentIndex_ == 0)) {
      OnSegmentStarted(player);
      return true;
    }
  }
  segment_ = nullptr;
  OnStopped();
  Clear();
  return false;
}

// A segment that ends costs no extra frame: the loop starts the next one and advances it in the
// same call, so OnFrame can run more than once a call. Returns false once the track is over.
bool CAnimScriptEntityPlayer::Advance(bool skip) {
  if (nextPending_) {
    nextPending_ = false;
    if (!NextSegment()) return false;
  }
  while (entity_) {
    CControlSegmentPlayer* player = SegmentPlayerOf(segment_);
    if (!player || !player->Advance(skip)) nextPending_ = true;
    OnFrame();
    if (!nextPending_) return true;
    nextPending_ = false;
    if (!NextSegment()) return false;
  }
  return false;
}

void CAnimScriptEntityPlayer::Stop() {
  // A track that ran out has already cleared the entity, so OnStopped is not run a second time.
  if (!entity_) return;
  if (CControlSegmentPlayer* player = SegmentPlayerOf(segment_)) player->Stop(1);
  OnStopped();
  Clear();
}

// Segment players.

void CControlSegmentPlayer::Reset() {
  segment_ = nullptr;
  eventCursor_ = eventEnd_ = nullptr;
  counter_ = -2;
  delay_ = 0;
  first_ = false;
}

// Refuses a segment whose channel count differs from the player's or whose last frame is 0. The
// test comes after OnSegmentStart, so a refused segment has had that hook but gets no OnStop,
// since Reset runs none.
bool CControlSegmentPlayer::StartSegment(ANIMSCRIPT_SEGMENT* segment, bool first) {
  Reset();
  if (!segment) return false;
  segment_ = segment;
  first_ = first;
  counter_ = -1;
  delay_ = segment->startDelay;
  OnSegmentStart(segment);
  if (segment->channelCount == GetChannelCount() && segment->lastFrame != 0) return true;
  Reset();
  return false;
}

void CControlSegmentPlayer::FireEvents() {
  // Events fire in stored order, each once its frame is reached, so events stored with frames 0, 5
  // and 3 fire at frames 0, 5 and 5.
  while (eventCursor_ && eventCursor_ + kEventBytes <= eventEnd_) {
    if (static_cast<int>(GetLE16(eventCursor_)) > counter_) return;
    const uint32_t code = GetLE16(eventCursor_ + 2);
    if (code != 1 || eventCursor_ + kEventWithArgumentsBytes > eventEnd_) {
      eventCursor_ = nullptr;
      return;
    }
    const uint8_t* event = eventCursor_;
    // The cursor moves on before the handler runs, because a Stop inside OnEvent clears it; moving
    // it afterwards would step on from a null pointer.
    eventCursor_ += kEventWithArgumentsBytes;
    OnEvent(event[4], event[5], static_cast<int16_t>(GetLE16(event + 6)));
    if (!segment_) return;  // the event stopped the segment
  }
}

bool CControlSegmentPlayer::Advance(bool skip) {
  if (!segment_) return false;
  // A delay of 3 makes three calls return here, and the fourth plays frame 0.
  if (delay_ > 0) {
    --delay_;
    return true;
  }
  // The first played frame lays out the streams. The channel blocks begin where the event block
  // ends, and each set mask bit takes the next one. A channel whose bit is clear gets a null
  // stream. A block for a bit beyond the player's channels is still stepped over, or the trailer
  // would be read from the wrong place.
  if (counter_ < 0) {
    uint8_t* base = reinterpret_cast<uint8_t*>(segment_);
    const uint8_t* end = base + segment_->size;
    const uint8_t* events = base + sizeof(ANIMSCRIPT_SEGMENT);
    eventCursor_ = events + 4;
    eventEnd_ = events + GetLE16(events);
    const uint8_t* block = eventEnd_;
    const int channels = GetChannelCount();
    for (int bit = 0; bit < 32; ++bit) {
      const bool present = segment_->channelMask >> bit & 1u;
      if (bit < channels) {
        if (CControlSegmentChannel* channel = GetChannel(bit)) channel->SetStream(present ? block : nullptr);
      }
      if (present) block += GetLE16(block);
    }
    ByteCursor trailer(block, static_cast<size_t>(end - block));
    if (!ReadTrailer(trailer)) {
      Stop(0);
      return false;
    }
  }
  ++counter_;
  BeforeFrame(skip);
  FireEvents();
  if (!segment_) return false;
  for (int i = 0; i < GetChannelCount(); ++i)
    if (CControlSegmentChannel* channel = GetChannel(i)) channel->Advance(skip);
  AfterFrame(skip);
  // With a last frame of 10, the call at counter 11 still runs the channels, then returns false.
  // The entity player starts the next segment in that same call, so the two overlap there by one
  // frame.
  if (counter_ <= segment_->lastFrame) return true;
  Stop(0);
  return false;
}

// The flag is 0 from Advance, at the segment's end or a refused trailer, and 1 from the entity
// player. An idle player returns at once, so OnStop is not repeated.
void CControlSegmentPlayer::Stop(int flag) {
  if (!segment_) return;
  OnStop(flag);
  for (int i = 0; i < GetChannelCount(); ++i)
    if (CControlSegmentChannel* channel = GetChannel(i)) channel->Stop(flag);
  Reset();
}

// Channels.

void CControlSegmentChannel::SetStream(const uint8_t* block) {
  // Skips the block's 4-byte head. Without a block the channel still counts frames and runs its
  // frame hooks, only with no items to parse.
  cursor_ = block ? block + 4 : nullptr;
  end_ = block ? block + GetLE16(block) : nullptr;
  counter_ = -1;
  Reset();
}

// Takes the items due by this frame, then lets EndFrame work out the result. The skip flag is not
// used, so skipped frames change the channel just as played ones do.
void CControlSegmentChannel::Advance(bool) {
  ++counter_;
  BeginFrame();
  while (cursor_ && cursor_ + 4 <= end_) {
    if (static_cast<int>(GetLE16(cursor_)) > counter_) break;
    const int type = static_cast<int>(GetLE16(cursor_ + 2));
    if (type == 0) {
      cursor_ = nullptr;
      break;
    }
    ByteCursor payload(cursor_ + 4, static_cast<size_t>(end_ - cursor_ - 4));
    ParseItem(type, payload);
    if (!payload.ok()) {
      cursor_ = nullptr;
      break;
    }
    // The step is what ParseItem has read, so an override must read an item's whole payload, or
    // the next item would be taken from the middle of this one.
    cursor_ += 4 + payload.position();
  }
  if (cursor_ && cursor_ + 4 > end_) cursor_ = nullptr;
  EndFrame();
}

void CControlSegmentChannel::Stop(int flag) {
  OnStop(flag);
  cursor_ = end_ = nullptr;
  counter_ = -2;
}

// Value tracks.

void CControlSegmentValueTrack::Reset() {
  previous_ = 0;
  keyHit_ = false;
  keyValue_ = 0;
  delta_ = 0;
  value_ = 0;
  cubicFirst_ = cubicEnd_ = 0;
  std::memset(cubic_, 0, sizeof cubic_);
  cubicRunning_ = false;
  changed_ = false;
}

void CControlSegmentValueTrack::BeginFrame() {
  keyHit_ = false;
  keyValue_ = 0;
}

namespace {

float ReadFloat(ByteCursor& at) {
  const uint32_t bits = at.le32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

void CControlSegmentValueTrack::ParseItem(int type, ByteCursor& payload) {
  if (type == 1) {
    const float v = ReadFloat(payload);
    // Nothing is stored until the whole item has been read, so one cut short leaves the track as
    // it was.
    if (!payload.ok()) return;
    // A key sets the value at once and ends a running cubic. The delta stays 0, so the jump does
    // not count as movement.
    keyHit_ = true;
    keyValue_ = v;
    value_ = v;
    delta_ = 0;
    cubicRunning_ = false;
    changed_ = true;
  } else if (type == 2) {
    float coefficients[4];
    for (float& c : coefficients) c = ReadFloat(payload);
    const uint32_t frames = payload.le32();
    if (!payload.ok()) return;
    std::memcpy(cubic_, coefficients, sizeof cubic_);
    cubicFirst_ = Counter();
    // A large 32-bit count could turn negative in the cast, so it is held to 65535.
    cubicEnd_ = Counter() + static_cast<int>(frames > 0xFFFFu ? 0xFFFFu : frames);
    cubicRunning_ = true;
    delta_ = 0;
    changed_ = true;
  }
}

void CControlSegmentValueTrack::EndFrame() {
  previous_ = value_;
  delta_ = 0;
  if (!cubicRunning_) return;
  // The value stays at the cubic's last result. A cubic of 4 frames begun at counter 10 runs at 10
  // to 13 and ends here at 14.
  if (Counter() >= cubicEnd_) {
    cubicRunning_ = false;
    return;
  }
  // x starts at 1, so the last coefficient is the value one frame before the cubic's first.
  // Coefficients 0, 0, 2, 5 give 7, 9, 11 and so on; coming from a value of 5, each delta is 2.
  const float x = static_cast<float>(Counter() - cubicFirst_ + 1);
  const float v = ((cubic_[0] * x + cubic_[1]) * x + cubic_[2]) * x + cubic_[3];
  delta_ = v - previous_;
  value_ = v;
}

// Adds outside movement only while no item has come since the last Reset or a cubic is running; a
// value held after a key or a finished cubic ignores it. EndFrame sets the delta afresh, so the
// call has to come after it in each frame.
void CControlSegmentValueTrack::AddDelta(float d) {
  if (!changed_ || cubicRunning_) delta_ += d;
}
