#pragma once
// What the overlays ask of the match and the platform: the tick count, the
// clock and the game flow, the fight and replay states, the teams, players,
// penalties and statistics. The defaults read the running match; tests
// install a scripted set. Main thread only.

#include <cstdint>

// A team's power plays in this match: its own chances and goals on them, the
// times it played short-handed and the goals it let in while short-handed.
struct OverlayPowerPlays {
  int chances;
  int goals;
  int timesShort;
  int goalsAgainstShort;
};

struct OverlayPenalty {
  int team;
  int player;
  int infraction;
  int severity;
  int secondPlayer;  // 255: none
};

class OverlayServices {
 public:
  virtual ~OverlayServices() = default;

  // Platform ticks, 120 a second.
  virtual uint32_t Ticks();
  // The ClockDisplay setting.
  virtual bool ClockDisplay();
  virtual bool OutsidePlay();
  // Set by every stoppage and at match start, clear while play runs.
  virtual bool Stoppage();
  // Live play outside the stoppages, as the render scene reports it.
  virtual bool LivePlay();
  virtual bool InShootout();
  virtual bool FightActive();
  virtual bool AutoReplayPlaying();

  // The game clock.
  virtual int SecondsLeft();
  // The tick countdown inside the current second.
  virtual int TickCountdown();
  virtual int TicksPerSecond();
  // 0 to 2 regulation, 3 overtime and on; 255 the shootout.
  virtual int Period();
  virtual int PeriodLength();
  // The clock-direction setting makes the display count up.
  virtual bool CountingUp();

  // Teams (0 home, 1 away) and players (0 to 19).
  virtual const char* TeamAbbreviation(int team);
  virtual const char* TeamName(int team);
  virtual int TeamLogo(int team);
  virtual int Score(int team);
  virtual int SkatersOnIce(int team);
  virtual const char* FirstName(int team, int player);
  virtual const char* LastName(int team, int player);
  virtual int Number(int team, int player);
  virtual int Portrait(int team, int player);
  // Match statistics: skater kind 1 goals, 2 assists (goalies their own).
  virtual int MatchStat(int team, int player, int kind);
  // The season interface's statistics (none outside a league).
  virtual int SeasonStat(int team, int player, int kind, int scope);
  virtual int GameType();

  // Penalties: the power play's remaining seconds, the players of a team
  // with a call pending, the assessed penalties.
  virtual int PowerPlaySeconds();
  virtual int PendingCalls(int team);
  virtual int PenaltyCount();
  virtual OverlayPenalty Penalty(int index);

  // The word table's language (0 English).
  virtual int Language();

  // What the statistics requests read: the period-end outcome (0 match
  // over, 1 play on, 2 shootout; below 0 not set), a penalty shot or
  // shootout attempt pending, its shooter (a handle, team x 20 + player),
  // a team's goalie in net, the shootout entered, the game flow's
  // alternative panel, the line-up entry of a statistics index (-1 none,
  // 42 and 43 the teams), and the game events they broadcast.
  virtual int PeriodEndOutcome();
  virtual bool DuelPending();
  virtual int Shooter();
  virtual int Goalie(int team);
  virtual bool ShootoutEntered();
  virtual bool AlternativePanel();
  virtual int LineupEntry(int index);
  virtual void Broadcast(int kind, int a, int b);

  // What the cards and panels read: the team's current line (-1 before the
  // first) and a line's energy (4096 full); the season interface's team
  // statistics (none outside a league) and the secondary game type; the
  // team's power plays of this match; the shootout's shooters in the set-up
  // order (player indexes, -1 none) and an attempt's mark (0 not taken, 1
  // scored, 2 missed).
  virtual int CurrentLine(int team);
  virtual int LineEnergy(int team, int line);
  virtual int SeasonTeamStat(int team, int kind);
  virtual int SecondaryGameType();
  virtual OverlayPowerPlays PowerPlays(int team);
  virtual int ShootoutShooter(int team, int index);
  virtual int ShootoutMark(int team, int round);
};

// The services in use: the defaults unless a test installed its own (null
// puts the defaults back).
OverlayServices& OVERLAY_Services();
void OVERLAY_SetServices(OverlayServices* services);

// Players 18 and 19 are the goalies.
bool OVERLAY_IsGoalie(int player);
