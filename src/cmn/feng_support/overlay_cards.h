#pragma once
// The on-demand overlay cards that show numbers: team and player statistics,
// the stars of the game, the shootout score board and line-up, the tired-line
// warnings and the power-play and penalty-kill record. Each is loaded through
// its slot when first needed, appears with a script, stays for its seconds of
// frame time, leaves with an animation whose end puts its package to sleep,
// and is unloaded at the overlay manager's next update. Main thread only.

#include <cstdint>

#include "cmn/feng_support/overlay_packages.h"
#include "cmn/feng_support/overlay_play_panels.h"

// The state every card shares: shown (one flag per card, readable by other
// code), the display time and the overlay update count when shown.
class COverlayCard : public COverlayPackage {
 public:
  bool Shown() const { return *shown; }
  // The common hide: when shown and two overlay updates have passed since,
  // "HIDE" on the group, shown cleared, the package asleep, time zeroed.
  void Hide();
  // The common leave: "LEAVE" on the group, shown cleared, time zeroed.
  void Leave();

  FEObject* group = nullptr;
  float displayTime = 0.0f;
  uint32_t shownAt = 0;

 protected:
  // Looks up the group, then sets shown and hides at once.
  COverlayCard(const char* packageName, const char* groupName, bool* shownFlag);
  // Wakes the package, sets shown, "APPEAR" on the group, time 0, shown count now.
  void Begin();
  // While shown: adds the frame time; true once it passed seconds.
  bool Timed(float frameTime, float seconds);
  void SetLogo(FEObject* object, int team);
  // Objects "<stem> 01" to "<stem> <count>".
  void LookupNumbered(FEObject** out, int count, const char* stem);

  bool* shown;
};

class CTeamStatPackage : public COverlayCard {
 public:
  static constexpr float kStays = 3.5f;
  explicit CTeamStatPackage(const char* packageName);
  ~CTeamStatPackage() override;
  static CTeamStatPackage* Instance();
  static bool IsShown();

  void Show(int team);
  void Update(float frameTime) override;

  FEObject *title, *gameTitle, *logo, *titles[5], *stats[5];
};

class CPlayerStatPackage : public COverlayCard {
 public:
  static constexpr float kStays = 4.0f;
  explicit CPlayerStatPackage(const char* packageName);
  ~CPlayerStatPackage() override;
  static CPlayerStatPackage* Instance();
  static bool IsShown();
  // Loads the card when needed and shows it; nothing while the goal banner is up.
  static void Request(int team, int player, int mode);

  // Mode 0 this match, 1 the season including it (goalies always 1).
  void Show(int team, int player, int mode);
  void Update(float frameTime) override;

  FEObject *title, *gameTitle, *playerNumber, *logo, *portrait, *titles[5], *stats[5];
};

// A goalie's save ratio in thousandths: goals g against s shots; 1000 without
// shots unless goals were let in (0); 0 when g exceeds s.
int CARDS_SaveRatio(int goalsAgainst, int shots);

class CGameStarPackage : public COverlayCard {
 public:
  static constexpr float kStays = 4.0f;
  explicit CGameStarPackage(const char* packageName);
  ~CGameStarPackage() override;
  static CGameStarPackage* Instance();
  static bool IsShown();
  // The common hide, then the package unloaded at once and its slot cleared.
  static void HideAndUnload();

  // Star 0 to 2.
  void Show(int team, int player, int star);
  void Update(float frameTime) override;

  FEObject *logo, *inner, *star, *title, *playerNumber, *playerName, *statTitles[3], *statValues[3], *portrait;
};

class CShootoutScorePackage : public COverlayCard {
 public:
  static constexpr int kAttempts = 6;
  static constexpr float kStays = 4.0f;
  explicit CShootoutScorePackage(const char* packageName);
  ~CShootoutScorePackage() override;
  static CShootoutScorePackage* Instance();

  void Show();
  void Update(float frameTime) override;

  FEObject *title, *homeLogo, *awayLogo, *cells[2][kAttempts];
  bool picturesKept = false;
  uint32_t scoredPicture = 0;
  uint32_t missedPicture = 0;
};

class CShootoutLinesPackage : public COverlayCard {
 public:
  static constexpr int kShooters = 5;
  explicit CShootoutLinesPackage(const char* packageName);
  ~CShootoutLinesPackage() override;
  static CShootoutLinesPackage* Instance();

  void Show();

  FEObject *gameTitle, *homeLogo, *awayLogo, *players[2 * kShooters];
};

class CFatiguePackage : public COverlayCard {
 public:
  static constexpr float kStays = 1.5f;
  CFatiguePackage(const char* packageName, int side);
  ~CFatiguePackage() override;
  static CFatiguePackage* Instance(int side);
  static bool IsShown(int side);
  // Loads the side's card when needed, then shows it unless it is up, the
  // side's line-change menu is open or its line-change panel is up.
  static void Request(int side);
  // "HIDE", shown cleared, asleep (the overlay manager's channel closing).
  static void HideSide(int side);

  void Update(float frameTime) override;

  int side;
  FEObject *logo, *titleText, *line;
  OverlayEnergyBar bar;
};

class CPenaltyKillPackage : public COverlayCard {
 public:
  static constexpr float kStays = 4.0f;
  explicit CPenaltyKillPackage(const char* packageName);
  ~CPenaltyKillPackage() override;
  static CPenaltyKillPackage* Instance();
  static bool IsShown();

  // Kind 0 the power play, 1 the penalty kill.
  void Show(int team, int kind);
  void HideCard();
  void Update(float frameTime) override;

  FEObject *logo, *underlay, *title, *fraction, *percent, *list, *rank;
  int kind = 0;
};

// The penalty-kill card's triggers (game events 0 and 1): a new man advantage
// shows the card once, alternating the power play and the penalty kill; a
// shortened one lets the card leave half a second later.
void PK_OnManAdvantage();
void PK_OnShorten();
// The shown-this-advantage flag set again (the overlay manager's creation).
void PK_ResetAdvantage();
