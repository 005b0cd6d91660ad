// Player ratings: the unpack from the roster entries' packed words and the
// recompute of the effective ratings from base, team modifiers and adjustments.
#include <algorithm>
#include <iterator>

#include "cmn/ai/coach.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"

namespace {

constexpr int kRatingBias = 50;
constexpr int kLowestRating = 50;
constexpr int kHighestRating = 100;
constexpr int kGoalieRatingNotPacked = 14;

// Where a rating lies in the roster words W0 to W5: bits, shift and a factor.
struct Field {
  // The factor stretches a narrow field: two bits with factor 8 give 0, 8, 16 or 24.
  int word, shift, bits, factor;
};
// The word of -1 makes Unpacked return 0, so a rating without a field comes out as 50 once the
// bias is added.
constexpr Field kNoField = {-1, 0, 0, 1};

// Position in the table is the rating index, so the order must match that of baseRatings and of
// the weight tables.
constexpr Field kSkaterFields[SKATER_RATINGS] = {
    {0, 26, 6, 1}, {1, 0, 6, 1},   {1, 6, 6, 1},   {1, 12, 6, 1}, {1, 18, 6, 1}, {1, 24, 6, 1},
    {2, 0, 6, 1},  {2, 6, 6, 1},   {3, 24, 6, 1},  {2, 12, 6, 1}, {3, 0, 6, 1},  {3, 6, 6, 1},
    {3, 12, 6, 1}, {4, 22, 2, 1},  {2, 18, 6, 1},  {3, 18, 6, 1}, {4, 0, 6, 1}};
constexpr Field kGoalieFields[SKATER_RATINGS] = {
    {0, 26, 6, 1}, {3, 20, 2, 8},  {1, 0, 6, 1},   {1, 12, 6, 1}, {1, 18, 6, 1}, {1, 24, 6, 1},
    {2, 24, 6, 1}, {2, 6, 6, 1},   {2, 18, 6, 1},  {2, 12, 6, 1}, kNoField,      {3, 0, 6, 1},
    {3, 26, 6, 1}, {3, 12, 6, 1},  kNoField,       {4, 0, 6, 1},  {2, 0, 6, 1}};

// Weights of team modifier A and B and of the eleven adjustment slots, by rating.
constexpr int8_t kTeamA[SKATER_RATINGS] = {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 2, 0, 0, 1, 0};
constexpr int8_t kTeamB[SKATER_RATINGS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1};
// Rows are adjustment slots and columns are ratings. A 1 in slot 0 adds 10 to rating 0 but takes
// 10 from rating 16. Ratings 10, 13 and 14 have zero weight here and in both team tables, so they
// follow their base value alone.
constexpr int8_t kAdjustment[SKATER_ADJUSTMENTS][SKATER_RATINGS] = {
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 10, 10, 0, 0, 0, -10},
    {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10, 0, -10, -10, 0, 0, 0, 10},
    {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 0, 50, 50, 0, 0, 0, 0},
    {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 0, 50, 50, 0, 0, 0, 0},
    {0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, -40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -40, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 10, 10, 0, 0, 0, 0},
    {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10, 0, -10, -10, 0, 0, 0, 0},
};

int Unpacked(const GameSetupPlayer& entry, const Field& field) {
  if (field.word < 0) return 0;
  const uint32_t word = ROSTER_Word(entry, field.word);
  return static_cast<int>((word >> field.shift) & ((1u << field.bits) - 1)) * field.factor;
}

}  // namespace

// Starts from the base ratings each time, so repeated calls do not pile up and an adjustment set
// back to 0 vanishes completely. Only the final sum is clamped: for rating 0, base 80, modifier A
// of 2 and a 1 in slot 0 give 92; a 1 in slot 2 as well makes 142, held to 100.
void PLAYER_RecomputeRatings(Skater* record) {
  if (!record) return;
  int modifierA = 0, modifierB = 0;
  // A record outside teams 0 and 1 has no coach to ask and gets its adjustments only.
  if (record->team == 0 || record->team == 1) {
    const Coach& coach = MATCH_GetCoach(record->team);
    modifierA = coach.ratingModifierA;
    modifierB = coach.ratingModifierB;
  }
  for (int j = 0; j < SKATER_RATINGS; ++j) {
    int value = record->baseRatings[j] + modifierA * kTeamA[j] + modifierB * kTeamB[j];
    for (int slot = 0; slot < SKATER_ADJUSTMENTS; ++slot)
      value += static_cast<int8_t>(record->adjustments[slot]) * kAdjustment[slot][j];
    record->ratings[j] = static_cast<uint8_t>(std::clamp(value, kLowestRating, kHighestRating));
  }
}

