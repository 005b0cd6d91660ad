#pragma once
// The roster brain: the league logic's one way to read and change a team's
// roster (who is on the team and dressed, jerseys, captaincy, line slots and
// every player's full record). A team's roster data is held once per process
// in a RosterBlock shared by reference count by every brain of the team; edits
// through one brain are seen at once by the others, and nothing reaches the
// database until a save.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/rated_roster.h"

class PlayerMorale;

constexpr int32_t ROSTER_MAX_PLAYERS = LEAGUE_ROSTER_ROWS;

// Last errors of a brain.
enum RosterBrainError : int32_t {
  ROSTER_ERROR_NONE = 0,
  ROSTER_ERROR_TOO_FEW_SKATERS = 1,
  ROSTER_ERROR_TOO_FEW_GOALIES = 2,
  ROSTER_ERROR_WRITE_REFUSED = 4,
};

// A draft pick the team owns: the pick's index, its player (255: none yet),
// the team whose pick it is and its round (0-based).
struct RosterDraftPick {
  int32_t index;
  int32_t player;
  int32_t team;
  int32_t round;
};

struct RosterBlock {
  RosterBlock* next = nullptr;
  RosterBlock* previous = nullptr;
  int32_t teamId = 0;
  int32_t referenceCount = 0;
  // Read mode (selection), rows read, ids, dressed flags, jerseys, captaincy
  // and line rows, as the roster reader and writer hold them.
  LeagueTeamRoster roster{};
  LeaguePlayerRecord players[ROSTER_MAX_PLAYERS]{};
  int32_t playerCount = 0;
  int32_t skaters[ROSTER_MAX_PLAYERS]{};
  int32_t skaterCount = 0;
  int32_t goalies[ROSTER_MAX_PLAYERS]{};
  int32_t goalieCount = 0;
  std::vector<RosterDraftPick> draftPicks;  // franchise only
  uint8_t playsToday = 0;
  uint16_t leagueDate = 0;
  LeagueGameRecord todaysGame;
  LeagueGMRecord gm{};  // franchise only
};

struct RosterBlockList {
  RosterBlock* first = nullptr;
  RosterBlock* last = nullptr;
  int32_t count = 0;
};

// The process-wide list of blocks.
const RosterBlockList& RosterBrain_Blocks();
// The team's block with one more reference, or null.
RosterBlock* RosterBrain_FindCachedRoster(int32_t team);
// One reference less on the team's first block; at zero it is unlinked and freed.
void RosterBrain_ReleaseBlock(int32_t team);
// The general-manager record and the unused draft picks the team owns (franchise only).
void RosterBrain_LoadDraftPicks(RosterBlock* block);
void RosterBrain_RefreshAllDraftPicks();
// Hands a general-manager record just written to every cached block of its team.
void RosterBrain_SetCachedGM(const LeagueGMRecord& record);

// The league type rosters are read for: the current league's, 1 when none is active.
int32_t RosterBrain_CurrentLeagueType();

class RosterBrain : public RatedRoster {
 public:
  explicit RosterBrain(int32_t team);
  ~RosterBrain() override;

  bool IsJerseyUsed(int32_t number) const override;
  bool IsAvailable(int32_t pos) const override;
  bool IsStarPlayer(int32_t) const override { return false; }
  bool IsAlternateCaptain(int32_t pos) const override;
  bool IsCaptain(int32_t pos) const override;
  bool IsCreatedPlayer(int32_t pos) const override;
  bool IsDressed(int32_t pos) const override;
  bool IsFeatured(int32_t pos) const override;
  // The first dressed position flagged for the slot, else -1.
  int32_t GetLineEntry(int32_t kind, int32_t slot) const override;
  int32_t GetPlayerId(int32_t pos) const override;
  int32_t GetPosition(int32_t pos) const override;
  int32_t GetJersey(int32_t pos) const override;
  int32_t GetArtId(int32_t pos) const override;
  int32_t GetStatus(int32_t pos) const override;
  // 0..3 the modifiers, 4 the morale effect, other values 0.
  int32_t GetModifier(int32_t pos, int32_t which) const override;
  void GetLastName(int32_t pos, char* out, size_t capacity) const override;
  void GetFirstName(int32_t pos, char* out, size_t capacity) const override;
  // The setters refuse (false, with a debug print) a position outside the roster.
  bool SetAlternateFlag(int32_t pos, int32_t value) override;
  bool SetCaptainFlag(int32_t pos, int32_t value) override;
  bool SetDressed(int32_t pos, int32_t value) override;
  bool SetFeatured(int32_t pos, int32_t value) override;
  bool SetJersey(int32_t pos, int32_t value) override;
  bool SetRookieFlag(int32_t pos, int32_t value) override;
  // Sets the flag in row pos without clearing it elsewhere; refuses a kind,
  // slot or position outside the line rows.
  bool SetLineEntry(int32_t kind, int32_t slot, int32_t pos) override;
  bool MoveLineSlot(int32_t kind, int32_t slot, int32_t from, int32_t to) override;
  void ClearAllLines() override;
  int32_t GetPlayerCount() const override;
  bool SaveAndReload() override;
  int32_t GetSkaterAttribute(int32_t pos, int32_t kind, int32_t level, int32_t flag) const override;
  int32_t GetGoalieAttribute(int32_t pos, int32_t kind, int32_t level, int32_t flag) const override;
  // The roster rows, then SavePlayers.
  bool Save() override;
  bool SavePlayersAndReload() override;
  // Franchise only: stores each dressed player's morale where it changed.
  bool UpdateMorale() override;

