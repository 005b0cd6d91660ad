/*
 * Turns story actions and match moments into commentary. GAMEAUDIO_OnStoryAction is the main
 * entry: it wraps the action's bytes as a payload, reads the match view and switches on the action
 * number. Some actions post a sound event at once, while others leave a keyed code in the shared
 * cue bookkeeping instead of posting. Facts that are in neither the payload nor the match view
 * come through a replaceable table of sources. The opening, shootout attempt and goal replay lines
 * have entries of their own, which build their codes from the match view and post directly.
 */
#include "audio/story_actions.h"

#include "audio/colour_commentary.h"
#include "audio/cues/cue_helpers.h"
#include "audio/cues/play_support.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/runtime/print.h"

namespace {

using play_cue::OtherTeam;
using play_cue::Speech;
using play_cue::TeamOf;
using play_cue::TeamSpeech;

int32_t engineSubjectPlayer(int32_t object) { return CStoryTeller::GetSubjectPlayer(object); }
int32_t engineStoryState(int32_t object, int32_t story) { return CStoryTeller::ObjectStoryState(object, story); }
int32_t enginePlayKind() { return CStoryTeller::PlayKind(); }
int32_t engineMilestone(int32_t player, int32_t stat, StoryMilestone* result) {
  return STORY_MilestoneDistance(player, stat, result, 0);
}

constexpr StoryActionSources kMatchSources = {engineSubjectPlayer, engineStoryState, enginePlayKind, engineMilestone,
                                              GMIsMenuActive};
const StoryActionSources* storySources = &kMatchSources;

// Commentary sound-event numbers the actions post.
constexpr int32_t kEmptyNetStory = 45;
constexpr int32_t kPowerPlayStory = 30;
constexpr int32_t kOpening = 72;
constexpr int32_t kReplayGoal = 164;
constexpr int32_t kLanguageLine = 194;
constexpr int32_t kMilestone = 219;
constexpr int32_t kCrowdStory = 222;
constexpr int32_t kGameStory = 223;
constexpr int32_t kShootoutAttempt = 225;
constexpr int32_t kShootoutCall = 226;

constexpr int32_t kGoalPayloadBytes = 100;
constexpr int32_t kPlayKindGoal = 2;
constexpr int32_t kPowerPlayStoryIndex = 3;
// Compared with the match clock alone, whatever the period: 1169 lets a milestone line through,
// 1170 does not.
constexpr int32_t kMilestoneSecondsLeft = 1170;
constexpr int32_t kCheerHigh = 36, kCheerLow = 166;

// The codes of the milestone rows: goals 0..8, assists 9..14, points 15..19.
constexpr int32_t kMilestoneRowCodes[STORY_MILESTONE_ROWS] = {2, 4, 1, 8, 16, 32, 64, 128, 256, 1,
                                                              2, 4, 8, 16, 32, 1, 2, 4, 8, 16};
// Rows 0 to 8 are goals, 9 to 14 assists and the rest points. Nothing is range-checked here;
// AUDIO_MilestoneCodes rejects bad rows before it asks.
int32_t rowStat(int32_t row) { return row <= 8 ? STORY_STAT_GOALS : row <= 14 ? STORY_STAT_ASSISTS : STORY_STAT_POINTS; }

struct MilestoneTriple {
  int32_t goal = 0, assist = 0, points = 0;
};
// At most one field is filled, the one for stat. Assists with row 10 give an assist code of 2;
// assists with row 3, a goals row, leave all three at 0.
MilestoneTriple milestoneTriple(int32_t stat, int32_t row) {
  MilestoneTriple out;
  const int32_t code = AUDIO_MilestoneCodes(stat, row);
  if (stat == STORY_STAT_GOALS) out.goal = code;
  else if (stat == STORY_STAT_ASSISTS) out.assist = code;
  else if (stat == STORY_STAT_POINTS) out.points = code;
  return out;
}

// Distance 1 gives 2, distance 2 gives 1, others 0.
int32_t distanceCode(int32_t distance) { return distance == 1 ? 2 : distance == 2 ? 1 : 0; }

// Leaves the value's weight untouched, so a case that needs one must set it separately, as actions
// 70 to 85 do.
void setPending(PendingCueValue& value, int32_t key, int32_t code) {
  value.key = key;
  value.code = code;
}

// Actions 32 to 42: a skater near a milestone, told once.
void milestoneCommentary(const CueMatchView& match, int32_t object, int32_t stat) {
  const int32_t player = CUE_CheckedHandle(storySources->subjectPlayer(object));
  // The told mark is set only after a post, so a skater turned away by the season or clock test
  // below can still be told by a later action.
  if (player < 0 || AUDIO_IsLineTold(player)) return;
  StoryMilestone milestone;
  const int32_t code = distanceCode(storySources->milestoneDistance(player, stat, &milestone));
  if (code == 0) return;
  const MilestoneTriple codes = milestoneTriple(stat, milestone.row);
  if (!CUE_SeasonGame(match) || match.seconds >= kMilestoneSecondsLeft) return;
  // The event takes assists before goals, unlike the field order of MilestoneTriple.
  CUE_Post(kMilestone, {code, codes.assist, codes.goal, codes.points, Speech(player), AUDIO_GetVoice()});
  AUDIO_MarkLineTold(player);
  CUE_Service();
}

// States that are not in the table, such as 92, 96 and 100, give 0.
int32_t goalieChangeStateCode(int32_t state) {
  static constexpr int32_t kCodes[][2] = {{88, 1024}, {89, 4096}, {90, 32},  {91, 256},   {93, 2},
                                          {94, 1},    {95, 8},    {97, 16},  {98, 4},     {99, 512},
                                          {101, 128}, {102, 2048}, {103, 8192}, {58, 64}};
  for (const auto& row : kCodes)
    if (row[0] == state) return row[1];
  return 0;
}

// Fills six slots of the shared statValues and then plays or defers the cue. Neither call is
// handed the values, so the slots must be complete first, and the next action of this kind
// overwrites them.
void goalieChangeValues(const CuePayload& payload, int32_t object, int32_t state) {
  int32_t* v = AUDIO_CueBookkeeping().statValues;
  const int32_t powerPlayState = storySources->storyState(object, kPowerPlayStoryIndex);
  v[0] = goalieChangeStateCode(state);
  v[1] = powerPlayState == 23 ? 2 : powerPlayState == 24 ? 16 : 0;
  v[2] = Speech(payload.Byte(1));
  v[3] = Speech(payload.Byte(2));
  v[4] = TeamSpeech(payload.Byte(0));
  v[5] = AUDIO_GetVoice();
  // With a menu open the cue is handed to the game flow instead of being raised now.
  if (storySources->menuActive()) GAMEFLOW_DeferStatCue();
  else AUDIO_PendingStatCue();
}

// The index is not checked: the caller must keep action within 70 to 85, matching the sixteen
// entries. Action 73 gives 64; actions 75 and 85 share 128.
int32_t storyKeyCode(int32_t action) {
  static constexpr int32_t kCodes[] = {1,   8,    2,    64,     4,    128, 512, 32,
                                       1024, 4096, 256, 8192, 0x4000, 2048, 16,  128};
  return kCodes[action - 70];
}

// Only period 2 is graded by the clock: 59 seconds gives 2, 60 to 299 give 1, and 300 or more
// gives 4 like every other period.
int32_t storyKeyWeight(const CueMatchView& match) {
  if (match.period != 2) return 4;
  if (match.seconds < 60) return 2;
  if (match.seconds < 300) return 1;
  return 4;
}

// Action 87: the shootout goal's call by the attempts left and the goals.
int32_t shootoutGoalCode(const CueMatchView& match, int32_t attempt, int32_t side) {
  // Rounds left after this attempt. Division truncates toward zero, so attempts 10 and 11 both
  // give 0 and r turns negative only from attempt 12 on, where the line below takes over.
  const int32_t r = (10 - attempt) / 2;
  const int32_t b = match.teams[side].shootoutGoals, a = match.teams[1 - side].shootoutGoals;
  // The lead with this goal added, from goals counted before it. At attempt 6 with 2 goals against
  // 0, r is 2 and d is 3, more than the rounds left, so the code is 4.
  const int32_t d = b - a + 1;
  if (r < 0) return side == 0 ? 8 : b == a ? 4 : 2;
  if (d > r) return 4;
  // Must stay ahead of the level test: when r is 0 a level score matches here and gives 2, not 1.
  if (d == -r) return 2;
  if (d == 0) return 1;
  return 8;
}

// Attempts still to come for a side, not counting the one under way. Side 0 shoots on even
// attempts, so at attempt 0 it has 9 / 2 = 4 left and side 1 has 10 / 2 = 5. Past the ten regular
// attempts the result is held at 0.
int32_t attemptsLeft(int32_t side, int32_t attempt) {
  const int32_t left = side == 0 ? (9 - attempt) / 2 : (10 - attempt) / 2;
  return left > 0 ? left : 0;
}

// Action 88: the call before an attempt, by the shooter's side t.
int32_t shootoutAttemptCode(const CueMatchView& match, int32_t playKind, int32_t t) {
  const int32_t n = match.shootoutAttempt;
  const int32_t own = attemptsLeft(t, n), theirs = attemptsLeft(1 - t, n);
  // The shooter's lead before the attempt. Play kinds 0 and 1 use separate code sets, and another
  // kind gives 0. One behind with attempts left gives 1 in kind 0 and 16 in kind 1; level with one
  // own attempt left in kind 1 gives 64.
  const int32_t d = match.teams[t].shootoutGoals - match.teams[1 - t].shootoutGoals;
  if (playKind == 0) {
    if (d == -1) return own > 0 ? 1 : 2;
    if (d == 0) return theirs == 0 ? 4 : 8;
    return 8;
  }
  if (playKind == 1) {
    if (d == -1) return own > 0 ? 16 : 128;
    if (d == 0) return own == 1 ? 64 : 128;
    if (d > 0) return theirs == 0 ? 32 : 128;
    return 128;
  }
  return 0;
}

// Both actions post the same event but fill different slots: action 87 puts its code second,
// action 88 first, and the other slot stays 0.
void shootoutCalls(const CueMatchView& match, const CuePayload& payload, int32_t action) {
  const int32_t playKind = storySources->playKind();
  if (action == 87) {
    const int32_t side = payload.Byte(19);
    // The side indexes teams[], so a byte above 1 is refused before it is used.
    if (playKind != kPlayKindGoal || side > 1) return;
    const int32_t code = shootoutGoalCode(match, payload.Half(34), side);
    CUE_Post(kShootoutCall, {0, code, Speech(payload.Word(88)), 0});
    return;
  }
  // A play that ended in a goal belongs to action 87, so action 88 says nothing about it.
  if (playKind == kPlayKindGoal) return;
  const int32_t t = TeamOf(match.featuredPlayer);
  if (t < 0) return;
  CUE_Post(kShootoutCall, {shootoutAttemptCode(match, playKind, t), 0, Speech(match.goalieInNet[1 - t]), 0});
}

// Bytes 3 to 7 give the bit of the same number, so 5 gives 32. Other bytes give 0.
int32_t goalPositionCode(int32_t byte) {
  switch (byte) {
    case 3: return 8;
    case 4: return 16;
    case 5: return 32;
    case 6: return 64;
    case 7: return 128;
    default: return 0;
  }
}

}  // namespace

