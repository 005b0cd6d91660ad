/*
 * Turns game posts into fixed-size records in a ring and, when forwarding is on, hands them to the
 * sound-event engine. A post passes the gate, is stamped with time and puck position, and takes
 * the slot at the write index; the find functions walk back from there through earlier records.
 * Servicing and flushing drive the commentary channel, while crowd commands go through a
 * replaceable hook instead of the ring. The functions share one static state, and the ring must be
 * allocated before numbered posts are accepted.
 */
#include "audio/sound_event_post.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "audio/audio_event.h"
#include "audio/crowd.h"
#include "audio/audio_ticks.h"
#include "audio/sound_objects.h"
#include "audio/stream_channels.h"
#include "cmn/ai/defence/coverage_geometry.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kMostValues = SNDEVT_MOST_VALUES;
constexpr int kCommentaryChannel = 0;
constexpr int32_t kHandles = 2 * GAMESETUP_TEAM_PLAYERS;
constexpr int32_t kSpeechBase = 10000;

// Stands in when no hook is set, so callers can use post.hook without a null test.
int32_t ignorePost(uint32_t, int32_t, ...) { return 1; }

struct PostState {
  bool active = false;
  uint32_t eventClass = 0, sub = 0;
  int32_t voice = 1;
  int32_t lastMode = 0, modeByte = 0;
  bool settingMode = false;
  std::vector<int32_t> ring;  // count × 23 words
  int32_t count = 0;
  int32_t writeIndex = 0;
  // Lets posts past the gate and also blocks changes of the channel mode.
  bool force = false;
  bool forwarding = false;
  bool busy = false;
  AudioPostHook hook = ignorePost;
  int32_t summaryIndex = 0;
  AnnouncerBankSet sets[3] = {{false, 1, 0, 0}, {false, 2, 0, 0}, {false, 3, 0, 0}};
  void (*release)() = nullptr;
  AudioNameLookup names = nullptr;
};

CommentaryGate gate;
PostState post;
SoundEventPostState counts;

// The index must lie within the ring; callers check it. Record 2 starts at word 46.
int32_t* recordAt(int32_t index) { return post.ring.data() + static_cast<size_t>(index) * AUDIO_EVENT_RECORD_WORDS; }

// Writes one record at the write index, forwards it, advances; the new index.
int32_t writeRecord(uint32_t id, int32_t n, const int32_t* values) {
  int32_t* record = recordAt(post.writeIndex);
  // Cleared first, so that unused value words read as 0 and not as leftovers of the ring's
  // previous lap.
  std::fill(record, record + AUDIO_EVENT_RECORD_WORDS, 0);
  record[0] = static_cast<int32_t>(AUDIO_Ticks());
  const CFVector3 puck = defence::PuckPosition();
  record[1] = static_cast<int32_t>(puck.x);
  record[2] = static_cast<int32_t>(puck.z);
  record[3] = static_cast<int32_t>(id);
  n = std::clamp(n, 0, kMostValues);
  for (int32_t i = 0; i < n; ++i) record[4 + i] = values[i];
  PRINT_print(PRINT_COMMENTARY, "post 0x%08x with %d values at frame %u\n", id, n, AUDIO_OutputFrame());
  // The engine gets the id with the values right behind it, without the time and position words.
  if (post.forwarding) SNDEVT_Post(record + 3);
  // In a ring of 64, slot 63 is followed by slot 0. Callers make sure the ring is not empty, since
  // a count of 0 would divide by zero.
  post.writeIndex = (post.writeIndex + 1) % post.count;
  return post.writeIndex;
}

bool validHandle(int32_t handle) { return handle >= 0 && handle < kHandles; }

int32_t nameValue(const GameSetupPlayer& entry) {
  // Zero means no word and becomes -1. Words from 10000 up lose that base before the lookup, so
  // 10250 is looked up as 250.
  int32_t word = entry.option3 == 0 ? -1 : entry.option3;
  if (word >= kSpeechBase) word -= kSpeechBase;
  return post.names ? post.names(word, entry.lastName, sizeof(entry.lastName)) : word;
}

}  // namespace

