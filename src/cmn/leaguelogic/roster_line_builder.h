#pragma once
// A team's lines: the roster check run before a game (Validate) and the
// automatic builder that dresses players and fills the empty slots of every
// line kind (BuildLines), over the team's roster brain.

#include <cstdint>
#include <memory>

#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/roster_brain.h"

// Validate's codes.
enum RosterCheck : int32_t {
  ROSTER_CHECK_EMPTY_SLOT = 0,
  ROSTER_CHECK_SKATERS = 1,
  ROSTER_CHECK_GOALIES = 2,
  ROSTER_CHECK_LINE_PLAYER = 3,
  ROSTER_CHECK_GOAL = 4,
  ROSTER_CHECK_LEADERS = 5,
  ROSTER_CHECK_VALID = 6,
};

// One roster position while lines are built.
struct LineCandidate {
  int32_t score;
  int32_t pos;
  int32_t used;     // slots held among the kinds being filled
  int32_t dressed;
  int32_t position; // playing position
  int32_t spare;    // the HERO rating, for the captains
};

class RosterLineBuilder {
 public:
  explicit RosterLineBuilder(int32_t team);
  ~RosterLineBuilder();

  void ReleaseRoster();
  // Every line table entry from the roster's slots (empty: 255).
  void LoadLines();
  // Empties the line table; with undressAll also undresses every position. 1.
  int32_t Reset(bool undressAll = false);
  // The line table into the roster's line rows.
  void StoreLines();
  int32_t CountDressedSkaters() const;
  int32_t CountDressedGoalies() const;
  int32_t CountDressedLeaders() const;
  int32_t Validate() const;
  // Dresses and fills the lines; the final Validate code.
  int32_t BuildLines();
  // Rebuilds the goalies when the best one is not the starter.
  int32_t RepickStartingGoalie();
  // The featured flag on the five best dressed skaters.
  void MarkFeatured();

  int32_t Entry(int32_t kind, int32_t slot) const;
  void SetEntry(int32_t kind, int32_t slot, int32_t pos);
  RosterBrain* Roster() { return roster.get(); }

  // The pickers of BuildLines, each over the candidates of step 5.
  void FillSkaters();
  void FillGoalies();
  void FillGoal();
  void FillEvenStrength();
  void FillFiveOnFour();
  void FillFourOnFour();
  void FillFourPenaltyKill();
  void FillThreePenaltyKill();
  void FillExtra();
  void FillShootout();
  void FillHero();
  void FillCaptains();

 private:
  // Step 1's undressing (whether anyone was undressed) and the pruning of steps 1 and 5.
  bool UndressUnavailable();
  void PruneLines();
  void MakeCandidates();
  void CountUses(std::initializer_list<int32_t> kinds);
  bool Filled(int32_t kind, int32_t slot) const;
  // Empty slots of (kind, slot) pairs take the sorted candidates in turn.
  void TakeInTurn(std::initializer_list<std::pair<int32_t, int32_t>> slots);
  int32_t BaseScore(int32_t pos) const;
  int32_t CentreScore(int32_t pos) const;
  int32_t GeneralScore(int32_t pos) const;
  int32_t PenaltyKillScore(int32_t pos) const;
  int32_t ShootoutScore(int32_t pos) const;
  int32_t FeaturedScore(int32_t pos) const;
  bool Playable(int32_t pos) const;
  template <typename Score>
  void ScoreAll(Score score);

  int32_t playerCount = 0;
  int32_t lines[LINE_KINDS][LINE_MAX_SLOTS];
  std::unique_ptr<RosterBrain> roster;
  int32_t leagueType = 1;
  LineCandidate candidates[ROSTER_MAX_PLAYERS]{};
  int32_t candidateCount = 0;
};