// The pointer itself is kept, not a copy, so the caller's table must outlive its use. Null brings
// back the match's own sources.
void GAMEAUDIO_SetStoryActionSources(const StoryActionSources* next) { storySources = next ? next : &kMatchSources; }

int32_t AUDIO_MilestoneCodes(int32_t stat, int32_t row) {
  // The row must lie in the group of the given stat, so a goals row asked for as points gives 0,
  // the same answer as a row out of range.
  if (row < 0 || row >= STORY_MILESTONE_ROWS || rowStat(row) != stat) return 0;
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.gameType != 1 && match.gameMode != 4) return 0;
  return kMilestoneRowCodes[row];
}

void GAMEAUDIO_OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action, const uint8_t* data,
                             int32_t length) {
  PRINT_print(PRINT_STORY, "story action %d (object %d story %d state %d, %d bytes)\n", action, object, story, state,
              length);
  const CuePayload payload(data, length);
  const CueMatchView& match = AUDIO_CueMatch();
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  // Files the value under a word of the payload. Cases whose payload holds the key elsewhere read
  // it themselves, from Half(2), Word(16) or Word(8).
  const int32_t key = payload.Word(52);
  switch (action) {
    case 12: case 13: case 14: case 15: {
      static constexpr int32_t kCodes[] = {4, 1, 8, 2};
      setPending(book.callValue, payload.Half(2), kCodes[action - 12]);
      break;
    }
    case 16: setPending(book.goalValue, key, 2); break;
    case 17: case 18: setPending(book.play.firstSave, payload.Word(16), action == 17 ? 1 : 4); break;
    case 19: case 20: setPending(book.play.secondSave, payload.Word(16), action == 19 ? 1 : 2); break;
    case 21: case 22: {
      const int32_t player = CUE_CheckedHandle(storySources->subjectPlayer(object));
      const int32_t team = TeamOf(player);
      // The line is only for a subject whose own team has its net empty at this moment.
      if (team < 0 || !match.teams[team].netEmpty) break;
      CUE_Post(kEmptyNetStory, {0, 0, 0, action == 21 ? 1 : 8, 0, Speech(player), 0});
      CUE_PlayNow();
      break;
    }
    case 23:
      // Bytes 1 and 2 leave an earlier position standing, while other unlisted bytes overwrite it
      // with 0.
      if (payload.Byte(21) != 1 && payload.Byte(21) != 2) setPending(book.goalPosition, key, goalPositionCode(payload.Byte(21)));
      break;
    case 24: {
      // Only a payload with the lowest bit of its first word set is told. The post is then stamped
      // in lastSummary.
      if (!(payload.Word(0) & 1)) break;
      const int32_t team = payload.Word(12);
      CUE_Post(kPowerPlayStory, {AUDIO_GetVoice(), TeamSpeech(team), TeamSpeech(OtherTeam(team)), Speech(payload.Word(32)),
                                 Speech(payload.Word(16)), 1});
      book.lastSummary = AUDIO_Ticks();
      break;
    }
    case 25: case 29: case 30: case 31:
      play_cue::CrowdEvent(payload.Byte(0) == 1 ? kCheerHigh : kCheerLow);
      CUE_Post(kCrowdStory, {action == 25 ? 1 : action == 29 ? 2 : 4, Speech(payload.Byte(1)), 0});
      CUE_Service();
      break;
    case 26: case 27: case 28:
      CUE_Post(kGameStory, {action == 26 ? 1 : action == 27 ? 2 : 4});
      CUE_Service();
      break;
    case 32: case 34: milestoneCommentary(match, object, STORY_STAT_ASSISTS); break;
    case 35: case 38: milestoneCommentary(match, object, STORY_STAT_GOALS); break;
    case 40: case 42: milestoneCommentary(match, object, STORY_STAT_POINTS); break;
    case 33: case 37: case 41: {
      ShotValues& shot = book.shotValues;
      // Bytes 96 and 97 carry the stat and the milestone row, so no source is asked for a distance
      // here.
      const MilestoneTriple codes = milestoneTriple(payload.Byte(96), payload.Byte(97));
      shot.key = key;
      shot.player = Speech(payload.Word(92));
      shot.goalCode = codes.goal;
      shot.assistCode = codes.assist;
      shot.pointsCode = codes.points;
      // A points code of 1, which is row 15, is withdrawn: the code is cleared and the key becomes
      // -1, so the values no longer carry this payload's key.
      if (shot.pointsCode == 1) {
        shot.pointsCode = 0;
        shot.key = -1;
      }
      break;
    }
    case 36: case 39: {
      const int32_t player = CUE_CheckedHandle(payload.Signed(14));
      if (player < 0) break;
      StoryMilestone milestone;
      const int32_t code = distanceCode(storySources->milestoneDistance(player, STORY_STAT_GOALS, &milestone));
      // Leaving here keeps whatever milestone an earlier action stored; only a distance of 1 or 2
      // replaces it.
      if (code == 0) break;
      PendingCueValue& save = book.play.saveMilestone;
      save.key = payload.Word(16);
      save.code = code;
      save.weight = AUDIO_MilestoneCodes(STORY_STAT_GOALS, milestone.row);
      break;
    }
    case 45: setPending(book.play.fightCode, payload.Word(8), state == 77 ? 8 : 128); break;
    case 50: case 51: case 52: case 53: case 55: case 56: case 58: case 59: case 60: case 62: case 63:
      goalieChangeValues(payload, object, state);
      break;
    case 54: case 57: case 61: setPending(book.goalKindValue, key, action == 54 ? 4096 : action == 57 ? 256 : 8); break;
    case 64: case 65: AUDIO_OnPowerPlayScored(data, length); break;
    case 68: AUDIO_PeriodScoreCue(AUDIO_PickUserSide(nullptr, nullptr)); break;
    case 69: AUDIO_OnStoppage(); break;
    case 87: case 88: shootoutCalls(match, payload, action); break;
    default:
      // Sixteen actions share this branch, the range storyKeyCode's table covers. Actions outside
      // it, and not listed above, are only logged.
      if (action >= 70 && action <= 85) {
        setPending(book.storyKey, key, storyKeyCode(action));
        book.storyKey.weight = storyKeyWeight(match);
      }
      break;
  }
}

