/*
 * Runs the match clock overlay from one shared state record, which the constructor resets. Update
 * is the per-frame entry: while the clock is hidden it just runs the timer that may bring it up;
 * while shown it rewrites the time and power-play parts, lets the timer take the clock away, and
 * fades it around the puck. Scores, period and team names are written when the clock appears. A
 * message that is up keeps the timer from taking the clock down. The HUDTEXT functions read the
 * match services and need no clock package.
 */
#include "cmn/feng_support/overlay_clock.h"

#include <algorithm>

#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_text.h"
#include "lib/cmn/feng/fe_object.h"

namespace {

// Game seconds, both compared with >, so the clock leaves at 46 seconds and is due back at 121.
constexpr int kLeaveAfter = 45;
constexpr int kComeBackAfter = 120;
// A hidden clock comes up at 44 power-play seconds or fewer, but a shown one is held only below
// 30. In between, the ordinary 45-second timer applies.
constexpr int kShownPowerPlay = 30;
constexpr int kHiddenPowerPlay = 44;
constexpr int kPenaltyCallMessage = 8;
constexpr int kOvertimePeriod = 3;
constexpr int kPowerPlayWord = 142;
constexpr int kFirstPeriodWord = 134;
constexpr int kOvertimeWord = 137;
constexpr FEColor kYellow{0, 255, 255, 255};
constexpr FEColor kWhite{255, 255, 255, 255};
constexpr float kBehindX = 0.45f;
constexpr float kBehindY = 0.26f;

CClockPackage* g_clock = nullptr;
ClockOverlayState g_state;


// With a 1200-second period, 1141 left gives 59 and counts; 1140 left gives 60 and does not.
bool inFirstMinute(OverlayServices& match) { return match.PeriodLength() - match.SecondsLeft() < 60; }

}  // namespace

ClockOverlayState& CLOCK_OverlayState() { return g_state; }

CClockPackage::CClockPackage(const char* packageName) : COverlayPackage(packageName) {
  text = Lookup("TEXT");
  time = Lookup("TIME");
  period = Lookup("PERIOD");
  awayTeam = Lookup("AWAY TEAM");
  awayScore = Lookup("AWAY SCORE");
  homeTeam = Lookup("HOME TEAM");
  homeScore = Lookup("HOME SCORE");
  pp = Lookup("PP");
  ppText = Lookup("PP TEXT");
  powerPlayText = Lookup("POWER PLAY");
  faceoff = Lookup("FACEOFF");
  faceoffGroup = Lookup("FACEOFF GROUP");
  faceoffPositioner = Lookup("FACEOFF POSITIONER");
  underlay = Lookup("UNDERLAY");
  stick = Lookup("QX_STICK");
  masterFade = Lookup("MASTER FADE");
  Script(faceoffGroup, "HIDE");
  // A fresh load drops all earlier state, the menu hold included. The base is the present time, so
  // the 120-second wait starts here.
  g_state = ClockOverlayState{};
  g_state.secondsAtChange = OVERLAY_Services().SecondsLeft();
  g_clock = this;
}

CClockPackage::~CClockPackage() {
  // A newer clock may have registered itself already and must stay reachable.
  if (g_clock == this) g_clock = nullptr;
}

CClockPackage* CClockPackage::Instance() { return g_clock; }

void CClockPackage::FillTexts() {
  OverlayServices& match = OVERLAY_Services();
  char buffer[64];
  SetText(pp, OVERLAY_Word(kPowerPlayWord));
  const int p = match.Period();
  if (p >= 0 && p < kOvertimePeriod) {
    SetText(period, OVERLAY_Word(kFirstPeriodWord + p));
  } else if (p == kOvertimePeriod) {
    SetText(period, OVERLAY_Word(kOvertimeWord));
  } else {
    // Period 4 gives the overtime word followed by 2, period 5 by 3.
    OVERLAY_Format(buffer, sizeof buffer, "%s%d", {OVERLAY_Word(kOvertimeWord), p - 2});
    SetText(period, buffer);
  }
  SetText(homeTeam, match.TeamAbbreviation(0));
  OVERLAY_Format(buffer, sizeof buffer, "%d", {match.Score(0)});
  SetText(homeScore, buffer);
  SetText(awayTeam, match.TeamAbbreviation(1));
  OVERLAY_Format(buffer, sizeof buffer, "%d", {match.Score(1)});
  SetText(awayScore, buffer);
}

