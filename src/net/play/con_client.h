#pragma once
// The match set-up session: while a match is prepared, every change of
// teams, level, rules, AI options, team rules and controllers goes through
// the one session, which writes it into the game set-up block and fires the
// change's page event. This build runs the local role (0), in which every
// change applies at once; the set-up provider opens it for each match set-up
// and closes it when the set-up ends.

#include <cstdint>

#include "cmn/ai/game_setup.h"
#include "net/nil/nil_alloc.h"

// Change types of ChangeSetting (arguments a0, a1, a2):
enum SetupChange : int32_t {
  SETUPCHANGE_HOME_TEAM = 0,     // a0 team id
  SETUPCHANGE_AWAY_TEAM = 1,     // a0 team id
  SETUPCHANGE_SWAP_TEAMS = 2,
  SETUPCHANGE_LEVEL = 3,         // a0 level
  SETUPCHANGE_RULE = 4,          // a0 rule 0..13, a1 value
  SETUPCHANGE_TEAM_RULE = 5,     // a0 0 start line, 1 jersey, 2 player bias, 3 goalie bias, 4 line changes, 5 shot aim
  SETUPCHANGE_TWEAK = 6,         // a0 tweak 0..30, a1 level
  SETUPCHANGE_DEFAULT_RULES = 7,
  SETUPCHANGE_DEFAULT_AI_OPTIONS = 8,
  SETUPCHANGE_ASSIGN_CONTROLLER = 9,   // a0 side, a1 controller, a2 position
  SETUPCHANGE_RELEASE_CONTROLLER = 10, // a0 side, a1 controller, a2 position
  SETUPCHANGE_SLOT_FLAG = 11,          // a0 side, a1 flag, a2 position
  SETUPCHANGE_START = 12,
  SETUPCHANGE_NOTHING = 13,
};
constexpr int SETUPCHANGE_ARGUMENTS = 3;
constexpr int32_t CONCLIENT_LOCAL = 0;
constexpr int32_t CONCLIENT_NETWORKED = 1;
// Creator bytes: home team id, away team id, home-is-local-team, away-is-local-team.
constexpr int CONCLIENT_CREATOR_BYTES = 4;

// Receives the name of each page event the session fires.
using SetupEventFirer = void (*)(const char* name);

class ConClient : public NILCounted<ConClient> {
 public:
  static constexpr const char* kTag = "ConClient";

  // Creates the session unless one exists (false, the first untouched). Only
  // the local role is built here: another role is refused with a debug print.
  // Events go to firer (null: the front-end host's page events).
  static bool Create(int32_t role, GameSetupBlock* block, const uint8_t* creatorBytes,
                     SetupEventFirer firer = nullptr);
  static ConClient* Instance();
  // Destroys the session, when one exists. The local role first hands the
  // set-up to the current league and normalises the team names.
  static void Destroy();

  // Without an executor, creates the match executor; then, with a loaded
  // league and an executor, lets the league set the match up (value: the
  // league's game kind), else loads the default AI options into the record.
  static void AttachExecutor(GameSetupBlock* block, int32_t value);

  // The change as the role handles it; false means refused for now (callers
  // retry). The local role applies it at once and answers true.
  bool ChangeSetting(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]);
  // Writes the change into the set-up block and fires its page events; types
  // and subtypes outside the table change nothing and fire nothing. True.
  bool ApplyChangeLocally(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]);

  int32_t Role() const { return role; }
  // The peer whose team record fills side 0 (home) or 1 (away).
  int32_t TeamSource(int side) const { return side == 0 ? homeTeamSource : awayTeamSource; }
  GameSetupBlock* Block() const { return block; }
  const uint8_t* CreatorBytes() const { return creator; }

 private:
  ConClient(int32_t role, GameSetupBlock* block, const uint8_t* creatorBytes, SetupEventFirer firer);
  ~ConClient();
  ConClient(const ConClient&) = delete;
  ConClient& operator=(const ConClient&) = delete;

  void Fire(const char* name);
  void FireSided(const char* format, int side);
  void ChangeTeam(int side, int32_t teamId);
  void ApplyRule(int32_t subtype, int32_t value);
  void ApplyTeamRule(int32_t subtype, int32_t a1, int32_t a2);
  void ApplyTweak(int32_t tweak, int32_t level);

  int32_t role;
  GameSetupBlock* block;
  uint8_t creator[CONCLIENT_CREATOR_BYTES] = {};
  SetupEventFirer fire;
  int32_t homeTeamSource = 1;
  int32_t awayTeamSource = 1;
};