int32_t AUDIO_OpeningSumCode(int32_t wins0, int32_t wins1, int32_t length0, int32_t length1) {
  // A side on 5 or 6, or both sides on 4, takes 64 outright, so these never reach the sum.
  if (wins0 == 6 || wins1 == 6 || (wins0 == 4 && wins1 == 4) || wins0 == 5 || wins1 == 5) return 64;
  int32_t sum = wins0 + wins1;
  const int32_t wins[2] = {wins0, wins1}, lengths[2] = {length0, length1};
  // A side on 4 has its total lowered by 1 for length 5 and by 2 for length 3. With wins 4 and 1
  // the sum is 5, which gives 8; length 5 on the first side makes it 4 and gives 4; length 3 makes
  // it 3 and gives 2.
  for (int side = 0; side < 2; ++side) {
    if (wins[side] != 4) continue;
    if (lengths[side] == 5) sum -= 1;
    else if (lengths[side] == 3) sum -= 2;
  }
  return sum >= 2 && sum <= 8 ? 1 << (sum - 2) : 0;
}

int32_t AUDIO_OpeningMatchKindCode(int32_t gameType, int32_t gameMode, int32_t option12) {
  // Modes 9, 3 and 4 are settled before the type is looked at, so the type tests below see only
  // the other modes.
  if (gameMode == 9) return 1;
  if (gameMode == 3) return 4;
  if (gameMode == 4) return gameType == 2 ? 1024 : 2;
  if (gameType == 2) {
    if (gameMode == 6) return option12 == 6 ? 0x4000 : option12 == 5 ? 8192 : 2048;
    if (gameMode == 7) return option12 == 6 ? 4096 : option12 == 5 ? 2048 : 4096;
    return 1024;
  }
  if (gameType == 1) {
    // Each mode takes two neighbouring bits, the upper one when option12 is not 0: mode 5 gives 8
    // or 16, mode 6 gives 32 or 64, mode 7 gives 128 or 256.
    if (gameMode >= 5 && gameMode <= 7) return 8 << ((gameMode - 5) * 2 + (option12 != 0 ? 1 : 0));
    if (gameMode == 8) return 512;
  }
  return 1;
}

