#pragma once
// The award brain: it picks a season's award winners into 18 slots from the
// statistics queries (the regular season's slots 1, 4 to 8 and 10 to 17, the
// playoffs' slots 0, 2, 3 and 9) and writes nothing itself.

#include <cstdint>

class StatsQuery;

constexpr int AWARD_SLOTS = 18;
constexpr int AWARD_NAME_CHARS = 50;

struct AwardCandidate {
  int32_t playerKey = -1;  // the player's id (column 43); -1 for a team award
  int32_t secondValue = 0;  // player column 43, the player id
  char name[AWARD_NAME_CHARS] = {};
  int32_t team = -1;
  char teamName[AWARD_NAME_CHARS] = "NoTeam";
};

class AwardBrain {
 public:
  virtual ~AwardBrain() = default;
  // Slots 1, 4 to 8 and 10 to 17 from the season's player and standings
  // queries.
  virtual void PickRegularSeasonAwards(int32_t year);
  // Slots 0, 2 and 3 (the playoff standings' leaders of the league and of
  // each conference) and 9 (the best player of the slot-0 team).
  virtual void PickPlayoffAwards(int32_t year);
  // The slot's candidate; slot 0 outside 0 to 17.
  const AwardCandidate& Candidate(int slot) const;

  // Slot `slot` from row `row` of a player query: team column 9, team name
  // "NoTeam", the values of columns 44 and 43, "first last" from columns 1
  // and 0. Nothing for a slot or row out of range.
  void FillPlayerSlot(int slot, const StatsQuery& query, int32_t row);
  // Slot `slot` from row `row` of a standings query: team column 9, team
  // name column 84, no player.
  void FillTeamSlot(int slot, const StatsQuery& query, int32_t row);

 protected:
  AwardCandidate slots[AWARD_SLOTS];

 private:
  // The best skater of group g (columns 49 + 5 x 51 + 54), then each player
  // of group g + 3 who beats the highest value so far by 71 / (5 x 76) +
  // 6 x 51 (0 for the quotient when 76 is 0).
  void CombinedBest(int slot, StatsQuery* players, int32_t group);
};

// A brain of the maker in place; the caller deletes it (null without room).
AwardBrain* AwardBrain_Create();
using AwardBrainFactory = AwardBrain* (*)();
// Puts another maker in place (null puts the built-in one back).
void AwardBrain_SetFactory(AwardBrainFactory factory);
