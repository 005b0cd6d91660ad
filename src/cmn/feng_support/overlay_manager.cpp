/*
 * Puts the match's overlays on screen by turning queued event codes into channels, each holding
 * one panel kind with a timeout and perhaps a 2D item. Update charges the elapsed ticks to the
 * open channels, closes the expired ones, passes the queue to Work and finally unloads packages
 * that have gone to sleep. Work maps a code to channel calls or clock messages, and shows a
 * package after its channel was asked for. Channel 0 is shared by the clock and the away side's
 * panels, channel 1 serves the home side, and opening channel 4 clears channels 0 to 3.
 */
#include "cmn/feng_support/overlay_manager.h"

#include <cstdint>
#include <initializer_list>
#include <new>

#include "cmn/ai/events/game_events.h"
#include "cmn/feng_support/hud_panels.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_cards.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_packages.h"
#include "cmn/feng_support/overlay_play_panels.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_system.h"
#include "cmn/feng_support/ugiman.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/side_menus.h"
#include "platform/image/font.h"
#include "platform/runtime/print.h"

namespace {

// Work also writes these channels as bare numbers, so a change here must be made there too.
constexpr int kClockChannel = 0;
constexpr int kHomeChannel = 1;
constexpr int kCentreChannel = 3;
constexpr int kLargeChannel = 4;
constexpr int kClockKind = 0;
constexpr int kMessageKind = 17;
constexpr int kClockTimeout = 2000;

COverlayManager* g_manager = nullptr;
uint32_t g_updateCounter = 0;

// The panels' own drawing comes with the HUD panels; until then a channel's item draws nothing.
void drawPanel(Screen2DItem*, void*) {}

CClockPackage* clockPackage() { return CClockPackage::Instance(); }

void clockAppear() {
  // The clock package may not be loaded, so these helpers look it up on each call and do nothing
  // without it.
  if (CClockPackage* c = clockPackage()) c->Appear();
}
void clockHideAll() {
  if (CClockPackage* c = clockPackage()) c->HideAll();
}
void clockHideMessage() {
  if (CClockPackage* c = clockPackage()) c->HideMessage();
}
void clockMessage(int n) {
  if (CClockPackage* c = clockPackage()) c->ShowMessage(n);
}
void expireBanner() {
  if (CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance()) banner->ExpireBanner();
}

// A side's line-change panel and tired-line card.
void hideSidePanels(int side) {
  CLineChangePackage::HideNow(side);
  CFatiguePackage::HideSide(side);
}

void hideShootoutCards() {
  if (CShootoutLinesPackage* lines = CShootoutLinesPackage::Instance()) lines->Hide();
  if (CShootoutScorePackage* board = CShootoutScorePackage::Instance()) board->Hide();
}

// The centre's statistics cards, the fight prompts and the quick-play diagrams.
void hideCentreCards() {
  if (CPlayerStatPackage* card = CPlayerStatPackage::Instance()) card->Hide();
  // Unloaded on the spot, while the statistics cards around it go to sleep and wait for Update.
  CGameStarPackage::HideAndUnload();
  if (CTeamStatPackage* card = CTeamStatPackage::Instance()) card->Hide();
  expireBanner();
  if (CFightPackage* fight = CFightPackage::Instance()) {
    fight->HideSide(0);
    fight->HideSide(1);
  }
  if (CQuickPlaysPackage* plays = CQuickPlaysPackage::Instance()) {
    plays->Hide(0);
    plays->Hide(1);
  }
}

template <class Card>
Card* loaded(OverlaySlotId slot, Card* (*instance)()) {
  // The instance is asked for only once the load has worked; callers still test it for null.
  return OVERLAY_Slot(slot).Load() ? instance() : nullptr;
}

// Whether play allows the clock back: play on, no fight, time left.
bool clockMayReturn(OverlayServices& match) {
  return match.ClockDisplay() && !match.OutsidePlay() && match.SecondsLeft() > 0 && !match.AutoReplayPlaying() &&
         !match.FightActive();
}

}  // namespace

