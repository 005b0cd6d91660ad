#pragma once
// The team object: the team's memory above its players. It knows its
// opponent, its lines and the line on the ice, its on-ice record (slots and
// coverage positions), the goalie that plays and the one in the net, how
// many skaters it may dress on the ice, the score, the tactic selections,
// the puck chaser and the users' short-lived requests (one-timer, players
// recently handed to a user). Reset at match start and advanced once per AI
// frame. Players and teams are named by handle or index (-1 none), so the
// record streams to the desync checker as it stands.
//
// Strategy word: bits 0-2, 3-5, 6-8 and 9-11 the strategy fields of lines 0 to
// 3 (line 4 takes line 0's), bits 15-17 the power-play field, bits 24-26 the
// defence level and bits 27-29 the offence level (0 to 4 each).

#include <cstdint>

#include "cmn/ai/state/state_stream.h"

class TeamOnIce;
class CAIObject;
struct Skater;

constexpr int COACH_LINES = 5;
constexpr int COACH_MAX_LEVEL = 4;
constexpr int COACH_DESYNC_FIELDS = 29;

struct TacticsRecord {
  uint8_t offenceLevel;
  uint8_t defenceLevel;
  int32_t lineStrategy[COACH_LINES];
  int32_t powerPlayStrategy;
};
static_assert(sizeof(TacticsRecord) == 28);

// Fills record from the strategy word; levels above 4 read as 4.
void TACTICS_Decode(uint32_t word, TacticsRecord* record);

// Tactic-level commands: raise or lower the offence or the defence level.
enum CoachStrategyCommand {
  COACH_OFFENCE_UP = 0,
  COACH_OFFENCE_DOWN = 1,
  COACH_DEFENCE_UP = 2,
  COACH_DEFENCE_DOWN = 3,
};

// Team settings word bits.
constexpr uint32_t COACH_LINE_CHANGE_MODE_SHIFT = 8;
constexpr uint32_t COACH_GOALIE_PULLED = 1u << 11;

class Coach {
 public:
  Coach();

  // Match-start reset for team 0 or 1.
  void Reset(int team);
  // After a snapshot restore: what the team keeps beside its streamed record
  // and no restore brings back (the puck touchers and their counted shot)
  // starts again, as after a faceoff.
  void ResetAfterRestore();
  // Before the players are updated: frames, goalie away, zone flags, sorted lists.
  void FrameSetup();
  // Once per AI frame after the defensive coverage.
  void Update();

  // Decodes word into the team's tactics and puts the whole record in force.
  void CopyTacticBytes(uint32_t word);
  // Raises or lowers a level by one within 0 to 4, in both records, and shows
  // it; false, and nothing changed, for a command outside 0 to 3.
  bool AdjustTacticLevel(int command);
  const TacticsRecord& Tactics() const { return tactics; }
  const TacticsRecord& ActiveTactics() const { return activeTactics; }

  // Slots and coverage positions.
  void AssignSlot(Skater* skater, int slot);
  void TakeCoveragePosition(Skater* skater, int position);
  // The first empty coverage position 1 to 5 for a skater slot (0 and 6 are
  // their slots' own); -1 when none is free.
  int FindCoveragePosition(Skater* skater, int slot) const;
  // A goalie leaving the ice gives slot 0 up for slot 6.
  void MoveGoalieToExtraSlot(Skater* goalie);
  void SetOnIceStatus(Skater* skater, int status);

  // The one-timer request of a user team.
  void SetOneTimerRequest(int32_t value);
  void ClearOneTimerRequest(const CAIObject* object);
  // A user team's request for the player; a computer team's own choice by
  // the player's decision (1 to take the puck with a one-timer).
  int32_t WantsOneTimer(const CAIObject* object) const;
  int32_t ComputerWantsOneTimer(const CAIObject* object) const;

  bool WantsLineChange() const;
  void ChoosePuckChaser();

  void SetAttacking();
  void SetDefending();
  void Freeze();
  void BeginSetUp();
  // Play starts: the team is no longer being set up.
  void EndSetUp();
  void FaceoffStart();
  void ClearOnIce();

  // Queries.
  Skater* GetPlayer(int index) const;
  Skater* GetGoalie() const;
  bool IsOnFlaggedEnd() const;
  bool AutoLinesEnabled() const;
  // The team's automatic line-change mode (bits 8-9 of its settings word).
  int LineChangeMode() const;
  bool UserControlled() const;
  TeamOnIce& OnIce() const;
  Coach& Opponent() const;

  // Desync: the whole record under the tag "Coach", or one field.
  bool DumpDesync(CDesyncChecker* checker);
  bool DumpCurrentLine(CDesyncChecker* checker);
  bool DumpGoalieInNet(CDesyncChecker* checker, int32_t value);

  // Streamed fields, in the record's order.
  int32_t opponent = -1;    // team index of the other team object
  int32_t onIceRecord = -1;  // team index of this team's on-ice record
  int32_t goalieToPlay = -1;
  int32_t goalieInNet = -1;
  int32_t cueWord = 0;  // read by the sound-cue listeners
  int16_t score = 0;
  int16_t shootoutGoals = 0;
  int32_t faceoffPlayers[3] = {-1, -1, -1};
  // The five line records (seven handles each, -1 none) copied in when a line is set.
  int32_t lines[COACH_LINES][7] = {{-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1},
                                   {-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1},
                                   {-1, -1, -1, -1, -1, -1, -1}};
  TacticsRecord activeTactics{};
  uint8_t setupCounters[4] = {};
  uint8_t reserved[2] = {};
  // Skaters the team may have on the ice (5 at full strength, 3 to 6).
  uint8_t skatersOnIce = 5;
  uint8_t pullRequested = 0;
  uint8_t currentLine = 0;
  uint8_t pullDeferred = 0;
  uint8_t eventByte = 0;
  int32_t lastUserPlayers[2] = {-1, -1};
  int32_t userExclusionFrames = 0;
  int32_t oneTimerRequest = 0;
  TacticsRecord tactics{};
  int8_t oneTimerFrames = 0;
  static constexpr uint8_t kNoReceiver = 255;
  // The controller index of the user who asked, kNoReceiver for none.
  uint8_t oneTimerReceiver = kNoReceiver;
  uint8_t teamIndex = 0;
  int32_t zoneEntryFrames = 0;
  int32_t attackZone = 0;  // 1 offensive, 2 neutral, 3 defensive
  // The rush counts the offensive coach recounts each step: attackers up
  // and defenders back (none counted until it lands).
  int32_t rushAttackers = 0;
  int32_t rushDefenders = 0;

  // Kept beside the record, not streamed with it.
  // Handles of the team's last, second-last and third-last distinct puck
  // touchers, -1 none.
  int32_t lastPuckToucher = -1;
  int32_t secondPuckToucher = -1;
  int32_t thirdPuckToucher = -1;
  // The last toucher's shot is already on the books as a shot on goal: a
  // goalie's touch and the goal it then beats are one shot. Cleared by the
  // team's next touch.
  bool shotOnGoalCounted = false;
  // The change counter an announced change clears, hero mode.
  uint16_t changeCounter = 0;
  // The formation of the current faceoff (0 to 20).
  int16_t faceoffFormation = 0;
  bool heroMode = false;
  // The two modifiers every rating recompute of the team's players adds,
  // each times its per-rating weight; cleared by the rating unpack.
  int8_t ratingModifierA = 0;
  int8_t ratingModifierB = 0;
  CStateBlock block;
};
