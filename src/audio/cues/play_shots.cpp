// Play-by-play calls of the puck: shots, saves, passes, carriers, turnovers,
// goalie covers, calls on the play, breakaways and odd-man rushes.
#include <algorithm>
#include <cstring>

#include "audio/cues/cue_helpers.h"
#include "audio/cues/play_support.h"
#include "audio/stream_channels.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/synctask.h"

using namespace play_cue;

namespace {

constexpr float kWideLateral = 480.0f;
// The copy holds at most 64 bytes, and the flag word it must reach sits in bytes 20 to 23.
constexpr int32_t kSaveCopyBytes = 64;
constexpr int32_t kSaveFlagsAt = 20;
constexpr uint32_t kSaveGapTicks = 10;
constexpr uint32_t kSaveRunTicks = 250;
constexpr uint32_t kSaveHitTicks = 175;
constexpr uint32_t kReviewTicks = 300;
constexpr uint32_t kCarrierAfterPassTicks = 16;
constexpr uint32_t kCallGapTicks = 250;
constexpr uint32_t kRefereeCallTicks = 400;
constexpr int kRushTicks = 100;
// Both reaches are squared distances, 2880 * 2880 and 3360 * 3360, because carrierStillAway
// compares them with a sum of squares and takes no root.
constexpr float kBreakawayReach = 8294400.0f;
constexpr float kOddManReach = 11289600.0f;
constexpr int32_t kBreakawayFlags = 0x700;
constexpr int32_t kOddManFlags = 0x6080;

// Goalie animations of the big saves (flags 1024) and the sprawling ones (512).
bool bigSaveAnimation(int32_t a) {
  switch (a) {
    case 122: case 123: case 131: case 132: case 142: case 144: case 145: case 149: case 150: case 156: case 159:
    case 161: case 163: case 164: case 171: case 172: case 173: case 174: case 175: case 179: case 180: case 181:
    case 182: case 187: case 188: case 190: case 191: case 196: case 202: case 207: case 208:
      return true;
    default: return false;
  }
}
bool sprawlAnimation(int32_t a) { return a == 134 || a == 136 || a == 197 || a == 203; }

int32_t shotDistanceCode(int32_t distance) {
  if (distance <= 100) return 3;
  return distance >= 175 ? 5 : 1;
}

// The payload word picks a base code and a user's shot adds 1. A user's one-timer adds 8 more,
// while another shooter's gives plain 8 and drops the base. With word 2, a user's one-timer gives
// 4 + 1 + 8 = 13.
int32_t shotKindCode(const CueMatchView& match, const CuePayload& shot, int32_t shooter) {
  const int32_t word = shot.Word(16);
  int32_t kind = word == 1 ? 2 : word == 2 ? 4 : word == 3 ? 64 : 1;
  const bool user = match.user[shooter];
  if (user) ++kind;
  if (shot.Byte(1)) return user ? kind + 8 : 8;  // a one-timer
  return match.playState <= 32 ? kind + 1024 : kind;
}

// The save mask's increment for the first save flag that applies.
int32_t saveFlagBits(int32_t flags) {
  // Row order is the priority, not bit order: flags 0x18 hold both 0x10 and 8, and the 0x10 row
  // comes first, so the result is 0x20.
  static constexpr int32_t kFlags[][2] = {{2, 0x10},    {0x10, 0x20},  {8, 0x400}, {0x200, 0x200},
                                          {0x400, 0x1800}, {0x80, 0x80}, {0x40, 0x40}};
  for (const auto& row : kFlags)
    if (flags & row[0]) return row[1];
  return 0;
}

// A pending story value's code when its key is this play's, else -1.
bool keyMatches(const PendingCueValue& value, int32_t key) { return value.key >= 0 && value.key == key; }

// The side whose end holds the puck, or the side told in between.
int32_t puckEndSide(const CueMatchView& match) {
  int32_t side = -1;
  if (match.puckZ < -match.blueLine) side = 0;
  else if (match.puckZ > match.blueLine) side = 1;
  // The side picked here is returned as it stands; endsFlag swaps just a side read from the puck's
  // position.
  if (side < 0) return AUDIO_PickUserSide(match, nullptr, nullptr);
  return match.endsFlag ? 1 - side : side;
}

bool carrierStillAway(const CueMatchView& match, const RushCueValues& kept, float reach) {
  // The order matters: a negative carrier has to be turned away before it indexes the position
  // arrays below. The puck must also still be with the player the check was started for.
  if (match.whistle || kept.carrier < 0 || kept.carrier != match.puckCarrier || match.playWord192 >= 0) return false;
  const float dx = match.positionX[kept.carrier] - match.referenceX;
  const float dz = match.positionZ[kept.carrier] - match.referenceZ;
  return dx * dx + dz * dz < reach;
}

// Keeps the rush's values and starts its one check; nothing while a check runs.
void startRushCheck(SyncTask task, RushCueValues* kept, const CuePayload& payload, int32_t carrier) {
  // A rush that comes while a check is pending must not overwrite the values the task will read.
  // Voice and speech ids are taken now, so the delayed call uses those of the rush's start.
  if (SYNCTASK_has(task)) return;
  *kept = {payload.Word(16), AUDIO_GetVoice(), Speech(carrier), carrier, TeamSpeech(TeamOf(carrier))};
  SYNCTASK_add(task, kRushTicks, kRushTicks);
}

// The check's one run: it removes itself; true when the carrier is still away.
bool rushCheckPasses(SyncTask task, const RushCueValues& kept, float reach) {
  // Removal comes before the test, so the task is gone whether the carrier passes or not, and
  // startRushCheck can accept the next rush.
  SYNCTASK_remove(task);
  return carrierStillAway(AUDIO_CueMatch(), kept, reach);
}

}  // namespace

