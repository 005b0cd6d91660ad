/*
 * Drives the spectators' clips from one shared excitement level. Update applies the decay, writes
 * the replay record and then steps half the persons through NormalStep or, while a wave runs,
 * WaveStep; both change a clip once its last frame has passed and ask NextClip with the person's
 * effective excitement. Init must come first, since the controller it makes holds the counters and
 * the wave table, and calls such as Update and SetWave do nothing without it. In playback
 * PlayReplay supplies the frame and excitement instead, and OnReplayMode saves and restores the
 * live values around it.
 */
#include "cmn/render_qxgl/crowd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "cmn/ai/events/game_events.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "replay/data_provider.h"

namespace {

// About 0.00167 an update: from the starting 0.9 the level reaches the floor of 0.3 after some 360
// updates without events.
constexpr float kDecay = 0.5f * (1.0f / 15.0f) * 0.05f;
constexpr float kWaveStep = std::numbers::pi_v<float> / 150.0f;
// WaveStep stops when the round count passes this, so a wave makes five rounds of 150 updates.
constexpr int kWaveRounds = 4;
constexpr int kWaveCoolDown = -30;
constexpr int kWaveArmedLast = 14;
// Pi becomes 31416, which still fits the int16_t phases and fronts.
constexpr float kPhaseScale = 10000.0f;
constexpr int kModePlaybackA = 4, kModePlaybackB = 5, kModeLive = 1;

struct ReplayRecordWords {
  int32_t frame = 0;
  float excitement = 0.0f;
};
static_assert(sizeof(ReplayRecordWords) == CROWD_RECORD_BYTES);

struct Controller {
  CrowdPerson* persons = nullptr;
  const CrowdClipTable* clips = nullptr;
  int32_t count = 0;
  int32_t frame = 0;
  float waveTable[CROWD_WAVE_TABLE] = {};
  uint8_t beat = 0;
  int32_t hold = 0;
  bool wave = false;
  float progress = 0.0f;
  int32_t rounds = 0;
  int16_t previousFront = 0, currentFront = 0;
};

Controller* controller = nullptr;
float excitement = 0.0f;
ReplayRecordWords record, savedRecord;
bool relevelPending = false;
int normalHalf = 0, waveHalf = 0;
DataProvider* provider = nullptr;

void FillWaveTable(float* table) {
  // Entry 0 is set by hand because its c would be 128, and the logarithm of zero is not finite.
  table[0] = 5.0f;
  const float lnTop = std::log(16384.0f);
  for (int j = 1; j < CROWD_WAVE_TABLE; ++j) {
    const float c = static_cast<float>(128 - j);
    float t = 2.0f * (std::log(16384.0f - c * c) / lnTop - 1.0f) + 1.0f;
    // The second half mirrors the first about 1: entry 1 is about 0.14, entry 128 is 1 and entry
    // 255 about 1.86.
    if (j > 128) t = 2.0f - t;
    table[j] = t;
  }
}

// atan2(z, -x) folded into 0..pi, in ten-thousandths.
int16_t PhaseOf(const CrowdPerson& person) {
  const float x = person.placement ? (*person.placement)(3, 0) : 0.0f;
  const float z = person.placement ? (*person.placement)(3, 2) : 0.0f;
  float angle = std::atan2(z, -x);
  // Opposite points of the arena share a phase, so one front sweeps both sides at once: z = 1 and
  // z = -1 at x = 0 both give 15707.
  if (angle < 0.0f) angle += std::numbers::pi_v<float>;
  if (angle >= std::numbers::pi_v<float>) angle -= std::numbers::pi_v<float>;
  return static_cast<int16_t>(angle * kPhaseScale);
}

int Frame(const CrowdPerson& person) { return person.state ? CROWD_Frame(*person.state) : 0; }
void SetFrame(CrowdPerson& person, int frame) {
  if (person.state) CROWD_SetFrame(person.state, frame);
}

bool Animates() { return controller && controller->clips && controller->clips->Bound(); }

// The persons the half selector steps this update.
void Half(int* half, int* from, int* to) {
  *half ^= 1;
  *from = *half * controller->count / 2;
  *to = (*half + 1) * controller->count / 2;
}

void NormalStep(int advance) {
  // The table position moves one entry every three frames, and the cast wraps it at 256.
  controller->beat = static_cast<uint8_t>(controller->frame / 3);
  int from, to;
  // The halves alternate, so a person steps every second update; with five persons one half is 0-1
  // and the other 2-4.
  Half(&normalHalf, &from, &to);
  if (!Animates()) return;
  for (int i = from; i < to; ++i) {
    CrowdPerson& person = controller->persons[i];
    const int frame = Frame(person) + advance;
    SetFrame(person, frame);
    if (frame > person.endFrame)
      CrowdControl::SetClip(&person, CrowdControl::NextClip(person.clip, CrowdControl::EffectiveExcitement(person)));
  }
}

// Tests the half-open arc from previous up to current. When the front has wrapped, as from 31000
// to 200, the arc is 31000 and above together with 0 to 199; equal fronts give an empty arc.
bool InArc(int16_t phase, int16_t previous, int16_t current) {
  if (current >= previous) return phase >= previous && phase < current;
  return phase >= previous || phase < current;
}

void WaveStep() {
  Controller& c = *controller;
  c.beat = static_cast<uint8_t>(c.frame);
  int from, to;
  Half(&waveHalf, &from, &to);
  c.progress += kWaveStep;
  if (c.progress > std::numbers::pi_v<float>) {
    c.progress -= std::numbers::pi_v<float>;
    if (++c.rounds > kWaveRounds) {
      c.progress = 0.0f;
      c.wave = false;
      return;
    }
  }
  // The front moves every second update so that both halves are tested against the same arc;
  // moving it each time would let each half miss every other arc. The first arc of a wave runs
  // from 0 to about 419.
  if (waveHalf == 0) {
    c.previousFront = c.currentFront;
    c.currentFront = static_cast<int16_t>(std::lround(c.progress * kPhaseScale));
  }
  if (!Animates()) return;
  for (int i = from; i < to; ++i) {
    CrowdPerson& person = c.persons[i];
    const int f = Frame(person) + 1;
    // The counter is 0 when idle, counts up from 1 once the front has passed, and from -30 after a
    // wave clip. The cap of 127 keeps it within int8_t.
    if (person.waveCounter != 0) {
      person.waveCounter = static_cast<int8_t>(std::min(person.waveCounter + 1, 127));
    } else if ((person.randomByte & 63) != 0 && InArc(person.phase, c.previousFront, c.currentFront)) {
      // Bytes with the low six bits clear (0, 64, 128 and 192) never get here, so those persons
      // sit the wave out.
      person.waveCounter = 1;
    }
    if (f <= person.endFrame) {
      SetFrame(person, f);
      continue;
    }
    const float e = CrowdControl::EffectiveExcitement(person);
    const int counter = person.waveCounter;
    if (person.clip == kCrowdWave) {
      // While the counter is below zero the front cannot catch the person again; this ends after
      // 30 steps or at the next clip's end.
      person.waveCounter = kWaveCoolDown;
      CrowdControl::SetClip(&person, CrowdControl::NextClip(person.clip, e));
    } else if (counter == 0) {
      CrowdControl::SetClip(&person, CrowdControl::NextClip(person.clip, e));
    } else if (counter >= 1 && counter <= kWaveArmedLast) {
      // Seated persons join here. Bytes with the low six bits clear were never armed, so 32, 96,
      // 160 and 224 are the ones that stand up instead of waving. Persons in other clips move on
      // normally and stay armed.
      if (person.clip == kCrowdSitIdle || person.clip == kCrowdClap || person.clip == kCrowdStandToSit)
        CrowdControl::SetClip(&person, (person.randomByte & 31) == 0 ? kCrowdSitToStand : kCrowdWave);
      else
        CrowdControl::SetClip(&person, CrowdControl::NextClip(person.clip, e));
    } else {
      CrowdControl::SetClip(&person, CrowdControl::NextClip(person.clip, e));
      // The person was cooling down, or its clip ended after step 14, too late to join; zero lets
      // the next front catch it.
      person.waveCounter = 0;
    }
  }
}

void ClampToOne() { excitement = std::min(excitement, 1.0f); }

}  // namespace

