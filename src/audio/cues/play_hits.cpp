// Play-by-play calls of the body: hits, checks, stick checks, checks near
// the puck, board play, scorer statistics and crowd reactions.
#include "audio/cues/play_support.h"
#include "audio/stream_channels.h"
#include "platform/math/rand.h"

using namespace play_cue;

namespace {

constexpr uint32_t kHitCueTicks = 100;
constexpr uint32_t kRepeatWindowTicks = 150;
constexpr uint32_t kBodyCheckTicks = 80;
constexpr uint32_t kScorerStatTicks = 100;
constexpr uint32_t kNearPuckTicks = 200;
constexpr float kNearPuckReach = 480.0f;
constexpr int32_t kBoardsClockGap = 30;
constexpr int32_t kBoardsPlayState = 30;
constexpr int32_t kBoardsCue = 30;
constexpr int32_t kBoardsCheer = 29;
constexpr float kBoardsLateral = 900.0f;
constexpr float kSideLateral = 480.0f;
constexpr float kNearDistance = 1200.0f;
constexpr float kFarDistance = 3120.0f;
constexpr int32_t kRepeatMask = 514;
constexpr int32_t kUserHitPlayer = 0x20, kUserHitter = 0x20000, kCarrierHit = 0x100;

void postHitCue(int32_t hitPlayer, int32_t hitter, int32_t contextDistance) {
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  if (Within(play.hitCue, kHitCueTicks)) return;
  const uint32_t now = AUDIO_Ticks();
  // Stamped before either post, so a goalie's call starts the 100-tick wait too. The player and
  // end time for a repeat are likewise kept for goalies.
  play.hitCue = now;
  const CueMatchView& match = AUDIO_CueMatch();
  ShotContext context = AUDIO_ShotContext(match, hitPlayer, hitter);
  if (contextDistance != 0) context.distance = contextDistance;
  play.repeatEnd = now + kRepeatWindowTicks;
  play.repeatPlayer = hitPlayer;
  if (IsGoalie(match, hitPlayer)) {
    CUE_Post(PLAY_GOALIE_HIT, {AUDIO_GetVoice(), Speech(hitPlayer), Speech(hitter)});
    return;
  }
  const int32_t third = (context.kind & (kUserHitPlayer | kUserHitter)) != 0 ? 2 : AUDIO_GetVoice();
  // For a repeat, 514 replaces the whole situation mask, so score, period and penalties are not
  // passed on.
  const int32_t mask = play.repeat && play.repeatByte != 0 ? kRepeatMask : (context.situation | 0x80);
  // AUDIO_ShotContext gives only odd distances, so a 2 can come only from the override of
  // AUDIO_OnCheckStick. It goes out as 3 because of the low bit, with the kind mask sent as 0.
  CUE_Post(PLAY_HIT_CALL, {Speech(hitPlayer), Speech(hitter), third, mask, context.distance | 1,
                           context.distance == 2 ? 0 : context.kind, play.repeatByte});
}

// The board mask of a player's place on the ice.
int32_t boardsMask(const CueMatchView& match, int32_t player) {
  const float along = match.lengthZ[player], across = match.lateralX[player];
  const float side = across < 0.0f ? -across : across;
  // Between the blue lines no other bits are added, so in AUDIO_OnBoards a mask of exactly 1 means
  // a player there without the puck.
  if (along > -match.blueLine && along < match.blueLine) return player == match.puckCarrier ? 3 : 1;
  // The bits add up: past the positive blue line, 950 from the middle, with 40 seconds left in
  // period 2 and a penalty running, the mask is 16 + 128 + 256 + 512 = 912.
  int32_t mask = along > 0.0f ? 0x10 : 0x20;
  if (side > kBoardsLateral) mask |= 0x80;
  else if (side > kSideLateral) mask |= 8;
  if (match.period == 2 && match.seconds < 60) mask |= 256;
  if (match.penaltyCount > 0) mask |= 512;
  return mask;
}

}  // namespace