void CClockPackage::Appear() {
  // A refusal leaves the state untouched, base time included, so RunTimer tries again on the next
  // live frame while its conditions hold.
  if (g_state.shown || g_state.menuHold || OVERLAY_Slot(OVERLAY_SLOT_MUSIC_TRACK).Loaded() ||
      OVERLAY_PackageShown("Quick_Plays.fng"))
    return;
  if (OVERLAY_PackageShown("LINE_CHANGE_AWAY_temp.fng") || OVERLAY_PackageShown("FATIGUED_AWAY.fng") ||
      OVERLAY_PackageShown("Fight_InitiationNEW.fng"))
    return;
  Script(stick, "APPEAR");
  g_state.shown = true;
  Wake();
  g_state.secondsAtChange = OVERLAY_Services().SecondsLeft();
  g_state.elapsed = 0;
  FillTexts();
}

// The new base also starts the wait for the next appearance.
void CClockPackage::CommonReset() {
  g_state.shown = false;
  g_state.secondsAtChange = OVERLAY_Services().SecondsLeft();
  g_state.elapsed = 0;
  g_state.messageShown = false;
}

void CClockPackage::Leave() {
  if (!g_state.shown) return;
  Script(stick, "LEAVE");
  CommonReset();
}

void CClockPackage::HideAll() {
  if (!g_state.shown) return;
  for (FEObject* object : {text, underlay, stick, faceoffGroup, ppText, pp}) Script(object, "HIDE");
  CommonReset();
}

void CClockPackage::ShowMessage(int n) {
  if (!g_state.shown) Appear();
  SetText(faceoff, OVERLAY_Word(HUDTEXT_ClockMessageWord(n)));
  Script(faceoffGroup, "SHOW");
  g_state.messageShown = true;
}

void CClockPackage::HideMessage() {
  Script(faceoffGroup, "HIDE");
  g_state.messageShown = false;
  OverlayServices& match = OVERLAY_Services();
  // ShowMessage raises a hidden clock, so with penalty calls pending, hiding a message can make
  // the clock appear.
  if (match.PendingCalls(0) > 0 || match.PendingCalls(1) > 0) ShowMessage(kPenaltyCallMessage);
}

void CClockPackage::RunTimer() {
  OverlayServices& match = OVERLAY_Services();
  const int seconds = match.SecondsLeft();
  if (g_state.shown) {
    // Elapsed stands still during a hold. When the power-play hold drops, the whole time since the
    // appearance counts, and the clock may leave at once.
    if (g_state.firstMinuteHold || g_state.powerPlay) return;
    g_state.elapsed = g_state.secondsAtChange - seconds;
    if (g_state.elapsed > kLeaveAfter && !g_state.messageShown) Leave();
    return;
  }
  const int ppSeconds = match.PowerPlaySeconds();
  g_state.powerPlay = ppSeconds > 0 && ppSeconds <= kHiddenPowerPlay;
  // Seconds left run down, so base minus now is the time passed: base 500 with 379 left gives 121,
  // and the clock is due.
  g_state.elapsed = g_state.secondsAtChange - seconds;
  if (g_state.elapsed > kComeBackAfter || g_state.powerPlay) Appear();
  if (inFirstMinute(match)) {
    Appear();
    g_state.firstMinuteHold = true;
  } else {
    g_state.firstMinuteHold = false;
  }
}