void OverlayManagerInit() { OverlaySystem::Create(); }

bool OverlayManagerExists() { return OverlaySystem::Instance() != nullptr; }

uint32_t OVERLAY_UpdateCounter() { return g_updateCounter; }

Font* OVERLAY_IngameFont() { return FONT_builtin(); }

COverlayManager::COverlayManager() { Init(); }

// The overlay group's share of the match's game events: a faceoff set up (0)
// shows the penalty-kill card at uneven strength, the drop (1) shortens it.
void onOverlayGameEvent(const GameEvent& event) {
  if (event.kind == 0)
    PK_OnManAdvantage();
  else if (event.kind == 1)
    PK_OnShorten();
}

// A second call returns true and leaves the running manager as it is, with its queue, counter and
// slots untouched.
bool COverlayManager::Create() {
  if (g_manager) return true;
  EVENTS_SetGroupHandler(EVENT_GROUP_OVERLAY, onOverlayGameEvent);
  PRINT_namechannel(PRINT_OVERLAY, "overlay");
  g_manager = new (std::nothrow) COverlayManager;
  g_updateCounter = 0;
  for (int i = 0; i < OVERLAY_SLOTS; ++i) OVERLAY_Slot(static_cast<OverlaySlotId>(i)).Forget();
  PK_ResetAdvantage();
  return true;
}

COverlayManager* COverlayManager::Instance() { return g_manager; }

// The event handler is detached first, so no game event arrives during the teardown. Channels are
// emptied, not closed: their 2D items go, but no card or clock is hidden.
bool COverlayManager::Destroy() {
  if (!g_manager) return false;
  EVENTS_SetGroupHandler(EVENT_GROUP_OVERLAY, nullptr);
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) g_manager->EmptyChannel(channel);
  g_manager->active = 0;
  for (uint8_t& flag : g_manager->enabled) flag = 0;
  delete g_manager;
  g_manager = nullptr;
  return true;
}

void COverlayManager::Init() {
  active = 1;
  // Counting starts now, so the first Update charges only the ticks since this point.
  clockBase = OVERLAY_Services().Ticks();
  eventCount = 0;
  for (HudEvent& event : events) event = {OVERLAY_NO_EVENT, 0, 0};
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) {
    channels[channel] = {-1, -1, 0};
    enabled[channel] = 1;
  }
}

// When the queue is full the new event is dropped silently. AddEvent's replay and fight gates are
// not applied here; Resume and StartFightPanels make their own checks and call this directly.
void COverlayManager::Append(int code, int value1, int value2) {
  if (eventCount >= OVERLAY_EVENTS) return;
  events[eventCount++] = {code, value1, value2};
}

void COverlayManager::AddEvent(int code, int value1, int value2) {
  OverlayServices& match = OVERLAY_Services();
  if (match.AutoReplayPlaying()) return;
  // 33 and 34 are the events StartFightPanels queues, so they must pass during a fight.
  if (match.FightActive() && code != 33 && code != 34) return;
  Append(code, value1, value2);
}

// Releases the 2D item and frees the record without hiding any card.
void COverlayManager::EmptyChannel(int channel) {
  HudChannel& c = channels[channel];
  if (c.item >= 0) RENDER_Remove2DItem(c.item);
  c = {-1, -1, 0};
}

// Cards are hidden before the test for a free channel, because a package can be up without its
// channel being open. The result tells whether the channel was in use.
bool COverlayManager::CloseChannel(int channel) {
  if (channel < 0 || channel >= OVERLAY_CHANNELS) return false;
  switch (channel) {
    case kClockChannel: hideSidePanels(1); break;
    case kHomeChannel:
      hideSidePanels(0);
      clockHideMessage();
      break;
    case kCentreChannel: hideCentreCards(); break;
    case kLargeChannel: hideShootoutCards(); break;
    default: break;
  }
  if (channels[channel].kind < 0) return false;
  EmptyChannel(channel);
  // Reached only when channel 0 was taken. A clock raised by its own timer while the channel was
  // free stays up.
  if (channel == kClockChannel) clockHideAll();
  return true;
}

