// The season summaries the faceoff cue tells in turn, from the team's
// controller options (v(k): option of kind k) and standings values (the word
// at byte offset 4·i is standings[i]; games are the first three words).
#include <cmath>

#include "audio/cues/cue_helpers.h"
#include "audio/cues/situation_cues.h"
#include "audio/sound_event_post.h"

namespace {

// The limit is not used alike: ten games are enough for the skater and goalie cues, while the team
// cue asks for more than ten.
constexpr int32_t kEnoughGames = 10;

bool validTeam(int32_t team) { return team == 0 || team == 1; }

int32_t games(const CueTeamView& team) { return team.standings[0] + team.standings[1] + team.standings[2]; }

double ratio(int32_t a, int32_t b) { return b != 0 ? static_cast<double>(a) / b : 0.0; }

// Rounds the share won to whole tenths, halves upward: 13 won and 7 lost give 6.5, so 7 and band
// 2. A share under a twentieth rounds to 0 and gives no band.
int32_t tenthsBand(int32_t won, int32_t lost) {
  if (won + lost <= 0) return 0;
  const long tenths = std::lround(10.0 * won / (won + lost));
  if (tenths == 1 || tenths == 2) return 16;
  if (tenths == 3 || tenths == 4) return 8;
  if (tenths == 5) return 4;
  if (tenths == 6 || tenths == 7) return 2;
  return tenths >= 8 ? 1 : 0;
}

// One bit per sum, 3 giving 1 and 10 giving 128; sums outside that range give 0.
int32_t sumCode(int32_t sum) { return sum >= 3 && sum <= 10 ? 1 << (sum - 3) : 0; }

int32_t perGameCode(double value) {
  if (value > 0.85) return 1;
  if (value > 0.5) return 2;
  // An exact half gets its own code, as 10 of 20 does; from 0.35 up to it the code is 8.
  if (value == 0.5) return 4;
  return value < 0.35 ? 16 : 8;
}

int32_t gamesCode(int32_t g) {
  if (g >= 17 && g <= 23) return 1;
  if (g >= 38 && g <= 44) return 2;
  return g >= 58 && g <= 62 ? 4 : 0;
}

}  // namespace

void AUDIO_SkaterStatsCue(int32_t team) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!validTeam(team) || !CUE_SeasonGame(match)) return;
  const CueTeamView& t = match.teams[team];
  const int32_t g = games(t);
  if (g < kEnoughGames) return;
  const int32_t* v = t.options;
  // options[4] wins over options[3] when both are set.
  const int32_t flag = v[4] != 0 ? 2 : v[3] != 0 ? 1 : 0;
  const bool few = v[0] < 5;
  CUE_Post(CUE_SKATER_STATS, {tenthsBand(v[0], v[1]), 0, 0, 0, 0, AUDIO_PlaceCode(v[2]), AUDIO_PlaceCode(v[5]), flag,
                              sumCode(v[3] + v[4]), few ? 1 : 2, few ? 2 : 1, perGameCode(ratio(t.standings[1], g)),
                              gamesCode(g), AUDIO_TeamSpeechId(team), 1});
}

void AUDIO_StandingsCue(int32_t team) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!validTeam(team) || !CUE_SeasonGame(match)) return;
  CUE_Post(CUE_STANDINGS, {match.teams[team].options[2] == 1 ? 1 : 0, 0, 0, AUDIO_TeamSpeechId(team), 1});
}

// The argument is ignored: the cue reads team 0 whatever is passed.
void AUDIO_GoalieStatsCue(int32_t) {
  const CueMatchView& match = AUDIO_CueMatch();
  const CueTeamView& t = match.teams[0];
  if (!CUE_SeasonGame(match) || games(t) < kEnoughGames || t.options[3] == 0) return;
  // Two independent tests add 1 and 1024, so the value is one of 1025, 1026, 2049 and 2050.
  const int32_t record = 1025 + (t.standings[7] >= t.standings[6] ? 1 : 0) + (t.options[3] < 4 ? 1024 : 0);
  CUE_Post(CUE_GOALIE_STATS, {AUDIO_SaveBand(match.saveRatio), record, 0});
}

void AUDIO_TeamStatsCue(int32_t team) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!validTeam(team) || !CUE_SeasonGame(match)) return;
  const CueTeamView& t = match.teams[team];
  const int32_t* v = t.options;
  if (v[6] == 0 || games(t) <= kEnoughGames) return;
  const int32_t b1 = AUDIO_RatioBand(static_cast<float>(ratio(t.standings[3], t.standings[11])));
  const int32_t b2 = AUDIO_RatioBand(static_cast<float>(ratio(t.standings[0], t.standings[10])));
  // Both bands must agree to give 4 (below 4) or 1 (above 8); a low one with a high one gives 2.
  const int32_t form = b1 < 4 && b2 < 4 ? 4 : b1 > 8 && b2 > 8 ? 1 : 2;
  CUE_Post(CUE_TEAM_STATS, {team == 1 ? AUDIO_RankCode(v[6]) : 0, b1, AUDIO_RankCode(v[8]), b2, AUDIO_RankCode(v[3]),
                            AUDIO_SaveBand(match.saveRatio), AUDIO_RankCode(v[9]), form,
                            v[10] < 16 ? AUDIO_RankCode(v[0]) : 0, AUDIO_TeamSpeechId(team), AUDIO_GetVoice()});
}

void AUDIO_StreakCue(int32_t team) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!validTeam(team) || !CUE_SeasonGame(match)) return;
  const CueTeamView& t = match.teams[team];
  const int32_t g = games(t);
  // The sum is tested first, so an empty season stops here. With options[10] at 70, 12 games are
  // 12 / 82 = 0.146 and pass, while 13 of 83 are 0.157 and do not.
  if (t.options[10] + g <= 0 || ratio(g, t.options[10] + g) > 0.15) return;
  const int32_t first = AUDIO_PlaceCode(t.standings[12]), second = AUDIO_PlaceCode(t.standings[13]);
  if (first == 0 && second == 0) return;
  CUE_Post(CUE_STREAK, {first, second, 0, 0, 0, 0, 0, AUDIO_TeamSpeechId(team), AUDIO_GetVoice()});
}

void AUDIO_PlayoffCue(int32_t team) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!validTeam(team) || !CUE_SeasonGame(match)) return;
  const int32_t* v = match.teams[team].options;
  if (v[2] == 0) return;
  const int32_t own = match.teams[team].goals, theirs = match.teams[1 - team].goals;
  int32_t lead;
  // Ties up to 1-1 give 1, 2-2 gives 0 and higher ties 2. Otherwise the team's own goals alone
  // decide: 3-1 gives 2, while 1-2 and 2-0 both give 8.
  if (own == theirs) lead = own < 2 ? 1 : own == 2 ? 0 : 2;
  else lead = own > 2 ? 2 : 8;
  CUE_Post(CUE_PLAYOFF, {AUDIO_RankCode(v[2]), AUDIO_RankCode(v[5]), AUDIO_RankCode(v[7]), lead,
                         AUDIO_TeamSpeechId(team), AUDIO_GetVoice()});
}
