/*
 * Turns sound tags, presentation codes and door codes of the event dispatcher into numbered sound
 * requests with integer arguments. A tag first has to pass the director and audibility checks;
 * then its row in a table picks the argument list, filled from level, pan, the tag's extra value
 * and random draws. Presentation and door codes skip those checks and map straight to fixed
 * requests. All requests leave through one replaceable function pointer, `soundRequest`, so
 * installing another target redirects all three paths at once.
 */
#include "audio/script_sounds.h"

#include "audio/audio_event.h"
#include "audio/audio_mix.h"
#include "audio/cues/cue_match.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"

namespace {

ScriptSoundRequest soundRequest = AUDIO_EventArgs;

// The limit is inclusive: a player at exactly 288 is still heard.
constexpr float kAudibleDistance = 288.0f;
// Tags 97, 99 and 124 all become this sound and differ only in their first and last arguments.
constexpr int32_t kCollisionSound = 144;
constexpr int32_t kDoorSound = 116;

// The argument lists of the tag table. Letters: L level, P pan, E extra / 256,
// R a draw of the runtime's rand mod 1000, H and S RAND_next mod 100 and mod
// 500, B the low bit of a further RAND_next; digits are constants.
enum class Form { None, LEP, LP, PL, Slap, Slap0, LEP2, LPR, PRL0, Collision500, Collision500x4, Collision1000,
                  PeriodHorn, GoalHorn, E, P, ELPS, LPHB, LPH, EPHL };

// Both ends are inclusive, so a single id has first equal to last.
struct TagRow {
  int32_t first, last;  // ids
  Form form;
};

// The ranges don't overlap, so row order is free; a new row must keep that, because findTag
// returns the first match.
constexpr TagRow kTags[] = {
    {66, 66, Form::None},     {75, 75, Form::None},     {112, 112, Form::None},   {136, 136, Form::None},
    {138, 138, Form::None},   {74, 74, Form::LEP},      {77, 78, Form::LEP},      {80, 80, Form::LEP},
    {86, 86, Form::LEP},      {91, 95, Form::LEP},      {104, 104, Form::LEP},    {106, 106, Form::LEP},
    {110, 110, Form::LEP},    {117, 118, Form::LEP},    {122, 122, Form::LEP},    {76, 76, Form::LP},
    {79, 79, Form::LP},       {81, 81, Form::LP},       {89, 89, Form::LP},       {101, 101, Form::LP},
    {108, 108, Form::LP},     {111, 111, Form::LP},     {113, 114, Form::LP},     {128, 128, Form::LP},
    {121, 121, Form::PL},     {129, 129, Form::PL},     {82, 82, Form::Slap},     {98, 98, Form::Slap0},
    {90, 90, Form::LEP2},     {83, 85, Form::LPR},      {87, 88, Form::LPR},      {1014, 1016, Form::LPR},
    {1018, 1019, Form::LPR},  {123, 123, Form::PRL0},   {97, 97, Form::Collision500},
    {99, 99, Form::Collision500x4},                     {124, 124, Form::Collision1000},
    {103, 103, Form::PeriodHorn},                       {109, 109, Form::GoalHorn},
    {116, 116, Form::E},      {135, 135, Form::E},      {137, 137, Form::P},      {139, 139, Form::P},
    {1057, 1057, Form::P},    {1060, 1060, Form::ELPS}, {1061, 1061, Form::LPHB}, {1062, 1062, Form::LPH},
    {1063, 1063, Form::EPHL},
};

const TagRow* findTag(int32_t id) {
  for (const TagRow& row : kTags)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

// The argument array lives only until the call returns, so a receiver has to copy what it wants to
// keep.
void ask(int32_t id, std::initializer_list<int32_t> arguments) {
  soundRequest(id, static_cast<int32_t>(arguments.size()), arguments.begin());
}

int32_t rand1000() { return RUNTIME_rand() % 1000; }
int32_t drawBelow(int32_t modulo) { return static_cast<int32_t>(RAND_next() % static_cast<uint32_t>(modulo)); }

}  // namespace

void AUDIO_SetScriptSoundRequest(ScriptSoundRequest next) { soundRequest = next ? next : AUDIO_EventArgs; }

// While play is stopped only the highlighted players count, and distance is ignored. Otherwise the
// two selected players are heard at any distance and the rest only near the puck.
bool AUDIO_IsPlayerAudible(int32_t handle) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.playStopped) {
    // Negative entries are skipped, so a handle of -1 can't match one of them.
    for (int32_t highlighted : match.highlighted)
      if (highlighted >= 0 && highlighted == handle) return true;
    return false;
  }
  // This check has to come before the handle is used as an index below.
  if (CUE_CheckedHandle(handle) < 0) return false;
  // Handles run in blocks of 20 per team: handle 27 gives team 1.
  const int32_t team = handle / 20;
  // A team without a selected player is silent as a whole, even for players close to the puck.
  if (match.selected[team] < 0) return false;
  if (handle == match.selected[0] || handle == match.selected[1]) return true;
  return match.puckDistanceOf[handle] <= kAudibleDistance;  // false for NaN
}