void AUDIO_MatchOpeningCommentary() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour || (match.settingsWord & 3) == 0 || match.shootout) return;
  const CueTeamView& t0 = match.teams[0];
  const CueTeamView& t1 = match.teams[1];
  const int32_t sum = AUDIO_OpeningSumCode(t0.options[11], t1.options[11], t0.options[13], t1.options[13]);
  const int32_t kind = AUDIO_OpeningMatchKindCode(match.gameType, match.gameMode, t0.options[12]);
  static constexpr int32_t kTypeCodes[] = {0, 8, 0, 4, 2, 1};
  const int32_t type = match.gameType >= 0 && match.gameType <= 5 ? kTypeCodes[match.gameType] : 0;
  const int32_t team0 = g_GameSetup.data.teams[0].teamId, team1 = g_GameSetup.data.teams[1].teamId;
  // The channel mode and the fresh start come before the first post, so they cannot disturb the
  // lines that follow.
  AUDIO_SetEngineChannelMode(0);
  CUE_Fresh();
  static constexpr int32_t kLanguageCodes[] = {0, 2, 0, 4, 1};
  const int32_t language = match.language >= 0 && match.language <= 4 ? kLanguageCodes[match.language] : 0;
  // Languages 1, 3 and 4 have a code; the others go straight to the opening line. The stats event
  // is serviced before the language line is posted, and that line shares the final service with
  // the opening.
  if (language != 0) {
    AUDIO_PostStatsEvent(kind, sum, type, team0, team1, 0);
    CUE_Service();
    CUE_Post(kLanguageLine, {language});
  }
  CUE_Post(kOpening, {kind, sum, team0, team1});
  CUE_Service();
}

