#pragma once
// The award brain: it chooses a season's award winners into 18 candidate
// slots (team awards 0, 2, 3 and 9; player awards 1, 4 to 8 and 10 to 17).

#include <cstdint>

constexpr int AWARD_SLOTS = 18;
constexpr int AWARD_NAME_CHARS = 50;

struct AwardCandidate {
  int32_t playerKey = -1;  // -1: no player
  int32_t secondValue = 0;
  char name[AWARD_NAME_CHARS] = {};
  int32_t team = -1;
  char teamName[AWARD_NAME_CHARS] = "NoTeam";
};

class AwardBrain {
 public:
  virtual ~AwardBrain() = default;
  // Fill slots 0, 2, 3 and 9 for the season year.
  virtual void ChooseTeamAwards(int32_t year);
  // Fill slots 1, 4 to 8 and 10 to 17.
  virtual void ChoosePlayerAwards(int32_t year);
  // The slot's candidate; slot 0 outside 0 to 17.
  const AwardCandidate& Candidate(int slot) const;

 protected:
  AwardCandidate slots[AWARD_SLOTS];
};

// A brain of the maker in place; the caller deletes it (null without room).
AwardBrain* AwardBrain_Create();
using AwardBrainFactory = AwardBrain* (*)();
// Puts another maker in place (null puts the least one back).
void AwardBrain_SetFactory(AwardBrainFactory factory);
