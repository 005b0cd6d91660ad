#pragma once
// The goal and penalty banner "Master_Overlay.fng": a lower third with the
// player's portrait, number, name, team logo and the event's lines, up for
// at most 5 seconds of frame time unless replaced; its replay message line;
// the banner builders that fill it and the message block (their callers
// post HUD event 31); and the statistics requests of the pads and menus.

#include "cmn/feng_support/overlay_packages.h"

class CTexture;

class CMasterOverlayPackage : public COverlayPackage {
 public:
  explicit CMasterOverlayPackage(const char* packageName);
  ~CMasterOverlayPackage() override;
  // The banner's code while its package is loaded, else null.
  static CMasterOverlayPackage* Instance();

  void ShowShort();
  void ShowLong();
  // Takes a shown banner down at once, but only two overlay updates after it came.
  void ExpireBanner();
  // The long form of a player message; nothing while a banner is shown.
  void ShowPlayerLong(int team, int player, const char* arena, const char* line2, const char* line3, float startTime);
  void Update(float frameTime) override;
  void ShowMessageText();
  void HideMessageText();
  void SetPlayer(int team, int player);
  void SetNumber(int team, int player);
  void SetGoalTime(int secondsLeft);

  FEObject *menuGroup, *arenaName, *playerNumber, *line1, *line2, *line3, *goalTime, *goalsAndAssists, *portrait,
      *logo, *replay, *turtle;
  bool bannerShown = false;
  float bannerTime = 0.0f;
  uint32_t shownAt = 0;
  bool messageShown = false;
  CTexture* face = nullptr;
};

void BANNER_Goal(int team, int scorer, int assist1, int assist2, int goalKind, int secondsLeft);
void BANNER_Penalty(int index);
void BANNER_PlayerStatus(int team, int player, int detail, int status);
void BANNER_PlayerNotice(int team, int player);
void BANNER_Duel(int team, int shooter, int goalie);
void BANNER_StarLine(int team, int player, int star);

// The handler of statistics requests (event 9 of the match's dispatcher).
void STATREQ_Handle(int a, int b, int request, int index);
