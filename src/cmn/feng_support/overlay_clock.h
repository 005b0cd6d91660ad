#pragma once
// The clock overlay: the match's scoreboard package "Clock.fng" (period,
// game time, team abbreviations and scores, the power-play time and a
// message line). It comes up by the overlay manager's event 0 or by its own
// timer on game-time rules, leaves after 45 game seconds (not in the first
// minute of a period, a late power play or while a message is up), hides at
// once on stoppages and in the shootout, and fades while the puck passes
// behind it.

#include <cstddef>

#include "cmn/feng_support/overlay_packages.h"

// The clock's state, one set for the match.
struct ClockOverlayState {
  bool shown;
  bool faded;
  bool puckBehind;
  bool powerPlay;
  bool messageShown;
  int secondsAtChange;  // seconds left when the clock last appeared or went
  bool firstMinuteHold;
  int elapsed;    // game seconds since the last change
  bool menuHold;  // set by the in-game menus while the pause menu is up
};
ClockOverlayState& CLOCK_OverlayState();

class CClockPackage : public COverlayPackage {
 public:
  explicit CClockPackage(const char* packageName);
  ~CClockPackage() override;
  // The clock's code while "Clock.fng" is loaded, else null.
  static CClockPackage* Instance();

  void Appear();
  void Leave();
  void HideAll();
  void ShowMessage(int n);
  void HideMessage();
  // The per-frame step (frame time in seconds).
  void Update(float frameTime) override;

  FEObject *text, *time, *period, *awayTeam, *awayScore, *homeTeam, *homeScore, *pp, *ppText, *powerPlayText,
      *faceoff, *faceoffGroup, *faceoffPositioner, *underlay, *stick, *masterFade;

 private:
  void FillTexts();
  void CommonReset();
  void RunTimer();
};

// The clock message n's word (the HUD texts): 1 147, 2 148, 3 149, 4 13, 5 150, 6 151, others 152.
int HUDTEXT_ClockMessageWord(int n);
// The clock's time text: counting up "m:ss" of the time played; counting
// down the time left with the ticks inside the second rounded up to the
// next tenth, "s.t" in the last minute, else "m:ss".
void HUDTEXT_ClockTime(char* buffer, size_t capacity);
// The power-play text ("word m:ss") and the side with more skaters on the
// ice (0 home, 1 away), or an empty text and -1 at even strength.
int HUDTEXT_PowerPlay(char* buffer, size_t capacity);
// Whether a puck projected at (x, y) on a viewport of that size sits behind
// the clock (the top-left corner: x below 0.45 of the width, y below 0.26 of
// the height); the test sets the clock's puck-behind flag while it is shown.
bool CLOCK_PuckBehind(float x, float y, float width, float height);
void CLOCK_PuckBehindTest(float x, float y, float width, float height);
