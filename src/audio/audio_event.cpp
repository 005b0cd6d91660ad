/*
 * Turns an event id with up to seven integers into calls of the sound module. AUDIO_Event gathers
 * its variable arguments for AUDIO_EventArgs, which records the event, thins out rapid repeats of
 * id 96, finds the id's table row and lets act carry it out under the sound lock. Anthem and fight
 * calls stay in slots of the shared state until they are released, while calls made through play
 * are released as soon as they start. Volume variables are refreshed after the call, and ceremony
 * music starts last, once the lock is given back.
 */
#include "audio/audio_event.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "audio/audio_mix.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/music_cues.h"
#include "audio/sound_objects.h"
#include "audio/stream_channels.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/state/match_state.h"
#include "platform/app/game_main.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "sound/core/sound.h"

namespace {

constexpr int kMostArguments = 7;
constexpr int32_t kDroppedId = 30;
constexpr int32_t kLimitedId = 96;
// In AUDIO_Ticks units: hits of id 96 closer together than this count as one run.
constexpr uint32_t kRunGap = 25;
constexpr int kRunLimit = 4;
// Longer than kRunGap, so the first hit let through after a block opens a new run.
constexpr uint32_t kBlockTicks = 100;
constexpr int32_t kTrophyCue = 43;
constexpr int32_t kPresentationCue = 31;
constexpr float kCeremonyMusicShare = 0.45f;
constexpr int kMusicChannel = 2;
// With kAnthems this accepts team ids 34 to 53 as anthem numbers 0 to 19; other teams get no
// anthem.
constexpr int kAnthemBase = 34;
constexpr int kAnthems = 20;

// What a table row does beyond (or instead of) playing its function.
enum class Act {
  kPlay,          // call the function with arguments 1..p, release at once
  kSilent,        // accepted without a sound
  kSlapFixed,     // 123: intensity 1000
  kCollision,     // 144: arguments 4, 2, 3, 1
  kExpulsion,     // 146: only on a draw below 50
  kPunchImpact,   // 148: then maybe a crowd reaction
  kPuckDrop,      // 113: releases the goal reaction first
  kIntroTune,     // 61-65, 167: releases the menu loop first
  kOhHigh,        // 29
  kGoalCrowd,     // 33
  kCheer,         // 164-166
  kCueThenCheer,  // 142
  kCup,           // 1110: not once the match is decided
  kTrophy,        // 1112
  kPresentation,  // 1113
  kAnthem,        // 1114
  kFight,         // 1115-1117: held in its own slot
  kFrontEndPlay,  // 1072
};

// One event id's entry. The acts kOhHigh, kGoalCrowd, kCheer and kCueThenCheer call crowd helpers
// instead of the function named here, so changing the function in such a row does not change what
// is heard.
struct Row {
  int32_t id;
  AudioFn function;
  Act act;
};

#define PLAY(id, name) {id, AudioFn::name, Act::kPlay}
#define DO(id, name, act) {id, AudioFn::name, Act::act}
// Global_Pause only fills the column: act looks up its shape but plays nothing for these rows, nor
// for the trophy and presentation rows that name it too.
#define SILENT(id) {id, AudioFn::Global_Pause, Act::kSilent}

// Ids must stay unique, since findRow takes the first match. Removing a silent row is not neutral:
// an unknown id returns early, while a silent one still reaches the printout and the volume
// refresh.
const Row kRows[] = {
    // Front-end and menu sounds.
    PLAY(1, FESFX_OK), PLAY(3, FESFX_OK), PLAY(1068, FESFX_OK), PLAY(5, FESFX_Back), PLAY(9, FESFX_Random),
    PLAY(1066, FESFX_Random), PLAY(17, FESFX_Warning), PLAY(1071, FESFX_Warning), PLAY(1074, FESFX_Warning),
    PLAY(1064, FESFX_Select), PLAY(1065, FESFX_Toggle), PLAY(1067, FESFX_Switch), PLAY(1069, FESFX_Type),
    PLAY(1070, FESFX_Slider), PLAY(1073, FESFX_LeftRight), DO(1072, FESFX_Play, kFrontEndPlay),
    PLAY(1075, FESFX_C_FlyInA), PLAY(1076, FESFX_C_FlyOutA), PLAY(1077, FESFX_C_FlyInB), PLAY(1078, FESFX_C_FlyOutB),
    PLAY(1079, FESFX_C_FlyInC), PLAY(1080, FESFX_C_FlyOutC), PLAY(1081, FESFX_C_FlyInD), PLAY(1082, FESFX_C_FlyOutD),
    PLAY(1083, FESFX_C_FlyInE), PLAY(1084, FESFX_C_FlyOutE), PLAY(1085, FESFX_C_FlyInF), PLAY(1086, FESFX_C_FlyInG),
    PLAY(1087, FESFX_C_CrashIn), PLAY(1088, FESFX_C_SlideInA), PLAY(1089, FESFX_C_SlideOutA),
    PLAY(1090, FESFX_C_PopUp), PLAY(1091, FESFX_C_SlideInB), PLAY(1092, FESFX_C_SlideOutB),
    PLAY(1093, FESFX_PC_NewLink), PLAY(1094, FESFX_PC_GridSelect), PLAY(1095, FESFX_PC_DropListOpen),
    PLAY(1096, FESFX_PC_DropListClose), PLAY(1097, FESFX_PC_ChatMessage), PLAY(1098, FESFX_PC_MessageWaiting),
    PLAY(1099, FESFX_PC_Button), PLAY(1100, FESFX_PC_DeleteLink), PLAY(1101, FESFX_PC_JoinGame),
    PLAY(1102, FESFX_PC_LogIn), PLAY(1103, FESFX_PC_TradePlyer), PLAY(1104, FESFX_PC_SendMessage),
    PLAY(1105, FESFX_PC_Tab), PLAY(1106, FESFX_PC_Lock), PLAY(1107, FESFX_PC_DragDrop), PLAY(1109, SFX_MenuChant),
    PLAY(1118, SFX_MenuGoalHorn), PLAY(1119, SFX_MenuPeriodHorn), PLAY(1120, SFX_Bell), PLAY(67, Sfx_FeSlider),
    PLAY(69, Sfx_FeTyping), PLAY(71, Sfx_MenuSelect), PLAY(72, Sfx_MenuMove),
    // Gameplay sounds.
    PLAY(74, Sfx_Whistle), PLAY(76, Sfx_StickSlap), PLAY(77, Sfx_StickSave), PLAY(78, Sfx_StickHitPost),
    PLAY(79, Sfx_StickHitGoaliePad), PLAY(80, Sfx_WristShot), PLAY(81, Sfx_StickDrop), PLAY(82, Sfx_SlapShot),
    PLAY(83, Sfx_SkateStroke), PLAY(84, Sfx_SkateStops), PLAY(85, Sfx_SkateScrape), PLAY(86, Sfx_SkateSave),
    PLAY(87, Sfx_SkateLand), PLAY(88, Sfx_SkateCarvs), PLAY(91, Sfx_PuckHitPost), PLAY(93, Sfx_PuckHitNet),
    PLAY(94, Sfx_PuckHitIce), PLAY(95, Sfx_PuckHitGlass), PLAY(96, Sfx_PuckHitBoards), PLAY(103, Sfx_PeriodlHorn),
    PLAY(104, Sfx_Pass), PLAY(105, Sfx_PassReceive), PLAY(106, Sfx_PadSave), PLAY(108, Sfx_GoalieSkateScrape),
    PLAY(109, Sfx_GoalHorn), PLAY(110, Sfx_GloveSave), PLAY(111, Sfx_GlassBreak), DO(113, Sfx_FaceOffPuckDrop, kPuckDrop),
    PLAY(114, Sfx_FaceOffJostle), PLAY(115, Sfx_EOPComing), PLAY(116, Sfx_Door), PLAY(117, Sfx_ChestSave),
    PLAY(118, Sfx_BlockerSave), PLAY(120, Sfx_Warning), PLAY(121, Sfx_HeelToeTurn), PLAY(122, SFX_PuckHitGolieMask),
    DO(123, Sfx_SlapShot, kSlapFixed), PLAY(128, Sfx_StickHit), PLAY(132, Sfx_StoryUgiStart),
    PLAY(137, Sfx_GoalieStickSlap), PLAY(138, Sfx_DropGloves), PLAY(139, SFX_STICKDROPGOALIE),
    DO(144, sfx_playercollisions, kCollision), DO(146, sfx_expultions, kExpulsion), PLAY(147, sfx_punchthrow),
    DO(148, sfx_punchimpact, kPunchImpact),
    // Crowd, arena and ceremony.
    DO(29, C_OHhigh_event, kOhHigh), PLAY(31, C_ShootEvent), PLAY(32, C_breakaway), PLAY(36, C_BooEvent),
    PLAY(39, C_IntroEvent), PLAY(48, CseAmb_GlobalScriptEnd), DO(33, C_GoalEvent, kGoalCrowd),
    DO(61, CAmb_IntroTune1, kIntroTune), DO(62, CAmb_IntroTune2, kIntroTune), DO(63, CAmb_IntroTune3, kIntroTune),
    DO(64, CAmb_IntroTune4, kIntroTune), DO(65, CAmb_IntroTune5, kIntroTune), DO(167, CAmb_IntroTune6, kIntroTune),
    DO(142, C_CheerMed_Event, kCueThenCheer), DO(164, C_CheerLowEvent, kCheer), DO(165, C_CheerMed_Event, kCheer),
    DO(166, C_CheerHighEvent, kCheer), PLAY(1108, C_Countdown), DO(1110, SFX_VarrowCup, kCup),
    PLAY(1111, SFX_GoldMedal), DO(1112, Global_Pause, kTrophy), DO(1113, Global_Pause, kPresentation),
    DO(1114, CAmb_Anthems, kAnthem), DO(1115, C_FightStart, kFight), DO(1116, C_FightWin, kFight),
    DO(1117, C_FightLose, kFight), SILENT(1121), SILENT(1122), SILENT(1123),
    // Accepted without a sound.
    SILENT(25), SILENT(27), SILENT(28), SILENT(34), SILENT(35), SILENT(37), SILENT(40), SILENT(41), SILENT(42),
    SILENT(43), SILENT(44), SILENT(45), SILENT(46), SILENT(47), SILENT(50), SILENT(51), SILENT(52), SILENT(54),
    SILENT(59), SILENT(66), SILENT(75), SILENT(89), SILENT(90), SILENT(92), SILENT(97), SILENT(98), SILENT(99),
    SILENT(100), SILENT(101), SILENT(102), SILENT(107), SILENT(112), SILENT(124), SILENT(125), SILENT(126),
    SILENT(127), SILENT(130), SILENT(131), SILENT(133), SILENT(134), SILENT(135), SILENT(136), SILENT(140),
    SILENT(141), SILENT(143), SILENT(145), SILENT(149), SILENT(1000), SILENT(1020), SILENT(1021), SILENT(1023),
    SILENT(1028), SILENT(1029), SILENT(1030), SILENT(1031), SILENT(1040), SILENT(1050), SILENT(1051), SILENT(1054),
    SILENT(1055), SILENT(1056),
};

#undef PLAY
#undef DO
#undef SILENT

// The second numbering of the gameplay sounds: 1001 to 1063 and their ids.
struct Twin {
  int32_t twin, id;
};
// The offset between the numberings is not constant (1001 stands for 67, 1063 for 148), so each
// pair is listed. Numbers in the range that are missing here either have a silent row of their own
// or, like 1005, are unknown.
const Twin kTwins[] = {{1001, 67},  {1002, 69},  {1003, 71},  {1004, 72},  {1006, 74},  {1007, 76},  {1008, 77},
                       {1009, 78},  {1010, 79},  {1011, 80},  {1012, 81},  {1013, 82},  {1014, 83},  {1015, 84},
                       {1016, 85},  {1017, 86},  {1018, 87},  {1019, 88},  {1022, 91},  {1024, 93},  {1025, 94},
                       {1026, 95},  {1027, 96},  {1032, 103}, {1033, 104}, {1034, 105}, {1035, 106}, {1036, 108},
                       {1037, 109}, {1038, 110}, {1039, 111}, {1041, 113}, {1042, 114}, {1043, 115}, {1044, 116},
                       {1045, 117}, {1046, 118}, {1047, 120}, {1048, 121}, {1049, 122}, {1052, 128}, {1053, 132},
                       {1057, 137}, {1058, 138}, {1059, 139}, {1060, 144}, {1061, 146}, {1062, 147}, {1063, 148}};

const Row* findRow(int32_t id) {
  // The loop may run on after a match: the replacement ids all lie below 1001, so none is
  // translated twice.
  for (const Twin& twin : kTwins)
    if (twin.twin == id) id = twin.id;
  for (const Row& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

// Run counter for id 96: the tick of the last hit let through, the hits in the current run, and
// the tick before which further hits are dropped.
struct Limiter {
  uint32_t last = 0;
  int run = 0;
  uint32_t blockUntil = 0;
};

// All that outlives a single event. A non-null slot means a call is still held, and the trophy and
// presentation flags mean that music was already started.
struct EventState {
  Limiter limiter;
  AudioEventRecord records[AUDIO_EVENT_RECORDS] = {};
  int recordCount = 0;
  bool trophy = false;
  bool presentation = false;
  bool menuMusicRefresh = false;
  AudioCallRecord* menuLoop = nullptr;
  AudioCallRecord* anthem = nullptr;
  AudioCallRecord* fights[3] = {};
};
EventState state;

// The values the last played call was sent, clamped, for the print channel.
struct Sent {
  // Zero when the event played nothing through play or the function takes no parameters;
  // printHandled then shows the event's own arguments.
  int count = 0;
  int32_t values[AUDIO_MOST_PARAMETERS] = {};
};
Sent lastSent;

// Starts a call and lets go of it at once, for sounds that nobody needs to stop later. The
// parameters are copied out first because the record is given up by the release, and a call that
// yields no record leaves lastSent as it was.
void play(AudioFn function, std::initializer_list<int32_t> values) {
  AudioCallRecord* record = AUDIO_StartCall(function, values);
  if (record) {
    lastSent.count = AUDIO_FunctionShape(function).parameters;
    std::copy(record->parameters, record->parameters + lastSent.count, lastSent.values);
  }
  AUDIO_ReleaseCall(record, 1);
}

// The anthem of the team ahead (the first on a tie): its team id minus 34.
int anthemNumber() {
  const GameSetupTeam* teams = g_GameSetup.data.teams;
  // Strictly greater, so a tie picks team 0. A leading team with id 40 gives 40 - 34 = 6; the
  // result may fall outside 0..19 and the caller checks it.
  const bool second = STATS_TeamWord(1, TEAMSTAT_GOALS) > STATS_TeamWord(0, TEAMSTAT_GOALS);
  return teams[second ? 1 : 0].teamId - kAnthemBase;
}

// The event, the values its call was sent (clamped) or else its arguments,
// and the slot that holds it.
void printHandled(int32_t id, int count, const int32_t* a, const char* slot) {
  if (!PRINT_ischannel(PRINT_AUDIO)) return;
  const int32_t* shown = lastSent.count ? lastSent.values : a;
  const int n = lastSent.count ? lastSent.count : count;
  // Seven arguments fit: each takes at most 12 characters (space, sign, ten digits), 84 in all.
  char text[96] = "";
  int used = 0;
  for (int i = 0; i < n; ++i)
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), " %d", shown[i]);
  PRINT_print(PRINT_AUDIO, "AUDIO_Event %d args%s%s%s frame %u\n", id, text, slot ? " held " : "", slot ? slot : "",
              AUDIO_OutputFrame());
}

// Lets act ask for ceremony music without starting it, as AUDIO_EventArgs does that only after
// unlocking.
enum class Music { kNone, kTrophy, kPresentation };

// The row's action under the lock; the music it asks for after the lock.
Music act(const Row& row, const int32_t* a, const char** heldName) {
  const AudioFn fn = row.function;
  const int p = AUDIO_FunctionShape(fn).parameters;
  switch (row.act) {
    case Act::kPlay:
      // The function's shape, not the event's argument count, decides how many values are sent.
      // Arguments the caller left out are zero, and functions with four or more parameters get the
      // first four.
      switch (p) {
        case 0: play(fn, {}); break;
        case 1: play(fn, {a[0]}); break;
        case 2: play(fn, {a[0], a[1]}); break;
        case 3: play(fn, {a[0], a[1], a[2]}); break;
        default: play(fn, {a[0], a[1], a[2], a[3]}); break;
      }
      break;
    case Act::kSilent: break;
    // The caller's second argument is ignored in favour of the fixed intensity.
    case Act::kSlapFixed: play(fn, {a[0], 1000, a[2], a[3]}); break;
    // First and fourth change places: arguments 10, 20, 30, 40 are sent as 40, 20, 30, 10.
    case Act::kCollision: play(fn, {a[3], a[1], a[2], a[0]}); break;
    case Act::kExpulsion:
      // On a draw of 50 to 99 nothing plays, yet the event still counts as handled and is printed
      // with its own arguments.
      if (RAND_next() % 100 < 50) play(fn, {a[0], a[1], a[2]});
      break;
    case Act::kPunchImpact:
      play(fn, {a[0], a[1], a[2], a[3]});
      // One draw in four brings a reaction, and a second draw picks which: about 19 of 100 impacts
      // get crowd reaction 165 and about 6 the sound object. The second draw is made only when the
      // first succeeds, so reordering them changes how many random numbers are used.
      if (RAND_next() % 100 < 25) {
        if (RAND_next() % 100 < 75)
          AUDIO_CrowdReaction(165);
        else
          AUDIO_ManageSoundObject(1, 0, 0);
      }
      break;
    case Act::kPuckDrop:
      AUDIO_ReleaseGoalReaction();
      play(fn, {a[0], a[1]});
      break;
    case Act::kIntroTune:
      AUDIO_ReleaseHeld(&state.menuLoop);
      play(fn, {});
      break;
    case Act::kOhHigh: AUDIO_ManageSoundObject(1, 0, 0); break;
    case Act::kGoalCrowd:
      AUDIO_GoalReaction();
      *heldName = "goal";
      break;
    case Act::kCheer:
      AUDIO_CrowdReaction(row.id);
      *heldName = "cheer";
      break;
    case Act::kCueThenCheer:
      // The cue is skipped when there is no cue player, but the crowd reaction follows either way.
      if (CCuePlayer* cues = AUDIO_GetCuePlayer()) cues->SelectCue(17);
      AUDIO_CrowdReaction(165);
      *heldName = "cheer";
      break;
    case Act::kCup:
      if (!g_AD.decided) play(fn, {});
      break;
    case Act::kTrophy: return Music::kTrophy;
    case Act::kPresentation:
      // Done on each such event, even when the presentation flag is already set and
      // startCeremonyMusic will do nothing.
      AUDIO_ReleaseHeld(&state.anthem);
      return Music::kPresentation;
    case Act::kAnthem: {
      const int number = anthemNumber();
      // An anthem already held is neither restarted nor replaced, even if the other team has taken
      // the lead since. If AUDIO_StartCall returns null the slot stays empty and the next event
      // can try again.
      if (number >= 0 && number < kAnthems && !state.anthem) {
        state.anthem = AUDIO_StartCall(fn, {number});
        *heldName = "anthem";
      }
      break;
    }
    case Act::kFight: {
      // Ids 1115, 1116 and 1117 map to slots 0, 1 and 2, so the three ids must stay consecutive
      // and match the size of fights.
      const int slot = row.id - 1115;
      AUDIO_HoldCall(&state.fights[slot], fn, {});
      *heldName = "fight";
      break;
    }
    case Act::kFrontEndPlay: play(fn, {}); break;
  }
  return Music::kNone;
}

// Starts a ceremony cue once per flag; repeats do nothing until AUDIO_ClearCeremonyFlags. The
// stream is faded to 0.45 of the user's music setting, so a setting of 80 gives about 36.
void startCeremonyMusic(int32_t cue, bool* flag) {
  if (*flag) return;
  AUDIO_StartStreamCue(cue);
  AUDIO_FadeStreamVolume(kMusicChannel, FloatToInt(kCeremonyMusicShare * static_cast<float>(g_Settings.sound.musicVolume)));
  *flag = true;
}

}  // namespace