// Takes over a channel after clearing whatever is in the way. A kind that is already open is
// refused and its timeout not renewed: kind 9 asked for again after 500 of its 800 ticks still
// closes at 800. Disabling channel 4 blocks opening on every channel.
bool COverlayManager::OpenChannel(int channel, int kind, int timeout, int value) {
  if (channel < 0 || channel >= OVERLAY_CHANNELS) return false;
  if (!active || !enabled[channel] || !enabled[kLargeChannel]) return false;
  if (channels[channel].kind == kind) return false;
  CloseChannel(channel);
  // Whichever channel is being opened, a channel 4 panel has to give way.
  hideShootoutCards();
  EmptyChannel(kLargeChannel);
  if (channel == kLargeChannel) {
    clockHideAll();
    for (int c = 0; c <= kCentreChannel; ++c) CloseChannel(c);
    clockHideMessage();
  } else if (channel == kClockChannel && kind != kClockKind) {
    // CloseChannel hides the clock only if the channel was taken, so one raised by its own timer
    // is hidden here.
    clockHideAll();
  }
  HudChannel& c = channels[channel];
  // Written after the closings above, which would otherwise wipe the record.
  c.kind = static_cast<int8_t>(kind);
  // Stored in 16 bits, so a timeout must stay within 32767. With 0 the panel has no time limit.
  c.remaining = static_cast<int16_t>(timeout);
  if (kind == kClockKind) clockAppear();
  // Kind 22 opens in channel 1, where the channel 0 test above does not apply.
  if (kind == 21 || kind == 22) clockHideAll();
  c.item = -1;
  // A kind without a row still holds its channel and timeout, just without a 2D item.
  if (const HudPanelKind* row = HUDPANEL_Kind(kind)) {
    const int width = kind == kMessageKind && messageWidth > 0 ? messageWidth : row->width;
    c.item = RENDER_Add2DItem(row->originX, row->originY, width, row->height, drawPanel, nullptr, row->layer,
                              reinterpret_cast<void*>(static_cast<intptr_t>(value)), SCREEN2D_CLASS_GENERAL, row->side);
  }
  return true;
}

void COverlayManager::CloseChannelsOfKind(int kind) {
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel)
    if (channels[channel].kind == kind) CloseChannel(channel);
}

void COverlayManager::EnableChannel(int channel) {
  if (channel >= 0 && channel < OVERLAY_CHANNELS) enabled[channel] = 1;
}

// Closes the channel as well as barring it; the result is CloseChannel's.
bool COverlayManager::DisableChannel(int channel) {
  if (channel < 0 || channel >= OVERLAY_CHANNELS) return false;
  enabled[channel] = 0;
  return CloseChannel(channel);
}

bool COverlayManager::HideChannel(int channel) { return CloseChannel(channel); }

// The enabled flags and the queued events are left alone.
void COverlayManager::Reset() {
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) CloseChannel(channel);
}

// The first Update drains the queue, so no waiting event reopens a panel after Reset. The second
// unloads packages that the closings put to sleep. The penalty-kill card belongs to no channel, so
// Reset does not reach it and it is hidden by name.
void COverlayManager::Flush() {
  Update();
  Reset();
  GMConfirmSideMenu(0);
  GMConfirmSideMenu(1);
  if (CPenaltyKillPackage* card = CPenaltyKillPackage::Instance()) card->HideCard();
  Update();
}

void COverlayManager::Resume() {
  OverlayServices& match = OVERLAY_Services();
  // Ticks since the last Update are dropped, so they are not charged to channels that are still
  // open.
  clockBase = match.Ticks();
  for (uint8_t& flag : enabled) flag = 1;
  if (clockMayReturn(match)) Append(0, 0, 0);
}