int32_t AUDIO_LateralCode(float lateral) { return lateral > kWideLateral ? 0x4000 : lateral < -kWideLateral ? 8192 : 0; }

// Adds the side bit to a base code chosen by the exact state word: lateral 500 with word 4 gives
// 0x4000 + 0x20 = 0x4020. A word with two bits set matches no case and takes the default.
int32_t AUDIO_AngleCodeOf(float lateral, int32_t stateWord) {
  const int32_t code = AUDIO_LateralCode(lateral);
  switch (stateWord) {
    case 1: return code + 0x80;
    case 2: return code + 0x20400;
    case 4: return code + 0x20;
    case 8: return code + 0x40;
    case 16: return code + 0x1000;
    case 32: case 64: return code + 0x100;
    case 128: case 256: return code + 0x10;
    case 512: case 4096: return code + 0x200;
    case 1024: return code + 2;
    case 2048: case 0x8000: return code + 0x80;
    case 8192: return code + 0x11;
    case 0x4000: return code + 0x14;
    default: return code + 0x80000;
  }
}

int32_t AUDIO_ShotAngleCode(const CueMatchView& match, int32_t handle) {
  if (CUE_CheckedHandle(handle) < 0) return AUDIO_AngleCodeOf(0.0f, 0);
  return AUDIO_AngleCodeOf(match.lateralX[handle], match.stateWord[handle]);
}

void AUDIO_OnShot(const GameEvent& event) {
  const CuePayload shot = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t shooter = CUE_CheckedHandle(shot.Half(8));
  if (match.shootout || match.playStopped || shooter < 0 || !(match.lengthZ[shooter] > 0.0f)) return;
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  book.play.shooterZ = match.lengthZ[shooter];
  const int32_t angle = AUDIO_ShotAngleCode(match, shooter);
  const int32_t kind = shotKindCode(match, shot, shooter);
  const int32_t id = Speech(shooter);
  // The third value is 1 for angle codes 2 and 16 alone, since 0x11 is already 17 and a side bit
  // adds at least 8192. AUDIO_OnShotReview reads angle and kind back by position, so the order
  // must stay.
  CUE_Post(PLAY_SHOT, {id, id, angle < 17 ? 1 : 2, angle, shotDistanceCode(match.puckDistance), kind,
                       match.wide[shooter] ? 2 : 1});
  book.lastShot = AUDIO_Ticks();
  book.shotKind = kind;
}