// Handles one event from start to finish. Id 30, and every id while the module is not ready, is
// dropped before it is even recorded.
void AUDIO_EventArgs(int32_t id, int32_t count, const int32_t* arguments) {
  if (id == kDroppedId || !AUDIO_IsModuleReady()) return;
  // Never more than seven arguments: the array holds no more.
  const int n = std::clamp(count, 0, kMostArguments);
  // All seven start at zero, so act may read a[0] to a[3] whatever the count, and a null array
  // simply counts as zeros.
  int32_t a[kMostArguments] = {};
  for (int i = 0; i < n && arguments; ++i) a[i] = arguments[i];
  // Records are taken before the limiter and the table lookup, so blocked and unknown events
  // appear as well. Once 20 are stored, later ones are not kept.
  if (state.recordCount < AUDIO_EVENT_RECORDS) {
    AudioEventRecord& record = state.records[state.recordCount++];
    record.id = id;
    std::copy(a, a + kMostArguments, record.arguments);
    record.count = n;
  }
  // Only hits whose fourth argument is 1 are counted or blocked; others with this id pass freely.
  if (id == kLimitedId && a[3] == 1) {
    Limiter& l = state.limiter;
    const uint32_t now = AUDIO_Ticks();
    // A blocked hit leaves last untouched, so steady hammering cannot prolong the block.
    if (now < l.blockUntil) return;
    const uint32_t gap = now - l.last;
    l.last = now;
    // A long gap starts a new run with this hit; the fifth quick hit of a
    // run is the one over the limit.
    if (gap >= kRunGap) {
      l.run = 1;
      l.blockUntil = 0;
    } else if (++l.run > kRunLimit) {
      // Hits at ticks 1000, 1010, 1020 and 1030 make a run of four. The one at 1040 still goes on,
      // but with its fourth argument changed from 1 to 2, and further ones are dropped until tick
      // 1140.
      l.blockUntil = now + kBlockTicks;
      l.run = 0;
      a[3] = 2;
    }
  }
  // From here on each way out must unlock: the unknown id, the menu refresh exit and the normal
  // end.
  SND_lock();
  const Row* row = findRow(id);
  if (!row) {
    SND_unlock();
    return;
  }
  const char* heldName = nullptr;
  // Cleared for each event, otherwise the printout could show values sent by an earlier one.
  lastSent = Sent{};
  const Music music = act(*row, a, &heldName);
  printHandled(id, n, a, heldName);
  // While the refresh flag is set, the first front-end play sound uses it up and leaves the volume
  // variables alone; the next one updates them as usual.
  if (row->act == Act::kFrontEndPlay && state.menuMusicRefresh) {
    state.menuMusicRefresh = false;
    SND_unlock();
    return;
  }
  AUDIO_UpdateMusicLevel();
  AUDIO_UpdateVolumeVariables();
  SND_unlock();
  // Comes after the volume update and the unlock, so the ceremony fade is the last level this
  // event sets.
  if (music == Music::kTrophy) startCeremonyMusic(kTrophyCue, &state.trophy);
  if (music == Music::kPresentation) startCeremonyMusic(kPresentationCue, &state.presentation);
}