// Effective ratings can simply copy the base here, because the adjustments and both coaches'
// modifiers are zeroed in the same pass. Calling this during a match would therefore discard all
// of them.
void SKATER_UnpackRatings() {
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    Skater* record = SKATER_Get(handle);
    const GameSetupPlayer& entry =
        g_GameSetup.data.teams[handle / SKATER_TEAM_PLAYERS].players[handle % SKATER_TEAM_PLAYERS];
    const Field* fields = SKATER_IsGoalie(handle) ? kGoalieFields : kSkaterFields;
    for (int n = 0; n < SKATER_RATINGS; ++n) {
      // A goalie's rating 14 has no field: it keeps what the record holds.
      const bool packed = !(fields == kGoalieFields && n == kGoalieRatingNotPacked);
      const int base = (packed ? Unpacked(entry, fields[n]) : record->baseRatings[n]) + kRatingBias;
      // Six-bit fields plus 50 reach 113: held to the 50-100 every reader assumes.
      record->baseRatings[n] = static_cast<uint8_t>(std::clamp(base, kLowestRating, kHighestRating));
      record->ratings[n] = record->baseRatings[n];
    }
    std::fill(std::begin(record->adjustments), std::end(record->adjustments), 0);
    record->heroAttribute = ROSTER_IsHero(entry) ? 1 : 0;
    // The top byte of word 2 holds two four-bit values for skaters only; in a goalie's entry the
    // same bits belong to rating 6.
    if (!SKATER_IsGoalie(handle)) {
      const uint32_t w2 = ROSTER_Word(entry, 2);
      record->byte169 = static_cast<uint8_t>((w2 >> 24) & 0xF);
      record->byte170 = static_cast<uint8_t>((w2 >> 28) & 0xF);
    }
    SKATER_BuildShotCurves(record->role);
  }
  for (int team = 0; team < 2; ++team) {
    MATCH_GetCoach(team).ratingModifierA = 0;
    MATCH_GetCoach(team).ratingModifierB = 0;
  }
}

// Replaces the slot's value when set is true, otherwise adds to it, then recomputes at once so
// readers see the change. The slot is a signed byte, so the result must stay within -128 to 127:
// 100 + 50 would be read back as -106.
void PLAYER_AdjustRatingByte(Skater* record, int index, bool set, int value) {
  if (!record || index < 0 || index >= SKATER_ADJUSTMENTS) return;
  const int8_t now = static_cast<int8_t>(record->adjustments[index]);
  record->adjustments[index] = static_cast<uint8_t>(set ? value : now + value);
  PLAYER_RecomputeRatings(record);
}

int PLAYER_GetRating(const Skater* record, int index, bool base) {
  // The 0 for a bad record or index cannot be confused with a computed rating, since those are at
  // least 50.
  if (!record || index < 0 || index >= SKATER_RATINGS) return 0;
  return base ? record->baseRatings[index] : record->ratings[index];
}

// A rating of 85 becomes 0.85.
float PLAYER_GetRatingFraction(const Skater* record, int index, bool base) {
  return static_cast<float>(PLAYER_GetRating(record, index, base)) * 0.01f;
}

bool PLAYER_HasAdjustment(const Skater* record, int slot) {
  return record && slot >= 0 && slot < SKATER_ADJUSTMENTS && record->adjustments[slot] != 0;
}

// Sums four key ratings, chosen by position, and asks for an average of 90: 95 + 90 + 88 + 87 =
// 360 just passes. It uses base ratings, so adjustments and team modifiers cannot make or unmake a
// star.
bool PLAYER_IsStar(const Skater* record) {
  if (!record) return false;
  static constexpr int kGoalieKeys[4] = {0, 2, 3, 12};
  static constexpr int kSkaterKeys[4] = {2, 5, 7, 12};
  const int* keys = SKATER_IsGoalie(record->handle) ? kGoalieKeys : kSkaterKeys;
  int sum = 0;
  for (int k = 0; k < 4; ++k) sum += record->baseRatings[keys[k]];
  return sum >= 360;
}
