#pragma once
// Player morale in a franchise: the team context (form over the last ten
// results, games played, the locker-room upgrade, each player's games and ice
// time this season) and the morale model of "tunePlayerMoralModel.txt"; and
// how a morale turns into a rating change.

#include <cstdint>

class RosterBrain;

constexpr int32_t MORALE_PLAYERS = 40;

class PlayerMorale {
 public:
  // The context of the roster's team and players for the league's season.
  explicit PlayerMorale(const RosterBrain& roster);
  // A context given whole (tests).
  PlayerMorale(int32_t form, int32_t gamesPlayed, int32_t lockerLevel) :
      form(form), teamGames(gamesPlayed), locker(lockerLevel) {}
  // Adds a player's games and ice time (seconds) to the context.
  void AddPlayer(int32_t player, int32_t games, int32_t seconds);

  // The morale of a player with the rating (0..49).
  int32_t Compute(int32_t player, int32_t rating) const;
  // The change for a rating v (rating + 50) and m minutes a game.
  static int32_t IceTimeModifier(int32_t v, int32_t minutes);
  // The "MoralModifiers" entry of the first "MoralThresholds" entry that the
  // morale (50..100) reaches; 0 when none.
  static int32_t Modifier(int32_t morale);

  int32_t Form() const { return form; }
  int32_t TeamGames() const { return teamGames; }
  bool Champion() const { return champion; }

 private:
  struct Player {
    int32_t id, games, seconds;
  };
  int32_t form = 0;
  int32_t teamGames = 0;
  int32_t locker = 0;
  bool champion = false;
  Player players[MORALE_PLAYERS] = {};
  int32_t playerCount = 0;
};