void COverlayManager::StartFightPanels() {
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) CloseChannel(channel);
  if (CPenaltyKillPackage* card = CPenaltyKillPackage::Instance()) card->HideCard();
  // Append has no replay gate, so the test is made here, after the panels have been closed.
  if (OVERLAY_Services().AutoReplayPlaying()) return;
  Append(33, 0, 0);
  Append(34, 0, 0);
}

void COverlayManager::ClearCentre() {
  hideShootoutCards();
  // The cards were hidden directly, so emptying the record is enough. Channels 0 and 1 keep their
  // panels.
  EmptyChannel(kLargeChannel);
  hideCentreCards();
  EmptyChannel(kCentreChannel);
  EmptyChannel(2);
  clockHideMessage();
}

void COverlayManager::Work(const HudEvent& event) {
  OverlayServices& match = OVERLAY_Services();
  const int code = event.code;
  // Outside play, only code 2 and codes 26 to 34 get through.
  if (match.OutsidePlay() && code != 2 && (code < 26 || code > 34)) return;
  PRINT_print(PRINT_OVERLAY, "COverlayManager::Update - event %d (%d, %d)\n", code, event.value1, event.value2);
  switch (code) {
    case 0:
      if (match.OutsidePlay() || match.InShootout() || match.FightActive()) break;
      OpenChannel(kClockChannel, kClockKind, match.ClockDisplay() ? 0 : kClockTimeout, kClockKind);
      // OpenChannel refuses when channel 0 already holds the clock kind, yet the clock may have
      // left by its own timer. This call brings it back.
      clockAppear();
      break;
    case 1:
      ClearCentre();
      // Added behind the current event and still handled in this Update, whose loop reads
      // eventCount afresh on each turn.
      if (match.ClockDisplay() && !match.AutoReplayPlaying() && !match.FightActive()) AddEvent(0, 0, 0);
      break;
    case 2:
      for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel)
        if (channel != 5) CloseChannel(channel);
      for (uint8_t& flag : enabled) flag = 1;
      break;
    case 3: case 5: clockMessage(1); break;
    case 4: case 8: clockMessage(2); break;
    case 6: clockMessage(3); break;
    case 7: clockMessage(4); break;
    case 9: clockMessage(5); break;
    case 10: clockMessage(6); break;
    case 11: clockMessage(8); break;
    case 12: clockMessage(7); break;
    case 13: clockHideMessage(); break;
    case 14:
      OpenChannel(1, 9, 800, 9);
      // Must follow OpenChannel, which hides this side's cards while clearing the channel. The
      // other cards shown from here need the same order.
      CFatiguePackage::Request(0);
      break;
    case 15:
      OpenChannel(0, 10, 800, 10);
      CFatiguePackage::Request(1);
      break;
    case 16:
      OpenChannel(1, 11, 800, 11);
      CLineChangePackage::Request(0);
      break;
    case 17:
      OpenChannel(0, 12, 800, 12);
      CLineChangePackage::Request(1);
      break;
    case 18: OpenChannel(1, 15, 600, 15); break;
    case 19: OpenChannel(0, 16, 600, 16); break;
    case 20: OpenChannel(3, 13, 600, 13); break;
    case 21: OpenChannel(3, 14, 600, 14); break;
    case 22: OpenChannel(3, 28, 400, 28); break;
    case 23: OpenChannel(3, 29, 400, 29); break;
    case 24: OpenChannel(1, 30, 400, 30); break;
    case 25: OpenChannel(0, 31, 400, 31); break;
    case 26: OpenChannel(4, 18, 1500, 0x101); break;
    case 27: OpenChannel(4, 18, 1500, 0x201); break;
    case 28: OpenChannel(4, 19, 1500, 0x102); break;
    case 29: OpenChannel(4, 19, 1500, 0x202); break;
    case 30:
      OpenChannel(4, 20, 1500, 20);
      if (CShootoutLinesPackage* lines = loaded(OVERLAY_SLOT_SHOOTOUT_LINES, CShootoutLinesPackage::Instance))
        lines->Show();
      break;
    case 31:
      if (!UGIMAN_Get()) break;
      // Measured first, because OpenChannel reads messageWidth for this kind.
      messageWidth = UGIMAN_PanelWidth({RENDER_TextWidth, 0});
      clockHideMessage();
      OpenChannel(3, kMessageKind, 1500, kMessageKind);
      break;
    case 32:
      OpenChannel(3, 26, 1500, 26);
      // OpenChannel hides both shootout cards for any channel it opens, so the board is shown
      // afterwards.
      if (CShootoutScorePackage* board = loaded(OVERLAY_SLOT_SHOOTOUT_SCORE, CShootoutScorePackage::Instance))
        board->Show();
      break;
    case 33: OpenChannel(0, 21, 0, 21); break;
    case 34: OpenChannel(1, 22, 0, 22); break;
    case 35:
      Reset();
      OpenChannel(4, 23, 0, 23);
      break;
    case 36:
      Reset();
      OpenChannel(4, 24, 0, 24);
      break;
    case 37: OpenChannel(3, 27, 0, 27); break;
    case 38: CloseChannelsOfKind(27); break;
    case 39: OpenChannel(3, 32, 0, 32); break;
    case 40: CloseChannelsOfKind(32); break;
    case 41: {
      // The low bit of value2 travels in bit 31: value1 7 with value2 1 gives 0x80000007, with
      // value2 2 plain 7.
      const uint32_t value = static_cast<uint32_t>(event.value1) | ((event.value2 & 1) ? 0x80000000u : 0u);
      OpenChannel(3, 33, 400, static_cast<int>(value));
      break;
    }
    case 47: OpenChannel(3, 34, 0, 34); break;
    default: break;
  }
}