void AUDIO_OnShotMissed(const GameEvent& event) {
  const int32_t id = Speech(PayloadOf(event).Word(0));
  AUDIO_SetEngineChannelMode(0);
  CUE_Post(PLAY_SHOT, {id, id, 0, 0, 0, 32, 0});
}

// Sets the voice from a shot call already posted: it looks back 300 ticks for a PLAY_SHOT whose
// first value is this shooter's speech id, and leaves the voice alone when there is none.
void AUDIO_OnShotReview(const GameEvent& event) {
  const int32_t shooter = CUE_CheckedHandle(PayloadOf(event).Byte(0));
  if (shooter < 0) return;
  const int32_t pairs[2] = {0, Speech(shooter)};
  const int32_t since = static_cast<int32_t>(AUDIO_Ticks() - kReviewTicks);
  const int32_t found = AUDIO_FindRecentSoundEvent(AUDIO_SoundEventId(PLAY_SHOT), since, 1, pairs);
  if (found < 0) return;
  // Angle bit 0x20 comes from state word 4, and bit 8 is in each one-timer's kind, such as 8 or
  // 13. Either gives voice 2; a miss, with angle 0 and kind 32, gives voice 1.
  const bool hard = (AUDIO_GetEventArg(found, 3) & 0x20) || (AUDIO_GetEventArg(found, 5) & (8 | 0x10));
  AUDIO_SetVoice(hard ? 2 : 1);
}

// Posts the follow-up to a save. A pending story value with this save's key is told instead of the
// situation, the milestone before the first and second save; the mask then keeps just its base and
// side bits.
void AUDIO_ShotSaved(const CuePayload& save) {
  const CueMatchView& match = AUDIO_CueMatch();
  const CueBookkeeping& book = AUDIO_CueBookkeeping();
  const PlayCueBookkeeping& play = book.play;
  const int32_t side = save.Word(24);
  int32_t mask = side > 0 ? 8194 : side < 0 ? 8193 : 8192;
  int32_t milestoneDistance = 0, milestoneGoal = 0, firstCode = 0, secondCode = 0;
  const int32_t key = save.Word(16);
  if (keyMatches(play.saveMilestone, key)) {
    milestoneDistance = play.saveMilestone.code;
    milestoneGoal = play.saveMilestone.weight;
  } else if (keyMatches(play.firstSave, key)) {
    firstCode = play.firstSave.code;
  } else if (keyMatches(play.secondSave, key)) {
    secondCode = play.secondSave.code;
  } else {
    const bool held = (match.flowState == 6 || (match.phase[0] == 6 && match.phase[1] == 3)) && match.playState <= 20;
    // A held puck replaces the whole mask, side included, with 4. Otherwise bits are added: side 1
    // with a puck speed of 20 gives 8194 + 8 = 8202.
    if (held) mask = 4;
    else if (match.puckSpeed < 25) mask += 8;
    // Adds 0 when the call comes from AUDIO_OnSave, which clears the flag word in its copy.
    mask += saveFlagBits(save.Word(kSaveFlagsAt));
    if (book.hitSet && AUDIO_Ticks() - book.lastHit < kSaveHitTicks) mask += 0x100;
  }
  if (!match.colour) return;
  CUE_Post(PLAY_SAVE_COLOUR, {mask, milestoneDistance, milestoneGoal, secondCode, firstCode, save.Word(28)});
}