ShotContext AUDIO_ShotContext(const CueMatchView& match, int32_t hitPlayer, int32_t hitter) {
  ShotContext context;
  const float distance = static_cast<float>(match.puckDistance);
  // Three bands result: 1000 gives 3, 2000 gives 1 and 3500 gives 1 + 4 = 5. Exactly 1200 and
  // exactly 3120 both belong to the middle one.
  context.distance = distance < kNearDistance ? 3 : 1;
  if (distance > kFarDistance) context.distance += 4;
  // The handle is checked before it indexes the match arrays. Without a valid hit player the
  // situation gets neither 1024 nor 2048.
  if (CUE_CheckedHandle(hitPlayer) >= 0) {
    if (match.user[hitPlayer]) context.kind |= kUserHitPlayer;
    if (hitPlayer == match.puckCarrier) context.kind |= kCarrierHit;
    context.situation += TeamOf(hitPlayer) == match.sideValue ? 1024 : 2048;
    if (match.lengthZ[hitPlayer] < -match.blueLine) context.situation |= 0x1000;
  }
  if (CUE_CheckedHandle(hitter) >= 0 && match.user[hitter]) context.kind |= kUserHitter;
  if (match.penaltyCount > 0) context.situation |= 0x10;
  if (match.period == 2 && match.seconds < 120) context.situation |= 0x200;
  if (match.period > 2)
    context.situation |= match.teams[0].goals == match.teams[1].goals ? 0x109 : 0x100;
  return context;
}

// The 0 keeps the distance that AUDIO_ShotContext works out.
void AUDIO_HitCue(int32_t hitPlayer, int32_t hitter) { postHitCue(hitPlayer, hitter, 0); }

void AUDIO_OnHit(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.playStopped) return;
  const int32_t hit = CUE_CheckedHandle(payload.Word(0));
  const int32_t team = TeamOf(hit);
  AUDIO_SetVoice(2);
  CUE_Post(PLAY_CHECK, {Speech(hit), Speech(payload.Word(4)), AUDIO_GetVoice(), 1, TeamSpeech(team),
                        TeamSpeech(OtherTeam(team))});
  // The queue is served at once only if the engine is idle and stream 0 has stopped; otherwise the
  // event is just posted.
  if (!CUE_Busy(match) && AUDIO_IsStreamStopped(0)) CUE_Service();
}

void AUDIO_OnBodyCheck(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const CueBookkeeping& book = AUDIO_CueBookkeeping();
  // hitSet tells a real stamp from the starting value, so the first body check is not held back by
  // a low tick count. AUDIO_OnScorerStat sets both.
  if (match.playStopped || (book.hitSet && AUDIO_Ticks() - book.lastHit < kBodyCheckTicks)) return;
  const int32_t player = CUE_CheckedHandle(payload.Word(0));
  AUDIO_SetVoice(2);
  CUE_Post(PLAY_CHECK, {Speech(player), -1, 2, payload.Word(4) == 1 ? 4 : 2, TeamSpeech(TeamOf(player)), -1});
  if (TeamOf(player) == 0) CrowdEvent(kBoardsCheer);
}

void AUDIO_OnScorerStat(const GameEvent& event) {
  const CueMatchView& match = AUDIO_CueMatch();
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  if (match.playStopped || PayloadOf(event).Word(0) == 0 || CUE_Busy(match)) return;
  if (book.hitSet && AUDIO_Ticks() - book.lastHit < kScorerStatTicks) return;
  // The payload word only allows the call; the player named is the match's current one.
  const int32_t player = CUE_CheckedHandle(match.currentPlayer);
  CUE_Post(PLAY_CHECK, {Speech(player), 0, 2, 8, TeamSpeech(TeamOf(player)), 0});
  if (AUDIO_IsStreamStopped(0)) CUE_Service();
  // This starts two waits: 100 ticks for the next statistic here and 80 for AUDIO_OnBodyCheck.
  book.lastHit = AUDIO_Ticks();
  book.hitSet = true;
}