void CrowdControl::Init() {
  ArenaComponents* arena = ArenaComponents::Get();
  CrowdComponent* crowd = arena ? arena->crowd : nullptr;
  if (crowd) {
    Init(crowd->GetPersons(), crowd->GetPersonCount(), &crowd->clipTable);
  } else {
    Init(nullptr, 0, nullptr);
  }
}

void CrowdControl::Init(CrowdPerson* persons, int count, const CrowdClipTable* clips) {
  Shutdown();
  controller = new (std::nothrow) Controller;
  if (!controller) {
    PRINT_print(PRINT_GRAPHICS, "CrowdControl::Init - no room for the controller\n");
    return;
  }
  controller->persons = persons;
  controller->count = persons ? std::max(count, 0) : 0;
  controller->clips = clips;
  excitement = CROWD_EXCITEMENT_START;
  record = savedRecord = ReplayRecordWords{};
  relevelPending = false;
  normalHalf = waveHalf = 0;
  FillWaveTable(controller->waveTable);
  const CrowdClip* clap = clips && clips->Bound() ? clips->Clip(kCrowdClap) : nullptr;
  for (int i = 0; i < controller->count; ++i) {
    CrowdPerson& person = persons[i];
    person.randomByte = static_cast<uint8_t>(RUNTIME_rand() % 256);
    person.phase = PhaseOf(person);
    person.waveCounter = 0;
    if (!clap) continue;
    person.clip = kCrowdClap;
    // A random offset keeps the claps out of step. Bind accepts a clip only when last is above
    // first, so the divisor is at least 1; a range of 11 to 41 and byte 200 give frame 31.
    SetFrame(person, clap->first + person.randomByte % (clap->last - clap->first));
    person.endFrame = static_cast<int16_t>(clap->last);
  }
  EVENTS_SetGroupHandler(EVENT_GROUP_CROWD, OnGameEvent);
}