// Asking can change things, so do not call it just to look. In state 1 it clears the engine's
// queue, lets this one post through and moves to state 2, where posts are refused until the state
// is set from elsewhere.
bool CommentaryGate::Ask() {
  switch (state) {
    case 1:
      if (mode == 1 && AUDIO_IsStreamPlaying(kCommentaryChannel)) AUDIO_StopStream(kCommentaryChannel);
      SNDEVT_Reset();
      state = 2;
      return true;
    case 2:
    case 3:
      return false;
    default:
      return true;
  }
}

CommentaryGate& AUDIO_CommentaryGate() { return gate; }

int32_t AUDIO_PostSoundEventArgs(int32_t number, int32_t n, const int32_t* values) {
  if (post.ring.empty()) return 0;
  // Forcing skips Ask altogether, so the gate's state stays as it was. A dropped post returns the
  // unchanged write index.
  if (!post.force && !gate.Ask()) {
    ++counts.dropped;
    return post.writeIndex;
  }
  const uint32_t id = SNDEVT_MakeId(post.eventClass, post.sub, static_cast<uint32_t>(number));
  ++counts.posted;
  counts.lastId = id;
  return writeRecord(id, n, values);
}

int32_t AUDIO_PostNumberedSoundEvent(int32_t number, int32_t n, ...) {
  int32_t values[kMostValues] = {};
  // Clamped before the loop because values has room for only kMostValues; surplus arguments are
  // never read.
  n = std::clamp(n, 0, kMostValues);
  va_list list;
  va_start(list, n);
  for (int32_t i = 0; i < n; ++i) values[i] = va_arg(list, int32_t);
  va_end(list);
  return AUDIO_PostSoundEventArgs(number, n, values);
}

bool AUDIO_PostSoundEvent(uint32_t id, std::initializer_list<int32_t> values) {
  // Too many values refuse the whole post instead of cutting it, and do so before the gate is
  // asked, so a state 1 pass is not used up.
  if (values.size() > kMostValues) {
    PRINT_print(PRINT_GENERAL, "AUDIO_PostSoundEvent - %zu values for 0x%08x, at most 19\n", values.size(), id);
    return false;
  }
  if (!post.force && !gate.Ask()) {
    ++counts.dropped;
    return false;
  }
  ++counts.posted;
  counts.lastId = id;
  // Without a ring the post is still counted and reported as accepted, but nothing is written or
  // forwarded.
  if (!post.ring.empty()) writeRecord(id, static_cast<int32_t>(values.size()), values.begin());
  return true;
}

int32_t AUDIO_GetEventArg(int32_t record, int32_t k) {
  if (record < 0 || record >= post.count || k < 0 || k >= kMostValues) return -1;
  return recordAt(record)[4 + k];
}

const int32_t* AUDIO_GetEventRecord(int32_t record) {
  return record >= 0 && record < post.count ? recordAt(record) : nullptr;
}

int32_t AUDIO_FindSoundEvent(int32_t start, uint32_t id, int32_t since, int32_t count, const int32_t* pairs) {
  if (post.ring.empty() || start < 0 || start >= post.count || (count > 0 && !pairs)) return -1;
  for (int32_t at = start, steps = 0; steps < post.count; ++steps) {
    const int32_t* record = recordAt(at);
    // Going back, records get older, so the first one not later than since ends the search. A
    // never-written slot has time 0 and ends it too when since is 0 or more.
    if (!(record[0] > since)) return -1;
    bool match = static_cast<uint32_t>(record[3]) == id;
    // Each pair is a value index and the wanted value: 2 and 7 demand that word 6 of the record is
    // 7. An index out of range makes the match fail.
    for (int32_t p = 0; p < count && match; ++p) {
      const int32_t index = pairs[2 * p];
      match = index >= 0 && index < kMostValues && record[4 + index] == pairs[2 * p + 1];
    }
    if (match) return at;
    at = at == 0 ? post.count - 1 : at - 1;
    // Reaching the write index means the ring has been walked round. From the newest record of a
    // 64-slot ring, at most 63 records are compared.
    if (at == post.writeIndex) return -1;
  }
  return -1;
}