void AUDIO_OnCheck(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  // Drawn before the tests, so the byte changes even when no call follows. Remainders 0 to 50 give
  // 2, which is 51 of the 100.
  play.repeatByte = RAND_next() % 100 <= 50 ? 2 : 1;
  const int32_t hit = CUE_CheckedHandle(payload.Byte(4)), hitter = CUE_CheckedHandle(payload.Byte(3));
  if (AUDIO_CueMatch().playStopped || hit == hitter) return;
  AUDIO_HitCue(hit, hitter);
}

void AUDIO_OnCheckStick(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  // Cleared first, so the early return below does not leave an older repeat set for the next hit
  // call.
  play.repeat = false;
  const int32_t hit = CUE_CheckedHandle(payload.Half(2)), hitter = CUE_CheckedHandle(payload.Half(0));
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.playStopped || hit == hitter) return;
  const int32_t context = match.playState < 3 ? 2 : 0;
  play.repeat = play.repeatEnd != 0 && play.repeatEnd < AUDIO_Ticks() && hit == play.repeatPlayer;
  // Set before the draw because postHitCue reads it for its mask and last value. When the draw
  // makes no call, the byte is left at 1 for later.
  play.repeatByte = 2;
  if (RAND_next() % 100 <= 50) postHitCue(hit, hitter, context);
  else play.repeatByte = 1;
}

void AUDIO_OnCheckNearPuck(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t hit = CUE_CheckedHandle(payload.Half(2)), hitter = CUE_CheckedHandle(payload.Half(0));
  if (match.playStopped || hit < 0 || hit == hitter) return;
  const float dx = match.positionX[hit] - match.puckX, dz = match.positionZ[hit] - match.puckZ;
  if (dx * dx + dz * dz > kNearPuckReach * kNearPuckReach) return;
  // Pairs of argument number and wanted value: the search is for a hit call of the last 200 ticks
  // whose first two arguments name these same players.
  const int32_t pairs[4] = {0, Speech(hit), 1, Speech(hitter)};
  const int32_t since = static_cast<int32_t>(AUDIO_Ticks() - kNearPuckTicks);
  const int32_t found = AUDIO_FindRecentSoundEvent(AUDIO_SoundEventId(PLAY_HIT_CALL), since, 2, pairs);
  if (found < 0) return;
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  const int32_t mask = AUDIO_GetEventArg(found, 3);
  // A follow-up with the same mask as the last one is dropped. Otherwise the mask, distance and
  // kind of the found call are sent again, with 2 as the last value.
  if (mask == play.nearPuckMask) return;
  play.nearPuckMask = mask;
  CUE_Post(PLAY_HIT_CALL, {Speech(hit), Speech(hitter), AUDIO_GetVoice(), mask, AUDIO_GetEventArg(found, 4),
                           AUDIO_GetEventArg(found, 5), 2});
}

void AUDIO_OnBoards(const GameEvent& event) {
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t player = CUE_CheckedHandle(PayloadOf(event).Word(0));
  if (match.shootout || match.clockStopped || player < 0 || !match.boardsFacing[player]) return;
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  PlayCueBookkeeping& play = book.play;
  if (play.boardsClockSet && Difference(match.clockValue, play.boardsClock) < kBoardsClockGap) return;
  if (match.playState < kBoardsPlayState) return;
  // Stamped before the mask is compared, so an unchanged mask also starts the 30-unit gap again.
  play.boardsClock = match.clockValue;
  play.boardsClockSet = true;
  play.boardsPlayer = player;
  const int32_t mask = boardsMask(match, player);
  if (mask == book.boardsState) return;
  book.boardsState = mask;
  CUE_Post(PLAY_BOARDS, {mask, -1, AUDIO_GetVoice()});
  if (mask == 1)
    if (CCuePlayer* cues = AUDIO_GetCuePlayer()) cues->SelectCue(kBoardsCue);
}

void AUDIO_OnCrowdReaction(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  if (payload.Byte(3)) return;
  // Set before the post, whose value list reads the voice.
  AUDIO_SetVoice(2);
  CUE_Post(PLAY_CROWD_REACTION, {Speech(payload.Byte(7)), AUDIO_GetVoice()});
  CUE_Service();
}