void COverlayManager::Update() {
  OverlayServices& match = OVERLAY_Services();
  const uint32_t now = match.Ticks();
  // Unsigned subtraction survives a wrap of the tick counter: base 0xFFFFFFF0 and now 0x10 give
  // 32.
  const int32_t elapsed = static_cast<int32_t>(now - clockBase);
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) {
    HudChannel& c = channels[channel];
    // Zero means a free channel or a panel that stays until something closes it.
    if (c.remaining <= 0) continue;
    if (elapsed >= c.remaining) {
      CloseChannel(channel);
      // Any panel that times out in channel 0 gives the place back to the clock. clockAppear shows
      // it at once, and the queued event takes the channel for it later in this same Update.
      if (channel == kClockChannel && match.ClockDisplay() && !match.Stoppage() && !match.FightActive() &&
          match.SecondsLeft() > 0) {
        AddEvent(0, 0, 0);
        clockAppear();
      }
    } else {
      // The base moves on to now below, so the rest is stored: 800 less 30 elapsed leaves 770.
      c.remaining = static_cast<int16_t>(c.remaining - elapsed);
    }
  }
  // Runs after the timeouts, so a channel opened here is not charged with ticks from before it
  // opened.
  for (int i = 0; i < eventCount; ++i) Work(events[i]);
  clockBase = now;
  // Cleared only after the loop, so events added by the timeouts or by Work itself have been
  // handled.
  eventCount = 0;
  ++g_updateCounter;
  for (OverlaySlotId slot : {OVERLAY_SLOT_PLAYER_STAT, OVERLAY_SLOT_SHOOTOUT_LINES, OVERLAY_SLOT_SHOOTOUT_SCORE,
                             OVERLAY_SLOT_GAME_STAR, OVERLAY_SLOT_FATIGUED_HOME, OVERLAY_SLOT_FATIGUED_AWAY,
                             OVERLAY_SLOT_MUSIC_TRACK, OVERLAY_SLOT_TEAM_STAT, OVERLAY_SLOT_PENALTY_KILL})
    OVERLAY_Slot(slot).UnloadIfAsleep();
}