void AUDIO_OnSave(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  // Repeats within 10 ticks of the last called save are dropped. The signed read rejects a
  // negative shooter before the same byte is read unsigned below.
  if (match.playStopped || Within(play.lastSave, kSaveGapTicks) || payload.Signed(14) < 0) return;
  const int32_t shooter = CUE_CheckedHandle(payload.Byte(14));
  // The save's own copy with its save flags cleared.
  uint8_t bytes[kSaveCopyBytes] = {};
  const int32_t length = payload.Length() < kSaveCopyBytes ? payload.Length() : kSaveCopyBytes;
  for (int32_t i = 0; i < length; ++i) bytes[i] = payload.Byte(i);
  // The clamp keeps the clearing inside what was copied: a 22-byte payload has just two flag bytes
  // to clear.
  if (length > kSaveFlagsAt) std::memset(bytes + kSaveFlagsAt, 0, static_cast<size_t>(std::min(4, length - kSaveFlagsAt)));
  const CuePayload save(bytes, length);
  if (!match.activeShot) return;
  if (match.shootout || match.clockStopped) {
    if (TeamOf(shooter) == 1) CrowdEvent(kCheerHigh);
    return;
  }
  if (match.activeShotWord5 == 0 || (shooter >= 0 && match.inClose[shooter])) return;
  const bool byte4 = save.Byte(4) != 0;
  int32_t flags = byte4 ? 5 : 1;
  int32_t voice = byte4 ? 2 : 1;
  const int32_t type = save.Byte(15);
  // Each branch either replaces the starting flags, 1 or 5, or adds a bit to them. Type 15 with
  // byte 4 set gives 5 + 0x40 = 69; type 5 without it falls to the last branch and gives 2.
  if (type <= 1) {
    flags = 8;
    voice = 2;
  } else if (type >= 13 && type <= 20) {
    flags += 0x40;
  } else if (type == 23 || type == 24) {
    flags = byte4 ? 32 : 256;
  } else if (type == 21 || type == 22) {
    if (byte4) flags = 32;
  } else if (type >= 25 && type <= 27) {
    flags += 0x80;
    voice = 2;
  } else if (type >= 28 && type <= 30) {
    flags = 2;
  } else if (type >= 31 && type <= 34) {
    flags = 16;
    voice = 2;
  } else {
    flags += 1;
  }
  // Must be tested before lastSave is renewed below, or each save would count as part of a run.
  // Mode 1 is meant for this post and is set back to 0 after it.
  if (Within(play.lastSave, kSaveRunTicks)) AUDIO_SetEngineChannelMode(1);
  const int32_t goalie = CUE_CheckedHandle(save.Byte(13));
  if (IsGoalie(match, goalie)) {
    const int32_t animation = match.animation[goalie];
    const bool big = bigSaveAnimation(animation), sprawl = sprawlAnimation(animation);
    if (big || sprawl) {
      flags = big ? 1024 : 512;
      voice = 2;
      if (AUDIO_IsStreamStopped(0)) {
        AUDIO_StopStream(0);
        CUE_Fresh();
        AUDIO_SetEngineChannelMode(0);
      }
    }
  }
  play.lastSave = AUDIO_Ticks();
  CUE_Post(PLAY_SAVE, {Speech(goalie), Speech(shooter), AUDIO_HandleSpeechId(save.Byte(13)), voice, flags, save.Word(28)});
  AUDIO_SetEngineChannelMode(0);
  AUDIO_SetVoice(voice);
  if (!CUE_Busy(match)) AUDIO_ShotSaved(save);
  if (flags == 1024 && TeamOf(goalie) == 1) CrowdEvent(kCheerHigh);
}

void AUDIO_OnPass(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t passer = CUE_CheckedHandle(payload.Word(0));
  CUE_Post(PLAY_PASS, {AUDIO_GetVoice(), Speech(passer), Speech(payload.Word(4)), TeamSpeech(TeamOf(passer)),
                       AUDIO_ShotAngleCode(match, passer)});
  // AUDIO_OnPuckCarrier reads this tick and stays silent for 16 ticks, so the receiver named in
  // the pass call is not called again at once.
  AUDIO_CueBookkeeping().play.pass = AUDIO_Ticks();
  CUE_Service();
}