void CClockPackage::Update(float) {
  OverlayServices& match = OVERLAY_Services();
  const bool running = match.LivePlay() && !g_state.menuHold;
  if (!g_state.shown) {
    if (running) RunTimer();
    return;
  }
  // Tested before live play, so the clock also goes down while the menu hold is on.
  if (match.OutsidePlay() || match.InShootout()) {
    HideAll();
    return;
  }
  char buffer[64];
  HUDTEXT_ClockTime(buffer, sizeof buffer);
  SetText(time, buffer);
  const int ppSeconds = match.PowerPlaySeconds();
  g_state.powerPlay = ppSeconds > 0 && ppSeconds < kShownPowerPlay;
  // Started every frame: a script already running goes on.
  const int advantage = HUDTEXT_PowerPlay(buffer, sizeof buffer);
  if (advantage < 0) {
    Script(pp, "HIDE", false);
    Script(ppText, "HIDE", false);
    Script(faceoffPositioner, "POS 1", false);
  } else {
    Script(pp, advantage == 1 ? "POS 1" : "POS 2", false);
    SetText(powerPlayText, buffer);
    Script(ppText, "SHOW", false);
    Script(faceoffPositioner, "POS 2", false);
  }
  const int home = match.SkatersOnIce(0), away = match.SkatersOnIce(1);
  if (homeTeam) homeTeam->SetColor(home > away ? kYellow : kWhite, false);
  if (awayTeam) awayTeam->SetColor(away > home ? kYellow : kWhite, false);
  if (!running) return;
  RunTimer();
  // RunTimer may just have sent the clock away.
  if (!g_state.shown) return;
  // The faded flag records which script ran last, so a fade starts on a change and not every
  // frame.
  if (g_state.puckBehind && !g_state.faded) {
    Script(masterFade, "FADE OUT");
    g_state.faded = true;
  } else if (!g_state.puckBehind && g_state.faded) {
    Script(masterFade, "FADE IN");
    g_state.faded = false;
  }
}

int HUDTEXT_ClockMessageWord(int n) {
  switch (n) {
    case 1: return 147;
    case 2: return 148;
    case 3: return 149;
    case 4: return 13;
    case 5: return 150;
    case 6: return 151;
    default: return 152;
  }
}

void HUDTEXT_ClockTime(char* buffer, size_t capacity) {
  OverlayServices& match = OVERLAY_Services();
  const int left = match.SecondsLeft() < 0 ? 0 : match.SecondsLeft();
  if (match.CountingUp()) {
    const int played = match.PeriodLength() - left;
    OVERLAY_Format(buffer, capacity, "%d:%02d", {played / 60, played % 60});
    return;
  }
  int minutes = left / 60, seconds = left % 60;
  const int perSecond = match.TicksPerSecond() > 0 ? match.TicksPerSecond() : 1;
  // With 60 ticks a second, 30 ticks give 5 and then 6 tenths; 54 or more reach 10 and carry into
  // the next second.
  const int ticks = std::clamp(match.TickCountdown(), 0, perSecond);
  int tenths = ticks * 10 / perSecond;
  if (ticks > 0) ++tenths;
  if (tenths >= 10) {
    tenths = 0;
    // 59 seconds with 54 ticks carries to 1:00, which selects the minutes form below.
    if (++seconds == 60) {
      seconds = 0;
      ++minutes;
    }
  }
  if (minutes <= 0)
    OVERLAY_Format(buffer, capacity, "%d.%.1d", {seconds, tenths});
  else
    OVERLAY_Format(buffer, capacity, "%d:%.2d", {minutes, seconds});
}

int HUDTEXT_PowerPlay(char* buffer, size_t capacity) {
  OverlayServices& match = OVERLAY_Services();
  const int home = match.SkatersOnIce(0), away = match.SkatersOnIce(1);
  if (home == away) {
    if (buffer && capacity) buffer[0] = 0;
    return -1;
  }
  const int n = home > away ? home : away, m = home > away ? away : home;
  // 5 on 4 takes word 142 and 5 on 3 takes 1106; when the larger side is not five, as in 4 on 3 or
  // 6 on 5, it is 1107.
  const int wordNumber = n != 5 ? 1107 : m == 4 ? kPowerPlayWord : 1106;
  // The advantage comes from skater counts alone, so without power-play time the text shows 0:00.
  const int left = match.PowerPlaySeconds() < 0 ? 0 : match.PowerPlaySeconds();
  OVERLAY_Format(buffer, capacity, "%s %d:%02d", {OVERLAY_Word(wordNumber), left / 60, left % 60});
  return home > away ? 0 : 1;
}

// On a 1000 by 500 viewport, (400, 100) is behind the clock and (400, 200) is not. There is no
// lower bound, so points off the left or top edge count too.
bool CLOCK_PuckBehind(float x, float y, float width, float height) {
  return x < kBehindX * width && y < kBehindY * height;
}

void CLOCK_PuckBehindTest(float x, float y, float width, float height) {
  // While the clock is hidden the flag keeps its last value.
  if (!g_clock || !g_state.shown) return;
  g_state.puckBehind = CLOCK_PuckBehind(x, y, width, height);
}