void AUDIO_ShootoutAttemptCommentary() {
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t n = match.shootoutAttempt;
  if (n < 0) return;
  const int32_t side = n & 1;
  // Ten attempts make one pass through five shooters a side, after which the list starts again:
  // attempt 12 is side 0 with shooter 1, the same as attempt 2.
  const int32_t shooter = match.shootoutShooters[side][(n % 10) / 2];
  // Attempts 0 to 9 have a bit each. Later ones are told apart only by side, 1024 for even and
  // 2048 for odd.
  const int32_t attempt = n <= 9 ? 1 << n : (n & 1) ? 2048 : 1024;
  const int32_t g0 = match.teams[0].shootoutGoals, g1 = match.teams[1].shootoutGoals;
  // The later even attempts tell whether the shootout is level; every other attempt gives 1.
  const int32_t round = n > 10 && (n & 1) == 0 && g0 == g1 ? 2 : 1;
  // Goals 0 to 5 give 1 to 32; more than 5 gives 0.
  const auto goalCode = [](int32_t goals) { return goals >= 0 && goals <= 5 ? 1 << goals : 0; };
  CUE_Post(kShootoutAttempt, {attempt, round, goalCode(g0), goalCode(g1), Speech(shooter), TeamSpeech(side), 0});
  CUE_Service();
}