void AUDIO_OnPuckCarrier(const GameEvent& event) {
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  // The flag is used up by one event: the first carrier change after it was set is swallowed, and
  // the next is handled as usual.
  if (book.summaryTold) {
    book.summaryTold = false;
    return;
  }
  const CuePayload payload = PayloadOf(event);
  if (Within(book.play.pass, kCarrierAfterPassTicks)) return;
  const int32_t player = CUE_CheckedHandle(payload.Word(0));
  if ((payload.Word(4) || payload.Word(8)) && payload.Word(0) != payload.Word(12)) return;
  const CueMatchView& match = AUDIO_CueMatch();
  if (player < 0 || IsGoalie(match, player) || match.teamCount[TeamOf(player)] > 0 || match.shootout ||
      match.clockStopped)
    return;
  CUE_Post(PLAY_PUCK_CARRIER, {Speech(player), AUDIO_GetVoice(), TeamSpeech(TeamOf(player))});
}

void AUDIO_OnTurnover(const GameEvent& event) {
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t player = CUE_CheckedHandle(PayloadOf(event).Word(0));
  const int32_t s = match.sideValue == 1 ? 1 : 0;
  CUE_Fresh();
  if (player >= 0) {
    const int32_t team = TeamOf(player);
    CUE_Post(PLAY_TURNOVER, {AUDIO_GetVoice(), TeamSpeech(s), TeamSpeech(1 - s), -1, Speech(player), team == s ? 2 : 1});
    if (team == 0) CrowdEvent(kCheerLow);
  } else {
    CUE_Post(PLAY_TURNOVER_LOOSE, {AUDIO_GetVoice(), TeamSpeech(s)});
    if (s == 0) CrowdEvent(kCheerHigh);
  }
  CUE_Service();
}

void AUDIO_OnShootoutEnd(const GameEvent&) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.shootout || !match.colour) return;
  AUDIO_PeriodScoreCue(AUDIO_PickUserSide(match, nullptr, nullptr));
}

void AUDIO_OnGoalieCover(const GameEvent& event) {
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t goalie = CUE_CheckedHandle(PayloadOf(event).Word(0));
  if (!CUE_Busy(match)) CUE_Fresh();
  if (RUNTIME_rand() % 10 == 9) {
    CUE_Post(PLAY_GOALIE_FREEZE, {Speech(goalie), 64, 0});
  } else {
    const int32_t s = puckEndSide(match);
    CUE_Post(PLAY_GOALIE_COVER, {TeamSpeech(s), Speech(goalie), 2, s == TeamOf(goalie) ? 1 : 2});
  }
  if (AUDIO_GetSummaryIndex() == 1) CrowdEvent(kCheerHigh);
}

// Posts the colour line to a call. A story value with the call's key is told whether or not the
// call was posted; without one, a mask is built for posted calls and an unposted one ends
// silently.
void AUDIO_CallCue(const CuePayload& call, bool posted) {
  const CueMatchView& match = AUDIO_CueMatch();
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  const int32_t key = call.Word(2);
  int32_t mask = 0, code = 0;
  if (keyMatches(book.callValue, key)) {
    code = book.callValue.code;
  } else if (keyMatches(book.play.secondCall, key)) {
    code = book.play.secondCall.code;
  } else if (posted) {
    const bool first20 = call.Byte(0) < 20;
    // The low bits tell the side of the player in byte 0: 2 for handles below 20, else 1. Byte 28
    // picks 4 or 32 on top of a common 64, so 64 + 4 + 1 = 69.
    mask = call.Byte(28) ? (first20 ? 70 : 69) : (first20 ? 98 : 97);
    if (Within(book.play.refereeCall, kRefereeCallTicks)) {
      mask += 0x10;
      // Zero means no kept tick to Within, so one referee call marks one colour line. It is used
      // up even if colour is off and nothing is posted.
      book.play.refereeCall = 0;
    }
  } else {
    return;
  }
  if (!match.colour) return;
  CUE_Post(PLAY_CALL_COLOUR, {mask, code, 0, Speech(call.Byte(0)), Speech(call.Byte(1))});
}