  int32_t CountAtPosition(int32_t position) const;
  int32_t CountDressedAtPosition(int32_t position) const;
  int32_t FindPositionById(int32_t player) const;
  bool IsOnLine(int32_t kind, int32_t pos) const;
  // Clears the slot's flag in every row.
  bool ClearLineSlot(int32_t kind, int32_t slot);

  void SetCaptain(int32_t pos);
  void SetAlternateCaptains(int32_t a, int32_t b);
  // The first captain's position, 0 when there is none.
  int32_t FindCaptain() const;
  // The first two alternates, -1 for each one missing.
  void FindAlternateCaptains(int32_t* a, int32_t* b) const;

  bool AddPlayer(int32_t id);
  bool RemovePlayer(int32_t pos);
  bool CanRemovePlayer(int32_t pos);
  bool RemovePlayerChecked(int32_t pos);
  bool ReleasePlayer(int32_t pos);
  bool ReleasePlayerAndRebuildLines(int32_t pos);

  bool SetStatus(int32_t pos, int32_t status, int32_t duration);
  bool SetModifierValue(int32_t pos, int32_t k, int32_t value);
  bool SetMoneyAndYears(int32_t pos, int32_t years, int32_t money);
  // The record with its ratings as effective ratings at the level and the
  // roster's jersey and captaincy; false (out untouched) outside the roster.
  bool CopyPlayerInfo(int32_t pos, LeaguePlayerRecord* out, int32_t level) const;
  int32_t NextFreeJersey(int32_t wish) const;
  void FixDuplicateJerseys();
  // Every player's league row (modifiers, morale, status, contract).
  bool SavePlayers();
  // Franchise only: the payroll into the general-manager record.
  bool UpdatePayroll();
  // The morale a player's record should hold (franchise only).
  int32_t ComputeMorale(int32_t pos) const;

  // A player's new condition, as the game result gives it.
  void UpdateCondition(int32_t position, int32_t kind, int32_t endDay);
  int32_t ConditionKind(int32_t position) const;
  // The brain's kind: the league type it was made in (1 without a league).
  int32_t Kind() const { return leagueType; }
  // For kind 4 (the franchise) the value the condition rules scale a game's
  // injuries and illnesses by: the team's medical upgrade level, 0 to 9; 0
  // for any other kind.
  int32_t TeamValue() const;

  int32_t LastError() const { return lastError; }
  int32_t LeagueType() const { return leagueType; }
  const RosterBlock* Block() const { return block; }

 private:
  bool InRoster(int32_t pos) const;
  bool Refuse(const char* caller, int32_t pos) const;
  const LeaguePlayerRecord* Record(int32_t pos) const;
  // The team's roster read into the block again (the block kept).
  void LoadRoster();
  void RebuildIndexLists();
  void RefreshPlaysToday();
  int32_t EffectiveLevel(int32_t level) const { return leagueType == 1 ? 0 : level; }
  int32_t FranchiseEffect(int32_t pos, int32_t kind) const;

  RosterBlock* block = nullptr;
  // The franchise morale model, made on first use.
  mutable std::unique_ptr<PlayerMorale> moraleModel;
  int32_t leagueType = 1;
  int32_t lastError = ROSTER_ERROR_NONE;
};

// Reads a team's roster into a new block (reference 1) appended to the list.
RosterBlock* RosterBrain_LoadRoster(int32_t team);