int32_t AUDIO_FindRecentSoundEvent(uint32_t id, int32_t since, int32_t count, const int32_t* pairs) {
  if (post.ring.empty()) return -1;
  // The newest record lies just behind the write index, which for index 0 is the last slot.
  const int32_t start = post.writeIndex == 0 ? post.count - 1 : post.writeIndex - 1;
  return AUDIO_FindSoundEvent(start, id, since, count, pairs);
}

uint32_t AUDIO_SoundEventId(int32_t number) {
  return SNDEVT_MakeId(post.eventClass, post.sub, static_cast<uint32_t>(number));
}

void AUDIO_ServiceSoundEvents() {
  if (!post.active) return;
  const int32_t percent = SNDEVT_Service(kCommentaryChannel);
  if (percent) PRINT_print(PRINT_COMMENTARY, "service played %d%% of a second at frame %u\n", percent, AUDIO_OutputFrame());
  // Set even when nothing was played, so the frame step flushes before it services again. In audio
  // mode 1 the flush follows at once.
  post.busy = true;
  if (AUDIO_GetAudioMode() == 1) AUDIO_FlushSoundEvents();
}

bool AUDIO_IsSoundEventBusy() { return post.busy; }

void AUDIO_FlushSoundEvents() {
  SNDEVT_Reset();
  post.busy = false;
}

void AUDIO_PlayLastSoundEvent() {
  if (post.active) SNDEVT_PlayLast(kCommentaryChannel);
}

void AUDIO_SetEngineChannelMode(int32_t mode) {
  // The flag turns away a nested call, should setting the engine's mode lead back here.
  if (post.settingMode || post.force) return;
  post.settingMode = true;
  SNDEVT_SetChannelMode(mode, kCommentaryChannel);
  // Keeps the mode before this one: setting 2 and then 5 leaves 5 in lastMode and 2 in modeByte.
  post.modeByte = post.lastMode;
  post.lastMode = mode;
  post.settingMode = false;
}

int32_t AUDIO_GetEngineChannelMode() { return post.lastMode; }
int32_t AUDIO_GetEngineChannelByte() { return post.modeByte; }

void AUDIO_SetEventForwarding(int on) { post.forwarding = on != 0; }

void AUDIO_ResetPostHook() { post.hook = ignorePost; }

void AUDIO_ShutdownSoundEvents() {
  // Makes a second shutdown do nothing, so the release hook runs once for each setup.
  const bool wasSetUp = post.sets[AUDIO_ANNOUNCER].ready || post.active;
  if (!wasSetUp) return;
  SNDEVT_Shutdown();
  AUDIO_AllocateEventRing(0);
  for (AnnouncerBankSet& set : post.sets) set.ready = false;
  post.active = false;
  post.forwarding = false;
  post.busy = false;
  post.hook = ignorePost;
  // Runs last, when the engine is already down, because the hook frees the storage that was
  // registered with it.
  if (post.release) post.release();
}

int32_t AUDIO_TeamSpeechId(int32_t team) {
  if (!post.active || team < 0 || team > 1) return -1;
  const int32_t own = g_GameSetup.data.teams[team].teamId;
  const int32_t other = g_GameSetup.data.teams[1 - team].teamId;
  // Teams 18 and 19 get other ids only when they meet; 18 against 5 stays 18.
  if (own == 18 && other == 19) return 142;
  if (own == 19 && other == 18) return 141;
  return own;
}

int32_t AUDIO_HandleSpeechId(int32_t handle) {
  if (!post.active || !validHandle(handle)) return -1;
  // Handles number team 0's players and then team 1's, so the quotient is the team and the
  // remainder the slot.
  return nameValue(g_GameSetup.data.teams[handle / GAMESETUP_TEAM_PLAYERS].players[handle % GAMESETUP_TEAM_PLAYERS]);
}

int32_t AUDIO_PlayerSpeechId(int32_t team, int32_t slot) {
  if (team < 0 || team > 1 || slot < 0 || slot >= GAMESETUP_TEAM_PLAYERS) return -1;
  return AUDIO_HandleSpeechId(team * GAMESETUP_TEAM_PLAYERS + slot);
}