bool CrowdControl::IsInitialised() { return controller != nullptr; }

void CrowdControl::Shutdown() {
  if (controller) EVENTS_SetGroupHandler(EVENT_GROUP_CROWD, nullptr);
  delete controller;
  controller = nullptr;
  excitement = 0.0f;
}

bool CrowdControl::RegisterReplayProvider() {
  provider = DataProviderManager::Register(RecordReplay, PlayReplay, OnReplayMode, "Crowd");
  if (!provider) PRINT_print(PRINT_GENERAL, "CrowdControl::RegisterReplayProvider - the recorder refused \"Crowd\"\n");
  return provider != nullptr;
}

void CrowdControl::Update() {
  if (!controller) return;
  if (controller->hold > 0) {
    --controller->hold;
    return;
  }
  ++controller->frame;
  excitement -= kDecay;
  if (excitement < CROWD_EXCITEMENT_FLOOR) excitement = CROWD_EXCITEMENT_FLOOR;
  record = {controller->frame, excitement};
  if (controller->wave)
    WaveStep();
  else
    NormalStep(1);
}

void CrowdControl::SetExcitement(float value) {
  if (controller) excitement = value;
}

void CrowdControl::SetWave(bool on) {
  if (!controller) return;
  if (controller->wave && !on) {
    controller->wave = false;
    for (int i = 0; i < controller->count; ++i) controller->persons[i].waveCounter = 0;
  } else if (!controller->wave && on) {
    controller->wave = true;
    controller->progress = 0.0f;
    controller->rounds = 0;
    controller->previousFront = controller->currentFront = 0;
    excitement = 0.0f;
  }
}

void CrowdControl::Hold(int frames) {
  if (controller && frames >= 0) controller->hold = std::min(frames, CROWD_MOST_HELD);
}

void CrowdControl::SetClip(CrowdPerson* person, int clip) {
  // This local is a clip and hides the replay record of the same name. An index outside the table
  // gives null and leaves the person as it was.
  const CrowdClip* record = controller && controller->clips ? controller->clips->Clip(clip) : nullptr;
  if (!person || !record) return;
  person->clip = static_cast<uint8_t>(clip);
  SetFrame(*person, record->first);
  person->endFrame = static_cast<int16_t>(record->last);
}