// The caller must pass at least count values, each an int32_t, since va_arg cannot check them.
// Values past the seventh are not read and a negative count reads none.
void AUDIO_Event(int32_t id, int32_t count, ...) {
  const int n = std::clamp(count, 0, kMostArguments);
  int32_t a[kMostArguments] = {};
  va_list list;
  va_start(list, count);
  for (int i = 0; i < n; ++i) a[i] = va_arg(list, int32_t);
  va_end(list);
  AUDIO_EventArgs(id, n, a);
}

int AUDIO_EventRecordCount() { return state.recordCount; }

// An index outside 0..19 gives the nearest entry. Entries at or past AUDIO_EventRecordCount are
// still zero or left over from before a reset.
const AudioEventRecord& AUDIO_EventRecordAt(int index) {
  return state.records[std::clamp(index, 0, AUDIO_EVENT_RECORDS - 1)];
}

void AUDIO_ClearCeremonyFlags() { state.trophy = state.presentation = false; }
bool AUDIO_TrophyMusicStarted() { return state.trophy; }
bool AUDIO_PresentationMusicStarted() { return state.presentation; }

// Hands out the slot itself, so a caller can store a call in it; an intro tune or
// AUDIO_ReleaseEventSlots then releases what it holds.
AudioCallRecord** AUDIO_MenuLoopSlot() { return &state.menuLoop; }

// Empties the loop, anthem and fight slots but keeps the ceremony flags, so music already started
// is not started again.
void AUDIO_ReleaseEventSlots() {
  AUDIO_ReleaseHeld(&state.menuLoop);
  AUDIO_ReleaseHeld(&state.anthem);
  for (AudioCallRecord*& fight : state.fights) AUDIO_ReleaseHeld(&fight);
}

bool AUDIO_IsAnthemHeld() { return state.anthem != nullptr; }
void AUDIO_ReleaseAnthem() { AUDIO_ReleaseHeld(&state.anthem); }

void AUDIO_SetMenuMusicRefresh(bool on) { state.menuMusicRefresh = on; }
bool AUDIO_MenuMusicRefresh() { return state.menuMusicRefresh; }

// Held slots and the menu refresh flag are left alone. Old record contents stay too and are
// overwritten as the count grows again.
void AUDIO_ResetEventState() {
  state.limiter = Limiter{};
  state.recordCount = 0;
  AUDIO_ClearCeremonyFlags();
}