void AUDIO_OnCall(const GameEvent& event) {
  const CuePayload call = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  if (match.playStopped || (!call.Byte(28) && Within(play.call, kCallGapTicks))) return;
  const int32_t second = CUE_CheckedHandle(call.Byte(1));
  int32_t flags = call.Byte(31) ? 5 : 1;
  if (call.Byte(29)) flags |= 0x10;
  if (call.Byte(30)) flags |= 0x20;
  const int32_t kind = call.Word(20);
  if (kind == 1 || kind == 2) flags |= 0x80;
  else if (kind == 3) flags += 512;
  else if (kind == 5) flags |= 0x40;
  const int32_t key = call.Word(2);
  const PendingCueValue& pending = AUDIO_CueBookkeeping().callValue;
  const bool keyed = key == -1 || keyMatches(pending, key);
  const bool marked = (call.Byte(30) && match.markedPlayer < 0) || (second >= 0 && second == match.markedPlayer);
  const bool post = keyed || marked;
  if (post)
    CUE_Post(PLAY_CALL, {Speech(call.Byte(0)), Speech(second), AUDIO_GetVoice(), flags,
                         AUDIO_LateralCode(call.Float(8))});
  // Called even when the call was not posted. A match in callValue would have made it posted, so
  // with false the one thing that can still be told is secondCall.
  AUDIO_CallCue(call, post);
  // Kept even when nothing was posted, so the gap runs from the last call that got past the
  // guards, said or not.
  play.call = AUDIO_Ticks();
}

void AUDIO_OnBreakaway(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t carrier = CUE_CheckedHandle(payload.Word(8));
  if (match.shootout || carrier < 0 || !(match.playerFlags[carrier] & kBreakawayFlags)) return;
  // startRushCheck would refuse a second check anyway; leaving here also keeps the draw and the
  // standings cue below from repeating while one is pending.
  if (SYNCTASK_has(AUDIO_BreakawayTask)) return;
  startRushCheck(AUDIO_BreakawayTask, &AUDIO_CueBookkeeping().play.breakaway, payload, carrier);
  RAND_next();  // one draw, unused: the presentation generator moves on as every peer's does
  AUDIO_StandingsCue(0);
}

int AUDIO_BreakawayTask(int, int) {
  const RushCueValues& kept = AUDIO_CueBookkeeping().play.breakaway;
  if (!rushCheckPasses(AUDIO_BreakawayTask, kept, kBreakawayReach)) return 0;
  CUE_Post(PLAY_BREAKAWAY, {kept.word, kept.team, kept.speech, kept.voice});
  CUE_PlayNow();
  return 0;
}

void AUDIO_OnOddManRush(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t carrier = CUE_CheckedHandle(payload.Word(8));
  if (match.whistle || carrier < 0 || !(match.playerFlags[carrier] & kOddManFlags)) return;
  startRushCheck(AUDIO_OddManRushTask, &AUDIO_CueBookkeeping().play.oddManRush, payload, carrier);
}

int AUDIO_OddManRushTask(int, int) {
  const RushCueValues& kept = AUDIO_CueBookkeeping().play.oddManRush;
  if (!rushCheckPasses(AUDIO_OddManRushTask, kept, kOddManReach)) return 0;
  // The same four kept values as in the breakaway call but in another order, so the two lists
  // cannot be swapped.
  CUE_Post(PLAY_ODD_MAN_RUSH, {kept.speech, kept.voice, kept.word, kept.team});
  CUE_PlayNow();
  return 0;
}