void AUDIO_ScriptSound(int32_t handle, const float* position, int32_t soundId, int32_t extra) {
  if (!AUDIO_CueMatch().directorLive || !AUDIO_IsPlayerAudible(handle)) return;
  const TagRow* row = findTag(soundId);
  if (!row) return;
  // Without a position the request goes out with level 1 and pan 0.
  int32_t L = 1, P = 0;
  if (position) AUDIO_PositionToPanVolume(position[0], position[1], position[2], &L, &P);
  // The division truncates toward zero: 640 gives 2, and 255 gives 0.
  const int32_t E = extra / 256;
  const int32_t id = soundId;
  const CueMatchView& match = AUDIO_CueMatch();
  switch (row->form) {
    case Form::None: ask(id, {}); break;
    case Form::LEP: ask(id, {L, E, P}); break;
    case Form::LP: ask(id, {L, P}); break;
    case Form::PL: ask(id, {P, L}); break;
    case Form::Slap: ask(id, {L, 900, P, E}); break;
    case Form::Slap0: ask(id, {L, 900, P, 0}); break;
    case Form::LEP2: ask(id, {L, E, P, 2}); break;
    case Form::LPR: ask(id, {L, P, rand1000()}); break;
    case Form::PRL0: ask(id, {P, rand1000(), L, 0}); break;
    case Form::Collision500: ask(kCollisionSound, {500, L, P, 0}); break;
    case Form::Collision500x4: ask(kCollisionSound, {500, L, P, 4}); break;
    case Form::Collision1000: ask(kCollisionSound, {1000, L, P, 0}); break;
    case Form::PeriodHorn: ask(id, {match.periodHorn}); break;
    case Form::GoalHorn: ask(id, {match.goalHorn}); break;
    case Form::E: ask(id, {E}); break;
    case Form::P: ask(id, {P}); break;
    // The last argument lies between 500 and 999.
    case Form::ELPS: ask(id, {E, L, P, 500 + drawBelow(500)}); break;
    case Form::LPHB: {
      // Drawn in its own statement ahead of the low bit, so the two draws keep a fixed order in
      // the random sequence.
      const int32_t hundred = drawBelow(100);
      ask(id, {L, P, hundred, static_cast<int32_t>(RAND_next() & 1)});
      break;
    }
    case Form::LPH: ask(id, {L, P, drawBelow(100)}); break;
    case Form::EPHL: ask(id, {E, P, drawBelow(100), L}); break;
  }
}

// Codes 0 to 3 index the table; 4 and 5 both ask for sound 27, with first argument 0 or 1. Other
// codes ask for nothing.
void AUDIO_PresentationSound(int32_t code) {
  static constexpr int32_t kPlain[] = {132, 133, 112, 73};
  if (code >= 0 && code <= 3) ask(kPlain[code], {});
  else if (code == 4 || code == 5) ask(27, {code - 4, 0});
}

void AUDIO_DoorSound(int32_t code) {
  if (code == 9) ask(kDoorSound, {1});
  else if (code == 10) ask(kDoorSound, {0});
}

// The position travels through the dispatcher as an integer holding a pointer, and 0 arrives here
// as null.
void AUDIO_ScriptSoundHandler(EVArg handle, EVArg position, EVArg tag, EVArg extra) {
  AUDIO_ScriptSound(static_cast<int32_t>(handle), reinterpret_cast<const float*>(position), static_cast<int32_t>(tag),
                    static_cast<int32_t>(extra));
}
void AUDIO_EffectEventHandler(EVArg, EVArg, EVArg code, EVArg) { AUDIO_PresentationSound(static_cast<int32_t>(code)); }
void AUDIO_DoorSoundHandler(EVArg, EVArg, EVArg code, EVArg) { AUDIO_DoorSound(static_cast<int32_t>(code)); }

bool AUDIO_RegisterScriptHandlers() {
  EVAddKeyedHandler(AUDIO_SCRIPT_HANDLER_KEY, EV_SOUND_TAG, AUDIO_ScriptSoundHandler);
  EVAddKeyedHandler(AUDIO_SCRIPT_HANDLER_KEY, EV_PRESENTATION, AUDIO_EffectEventHandler);
  EVAddKeyedHandler(AUDIO_SCRIPT_HANDLER_KEY, EV_STATE_CODES, AUDIO_DoorSoundHandler);
  return true;
}

// A null handler under the same key and event clears the entry. Other events under this key, such
// as the ceremony's, are left alone.
void AUDIO_RemoveScriptHandlers() {
  EVAddKeyedHandler(AUDIO_SCRIPT_HANDLER_KEY, EV_SOUND_TAG, nullptr);
  EVAddKeyedHandler(AUDIO_SCRIPT_HANDLER_KEY, EV_PRESENTATION, nullptr);
  EVAddKeyedHandler(AUDIO_SCRIPT_HANDLER_KEY, EV_STATE_CODES, nullptr);
}
