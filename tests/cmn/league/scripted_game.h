/*
 * Lets a test play the part of a finished game: it fills public arrays, and the overridden getters
 * answer from them. Statistics outside their arrays read as 0, while player sides and slots wrap
 * around instead.
 */
#pragma once
// A league executor whose game is scripted: the player list, the statistics
// and the two settings the league reads after a game.

#include <cstring>

#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/league_game_view.h"

class ScriptedStats : public IGameStats {
 public:
  int32_t GetStatus() override { return invalid; }
  int32_t GetSmallResult(int kind) override { return kind >= 0 && kind < 5 ? game[kind] : 0; }
  int32_t GetTeamStat(int side, int kind) override { return in(side, 2) && in(kind, 26) ? team[side][kind] : 0; }
  int32_t GetSkaterStat(int side, int slot, int kind) override {
    return in(side, 2) && in(slot, 20) && in(kind, 19) ? skater[side][slot][kind] : 0;
  }
  int32_t GetGoalieStat(int side, int slot, int kind) override {
    return in(side, 2) && in(slot, 20) && in(kind, 7) ? goalie[side][slot][kind] : 0;
  }

  int32_t invalid = 0;
  int32_t game[5] = {};
  int32_t team[2][26] = {};
  int32_t skater[2][20][19] = {};
  int32_t goalie[2][20][7] = {};

 private:
  // Keeps the getters above from reading past their arrays; a negative index fails as well.
  static bool in(int value, int bound) { return value >= 0 && value < bound; }
};

struct ScriptedPlayer {
  // An unfilled slot answers -1, so it is not mistaken for player 0.
  int32_t index = -1;
  int32_t position = 1;
  int32_t condition = 0;
  int32_t item18 = 0;
  int32_t item2 = 0;
};

class ScriptedGame : public CGameExecutor {
 public:
  // The statistics stay owned by this object, so the pointer must not outlive it.
  IGameStats* GetStats() override { return &stats; }
  int32_t GetPlayerOption(int side, int kind, int slot) override {
    // Side 2 reads side 0 and slot 21 reads slot 1. The slot must not be negative, since the
    // remainder would be negative too.
    const ScriptedPlayer& p = players[side & 1][slot % 20];
    return kind == LEAGUE_GAME_PLAYER_INDEX      ? p.index
           : kind == LEAGUE_GAME_PLAYER_POSITION ? p.position
           : kind == LEAGUE_GAME_PLAYER_CONDITION ? p.condition
                                                 : 0;
  }
  int32_t GetPlayerRating(int side, int kind, int slot) override {
    return kind == 18 ? players[side & 1][slot % 20].item18 : 0;
  }
  int32_t GetPlayerTrait(int side, int kind, int slot) override {
    return kind == 2 ? players[side & 1][slot % 20].item2 : 0;
  }
  // Rule types other than 0 and 3 read as 0.
  int32_t GetRuleOption(int type) override { return type == 3 ? setting3 : type == 0 ? level : 0; }

  ScriptedStats stats;
  ScriptedPlayer players[2][20];
  int32_t setting3 = 0;
  int32_t level = 0;
};