int32_t AUDIO_SlotSpeechId(int32_t team, int32_t slot) {
  if (!post.active || team < 0 || team > 1 || slot < 0 || slot >= GAMESETUP_TEAM_PLAYERS) return -1;
  return g_GameSetup.data.teams[team].players[slot].playerId;
}

int32_t AUDIO_GetVoice() { return post.voice; }
void AUDIO_SetVoice(int32_t voice) { post.voice = voice; }

int32_t AUDIO_GetSummaryIndex() { return post.summaryIndex; }
int32_t AUDIO_NextSummaryIndex() { return ++post.summaryIndex; }

void AUDIO_ResetSummaryIndex() {
  post.summaryIndex = 0;
  AUDIO_ResetCrowdLevels();
  AUDIO_ClearCeremonyFlags();
}

void AUDIO_CrowdCommand(int32_t command, int32_t value) {
  const AnnouncerBankSet& crowd = post.sets[AUDIO_CROWD_COMMANDS];
  if (!crowd.ready) return;
  // Once the whistle is blown, only these two commands still pass.
  if (GAME_IsWhistleBlown() && command != 0x8005 && command != 0x8008) return;
  // Command 0x8000 becomes id 0x04048000.
  const uint32_t id = SNDEVT_MakeId(4, 4, static_cast<uint32_t>(command));
  switch (command) {
    case 0x8000:
    case 0x8002:
    case 0x8004:
    case 0x8007:
      post.hook(id, 0);
      break;
    case 0x8001:
    case 0x8003:
    case 0x8005:
    case 0x8006:
    case 0x8008:
      post.hook(id, 1, value);
      break;
    default:
      return;
  }
  // Serviced at once, without waiting for the frame step; an unknown command has returned before
  // this.
  SNDEVT_Service(crowd.channel);
}

bool AUDIO_AllocateEventRing(int32_t count) {
  post.ring.clear();
  post.ring.shrink_to_fit();
  post.count = 0;
  post.writeIndex = 0;
  // Zero frees the ring and counts as success; a negative count frees it too but reports failure.
  if (count <= 0) return count == 0;
  post.ring.assign(static_cast<size_t>(count) * AUDIO_EVENT_RECORD_WORDS, 0);
  post.count = count;
  PRINT_namechannel(PRINT_COMMENTARY, "commentary");
  return true;
}

int32_t AUDIO_EventRingCount() { return post.count; }
int32_t AUDIO_EventWriteIndex() { return post.writeIndex; }

void AUDIO_SetSoundEventsActive(bool active, uint32_t eventClass, uint32_t sub) {
  post.active = active;
  // Cut to a byte, since the packed id has eight bits for each and a larger value would spill into
  // its neighbour.
  post.eventClass = eventClass & 0xFF;
  post.sub = sub & 0xFF;
}

bool AUDIO_SoundEventsActive() { return post.active; }
void AUDIO_SetForcePosting(bool on) { post.force = on; }
void AUDIO_SetPostHook(AudioPostHook hook) { post.hook = hook ? hook : ignorePost; }
AudioPostHook AUDIO_GetPostHook() { return post.hook; }

void AUDIO_SetAnnouncerBankSet(int set, const AnnouncerBankSet& value) {
  if (set >= 0 && set < 3) post.sets[set] = value;
}

// An index out of range is clamped, so 7 gives set 2, whereas the setter ignores it.
const AnnouncerBankSet& AUDIO_GetAnnouncerBankSet(int set) { return post.sets[std::clamp(set, 0, 2)]; }

void AUDIO_SetSoundEventShutdown(void (*release)()) { post.release = release; }
void AUDIO_SetNameLookup(AudioNameLookup lookup) { post.names = lookup; }

const SoundEventPostState& AUDIO_SoundEventPostState() { return counts; }

void AUDIO_ResetSoundEventPosts() {
  counts = SoundEventPostState();
  gate = CommentaryGate();
  // Moved aside so that the ring's records and size survive the reset. The write index returns to
  // 0, and posting, the hooks and the bank sets go back to their defaults.
  std::vector<int32_t> ring = std::move(post.ring);
  const int32_t count = post.count;
  post = PostState{};
  post.ring = std::move(ring);
  post.count = count;
}