namespace {

// The goal replay line's strength bits, by the scoring team's and the other team's skaters.
int32_t replayStrength(const CueMatchView& match, int32_t team, int32_t advantage) {
  const int32_t own = match.teams[team].skaters, theirs = match.teams[1 - team].skaters;
  // One base bit marks the advantage and a second the exact count, so five against four gives
  // 0xc00000. Other counts keep the base bit alone.
  if (advantage > 0) {
    int32_t bits = 0x400000;
    if (own == 5 && theirs == 4) bits |= 0x800000;
    else if (own == 5 && theirs == 3) bits |= 0x1000000;
    else if (own == 4 && theirs == 3) bits |= 0x2000000;
    return bits;
  }
  if (advantage < 0) return own == 3 ? 0xc000000 : 0x4000000;
  // Without an advantage only four a side and three a side have a bit; five a side gives 0.
  if (own == 4 && theirs == 4) return 0x100000;
  if (own == 3 && theirs == 3) return 0x200000;
  return 0;
}

void goalReplayCommentary(const CueMatchView& match, const CuePayload& goal) {
  // A side byte above 1 falls back to team 0, which keeps the teams[] indexes below in range.
  const int32_t team = goal.Byte(19) <= 1 ? goal.Byte(19) : 0;
  static constexpr int32_t kScoringKinds[] = {512, 256, 1024, 8};
  int32_t mask = goal.Byte(27) < 4 ? kScoringKinds[goal.Byte(27)] : 0;
  if (goal.Byte(11)) mask |= 0x10;
  if (goal.Byte(14) && !match.shootout) mask |= 0x800;
  // These assign instead of adding, so they drop the scoring kind and the bits set above. The bits
  // that follow are still added on top, which makes the order matter.
  if (goal.Byte(6)) mask = 32;
  else if (goal.Byte(7)) mask = 4096;
  if (goal.Byte(8) && !match.shootout && !match.clockStopped) mask |= 0x8000;
  mask |= replayStrength(match, team, goal.Signed(30));
  if (goal.Byte(9)) mask |= 0x80;
  const bool emptyNet = match.teams[1 - team].netEmpty;
  // The conceding team's empty net is tested first, so it wins when both nets are empty: 34 for
  // theirs, 5 for the scorers' own, 4 for neither.
  const int32_t net = emptyNet ? 2 | 0x20 : match.teams[team].netEmpty ? 5 : 4;
  int32_t late = 0;
  const int32_t period = goal.Byte(22), seconds = goal.Half(32);
  // The score words hold the teams' goals before this one: d = -2 leaves the scorers one behind.
  const int32_t d = goal.Half(36) - goal.Half(38);
  if (period == 2 && seconds < 120) {
    // The 15-second case is reached only when d is -1 or more, that is when this goal ties the
    // game or puts the scorers ahead.
    if (d == -2) late = 1;
    else if (d == -3) late = 2;
    else if (d < -3) late = 4;
    else if (seconds < 15) late = 8;
  }
  // d + 1 is the lead with this goal, so this bit needs a lead of two or more. Its clock range
  // cannot meet the one above, so it never joins the codes 1 to 8.
  if (period == 2 && seconds > 180 && d + 1 > 1) late |= 16;
  const CueBookkeeping& book = AUDIO_CueBookkeeping();
  CUE_Post(kReplayGoal, {mask, net, late, book.goalKind == 1 ? 1 : 2, book.penaltyGoalFlag == 1 ? 1 : 2});
  CUE_PlayNow();
}

}  // namespace

void AUDIO_ReplayCommentary(int32_t replayKind, const uint8_t* data, int32_t length) {
  const CueMatchView& match = AUDIO_CueMatch();
  // The reader takes fixed offsets from a goal payload, so another kind or length is turned away
  // before it is read.
  if (replayKind != 0 || length != kGoalPayloadBytes || !match.colour) return;
  PRINT_print(PRINT_COMMENTARY, "commentary: goal replay\n");
  goalReplayCommentary(match, CuePayload(data, length));
}

void AUDIO_HighlightCommentary(int32_t commentaryKind) {
  if (commentaryKind == 1) AUDIO_PenaltySummary();
}
