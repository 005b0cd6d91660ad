#pragma once
// The overlays that answer the players' own actions during play: the fight
// prompts of both sides ("Fight_InitiationNEW.fng"), the quick-play diagrams
// ("Quick_Plays.fng"), the line-change panels with their energy bars
// ("LINE_CHANGE_HOME_temp.fng", "LINE_CHANGE_AWAY_temp.fng") and the
// now-playing tab of the in-game music ("QX_Vlex_Ingame.fng"). The packages'
// scripts animate; this code picks scripts, texts and textures. Side 0 is the
// home team, side 1 the away team. Main thread only.

#include <cstdint>

#include "cmn/feng_support/overlay_packages.h"

// A bar whose width shows a value from 0 to 1 and keeps its left edge; with
// the colour flag its script tells the level ("SET 01" above 0.75, "SET 02"
// from 0.4, "SET 03" below).
struct OverlayEnergyBar {
  // Takes the object's loaded position x and size x as the bar's base and full width.
  void Init(FEObject* object, bool colour, float value);
  void Set(float value);

  FEObject* object = nullptr;
  float value = 0.0f;
  float baseX = 0.0f;
  float fullWidth = 0.0f;
  bool colour = false;
};

class CFightPackage : public COverlayPackage {
 public:
  explicit CFightPackage(const char* packageName);
  ~CFightPackage() override;
  static CFightPackage* Instance();
  // Whether the side's prompt is up (false for another side).
  static bool Shown(int side);

  void SetFighter(int side, int player);
  void ShowSide(int side);
  void ConfirmSide(int side);
  void HideSide(int side);
  void HideAll();
  // A side's prompt goes as soon as its quick-play diagram shows.
  void Update(float frameTime) override;

  FEObject *group[2], *logo[2], *button[2], *text[2], *fighter[2];
  bool confirmed[2] = {};

 private:
  void SetTextures(int side);
};

class CQuickPlaysPackage : public COverlayPackage {
 public:
  static constexpr int kCircles = 5;
  static constexpr float kShownSeconds = 1.5f;
  explicit CQuickPlaysPackage(const char* packageName);
  ~CQuickPlaysPackage() override;
  static CQuickPlaysPackage* Instance();
  static bool Shown(int side);

  void Appear(int side);
  // Play 0 to 4 of the side's defensive or offensive set.
  void ShowDefensive(int side, int play);
  void ShowOffensive(int side, int play);
  void Leave(int side);
  void Hide(int side);
  // Each shown diagram leaves after 1.5 seconds of frame time.
  void Update(float frameTime) override;

  FEObject *group[2], *logo[2], *circle[2][kCircles], *arrowLeft[2], *arrowRight[2], *arrowTop[2], *arrowBottom[2],
      *title[2], *play[2], *underlay[2];
  float displayTime[2] = {};
  uint8_t mode[2] = {};  // 1 defensive, 0 offensive

 private:
  void ShowPlay(int side, int play, bool defensive);
};

class CLineChangePackage : public COverlayPackage {
 public:
  static constexpr int kBars = 5;
  CLineChangePackage(const char* packageName, int side);
  ~CLineChangePackage() override;
  // The side's panel code while its package is loaded, else null.
  static CLineChangePackage* Instance(int side);

  // Shows the side's panel unless its line-change menu is open.
  static void Request(int side);
  static void Show(int side);
  // Hides the side's panel at once (the overlay manager's channel closing).
  static void HideNow(int side);
  // True without a package or while the side's package sleeps.
  static bool IsHidden(int side);
  // Whether the side's panel is up: set by showing it, cleared by any hide.
  static bool PanelUp(int side);

  // Keeps the music tab's place beside the away panel.
  void Update(float frameTime) override;

  int side;
  FEObject *group, *line3Group, *line4Group, *arrow3, *arrow4, *lines[4], *topGroup, *logo, *lineSelected, *title;
  OverlayEnergyBar bars[kBars];
  bool panelUp = false;
  uint32_t shownAt = 0;

 private:
  void HideUp();
};

// The name of the team's current line: word 985 beyond line 3; on a power
// play word 121 (first line) or 122, short-handed 123 or 124; else 114 + line.
const char* LINECHANGE_LineName(int team);
// The current line's energy from 0 to 1.
float LINECHANGE_LineEnergy(int team);

class CMusicTrackPackage : public COverlayPackage {
 public:
  static constexpr uint32_t kPriority = 50;
  explicit CMusicTrackPackage(const char* packageName);
  ~CMusicTrackPackage() override;
  static CMusicTrackPackage* Instance();

  // "Call Tab" fills the tab of the size the now-playing texts need.
  void OnMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) override;
  void Update(float frameTime) override;
  void CallTab();

  FEObject *groups[3], *songs[3], *albums[3], *vlex;
};

// The tab's size for the now-playing texts: the longest of the group, the
// album and the song less one character; 1 up to 16, 2 up to 26, else 3.
int MUSICTAB_Size(const char* group, const char* song, const char* album);
// Loads the tab through its slot when needed and wakes it; null when it cannot be loaded.
FEPackage* GetVlexIngamePackage();
// Unloads the tab once it sleeps (the match frame calls it every frame).
void ReleaseVlexIngamePackage();
// While the away line-change panel is up the tab starts "POS 2" on the
// panel's "CHYRON GROUP".
void MUSICTAB_KeepClearOfAwayPanel();