// A settled clip compares e with 0.38, 0.55 and 0.75; a transition goes to its target whatever e
// is. At a steady 0.6 a sitter passes through sit-to-clap, clap, sit-to-stand, cheer and
// cheer-to-stand-clap, and then stays at stand-clap.
int CrowdControl::NextClip(int clip, float e) {
  switch (clip) {
    case kCrowdSitIdle: return e >= 0.38f ? kCrowdSitToClap : kCrowdSitIdle;
    case kCrowdWave: return kCrowdSitIdle;
    case kCrowdClap: return e >= 0.55f ? kCrowdSitToStand : e < 0.38f ? kCrowdClapToSit : kCrowdClap;
    case kCrowdStandClap: return e >= 0.75f ? kCrowdStandClapToCheer : e < 0.55f ? kCrowdStandToSit : kCrowdStandClap;
    case kCrowdCheer: return e < 0.75f ? kCrowdCheerToStandClap : kCrowdCheer;
    case kCrowdSitToClap: return kCrowdClap;
    case kCrowdClapToSit: return kCrowdSitIdle;
    case kCrowdSitToStand: return kCrowdCheer;
    case kCrowdStandToSit: return kCrowdSitIdle;
    case kCrowdCheerToStandClap: return kCrowdStandClap;
    case kCrowdStandClapToCheer: return kCrowdCheer;
    default: return clip;
  }
}

float CrowdControl::EffectiveExcitement(const CrowdPerson& person) {
  if (!controller) return 0.0f;
  return controller->waveTable[(controller->beat + person.randomByte) & 255] * excitement;
}

// Jumps straight to a settled clip, because after a leap of the frame counter the old clips no
// longer fit the excitement.
void CrowdControl::Relevel() {
  if (!controller) return;
  controller->beat = static_cast<uint8_t>(controller->frame / 3);
  if (!Animates()) return;
  for (int i = 0; i < controller->count; ++i) {
    CrowdPerson& person = controller->persons[i];
    const float e = EffectiveExcitement(person);
    const int clip = e >= 0.75f ? kCrowdCheer : e >= 0.55f ? kCrowdStandClap : e >= 0.38f ? kCrowdClap : kCrowdSitIdle;
    SetClip(&person, clip);
    const CrowdClip* played = controller->clips->Clip(clip);
    SetFrame(person, played->first + person.randomByte % (played->last - played->first));
  }
}

void CrowdControl::OnGameEvent(const GameEvent& event) {
  if (!controller || !event.payload) return;
  const auto* bytes = static_cast<const uint8_t*>(event.payload);
  switch (event.kind) {
    case 22:
      excitement += bytes[19] == 0 ? 0.9f : 0.05f;
      break;
    case 25: {
      int32_t cause;
      std::memcpy(&cause, bytes + 8, sizeof cause);
      if (cause != 9) excitement += 0.25f;
      break;
    }
    case 36:
      excitement += bytes[0] == 0 ? 0.3f : 0.1f;
      break;
    case 57:
      if (excitement < 0.75f) excitement += 0.1f;
      break;
    default:
      return;
  }
  ClampToOne();
}

void CrowdControl::RecordReplay() {
  if (provider) provider->Submit(&record, CROWD_RECORD_BYTES, 0);
}

void CrowdControl::PlayReplay(const ReplayPlaybackInfo* info) {
  if (!controller || !info || !info->payload || info->size < CROWD_RECORD_BYTES) return;
  std::memcpy(&record, info->payload, CROWD_RECORD_BYTES);
  controller->frame = record.frame;
  excitement = record.excitement;
  // The first record after the switch places the persons afresh, since their live clips need not
  // match the replayed excitement.
  if (relevelPending) {
    relevelPending = false;
    Relevel();
  }
  NormalStep(1);
}

void CrowdControl::OnReplayMode(int mode) {
  if (mode == kModePlaybackA || mode == kModePlaybackB) {
    savedRecord = record;
    relevelPending = true;
  } else if (mode == kModeLive) {
    record = savedRecord;
    excitement = savedRecord.excitement;
    if (controller) {
      controller->frame = savedRecord.frame;
      // Runs after the frame and excitement are back, because both feed the effective excitement.
      Relevel();
    }
    relevelPending = false;
  }
}

float CrowdControl::Excitement() { return excitement; }
bool CrowdControl::WaveOn() { return controller && controller->wave; }
int CrowdControl::HoldFrames() { return controller ? controller->hold : 0; }
int32_t CrowdControl::FrameCounter() { return controller ? controller->frame : 0; }
float CrowdControl::WaveTable(int index) {
  return controller && index >= 0 && index < CROWD_WAVE_TABLE ? controller->waveTable[index] : 0.0f;
}
void CrowdControl::ReplayRecord(int32_t* frame, float* value) {
  *frame = record.frame;
  *value = record.excitement;
}
