#pragma once
// A match with no world for the clock, flow and rules tests: a fresh set-up
// block and state records, every game event recorded in order, and scripted
// neighbouring services that record what the flow asks of them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "platform/runtime/game_timer.h"

struct RecordedEvent {
  int kind;
  int32_t time;                  // the simulation clock's stamp
  std::vector<uint8_t> payload;  // the four values, or the record's bytes when the size is known
  int32_t value(int i) const {
    int32_t v = 0;
    if (payload.size() >= static_cast<size_t>(4 * (i + 1))) std::memcpy(&v, payload.data() + 4 * i, 4);
    return v;
  }
};

inline std::vector<RecordedEvent>& recordedEvents() {
  static std::vector<RecordedEvent> events;
  return events;
}

inline size_t payloadSize(int kind) {
  switch (kind) {
    case 3: return 3;
    case 4: case 5: case 6: case 7: case 8: return 1;
    case 22: return 100;
    case 25: return 44;
    case 83: return 48;
    case 104: return 20;
    case 109: return 24;
    default: return 16;
  }
}

inline void recordEvent(const GameEvent& event) {
  RecordedEvent recorded{event.kind, event.time, {}};
  if (event.payload) {
    const auto* bytes = static_cast<const uint8_t*>(event.payload);
    recorded.payload.assign(bytes, bytes + payloadSize(event.kind));
  }
  recordedEvents().push_back(recorded);
}

// Services that script the commentary engine's sequence and record calls.
class ScriptedServices : public FlowServices {
 public:
  bool sequenceDone = true;
  bool manual[2] = {false, false};
  uint32_t now = 0;
  std::vector<std::string> calls;

  bool StoryIsSequenceDone() override { return sequenceDone; }
  void StoryResetPlay() override { calls.push_back("StoryResetPlay"); }
  void StoryReplayClear() override { calls.push_back("StoryReplayClear"); }
  void MenuOpenSideMenu(int side) override { calls.push_back("OpenSideMenu" + std::to_string(side)); }
  void MenuPostMode(int mode) override { calls.push_back("PostMode" + std::to_string(mode)); }
  void MenuShowSideScreen(int side) override { calls.push_back("ShowSideScreen" + std::to_string(side)); }
  bool SideIsManual(int side) override { return manual[side]; }
  void AudioSetMasterLevel(int) override {}
  bool FightIsActive() override { return false; }
  void FightSetState(int state) override { calls.push_back("FightSetState" + std::to_string(state)); }
  void LinechgSelectAndSetLine(int team) override {
    calls.push_back("SetLine" + std::to_string(team));
    GAMEFLOW_CloseSideMenu(team);
  }
  void OverlayShowGoalBanner(int team, int scorer, int a1, int a2, int flags, int seconds) override {
    bannerFlags = flags;
    calls.push_back("GoalBanner" + std::to_string(team) + "/" + std::to_string(scorer) + "/" + std::to_string(a1) +
                    "/" + std::to_string(a2) + "/" + std::to_string(seconds));
  }
  void PenaltyAssessStoppage() override { calls.push_back("PenaltyAssessStoppage"); }
  uint32_t TimerMilliseconds() override { return now; }
  int bannerFlags = -1;

  int count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }
};

class FlowFixture : public ::testing::Test {
 protected:
  ScriptedServices services;

  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
    RULES_ResetWorld();
    CMatchCommands::Reset();
    MILESTONE_ResetRequests();
    // The flow snapshots the match at each stoppage end and restores it at the next faceoff set-up.
    Milestone_Create();
    GAMEFLOW_Reset();
    AIARENA_SetRinkSize();
    FLOW_SetServices(&services);
    CLOCK_SetPeriodLimit(0);
    g_ZYVTimer.simClock.SetTime(0);
    EVENTS_Init();
    EventBroadcaster* broadcaster = EVENTS_Broadcaster();
    broadcaster->Shutdown();
    broadcaster->Init(EVENT_KINDS, EVENT_POOL_ENTRIES);
    for (int kind = 0; kind < EVENT_KINDS; ++kind) broadcaster->AddListener(kind, recordEvent, -1);
    recordedEvents().clear();
  }

  void TearDown() override {
    Milestone_Destroy();
    EVENTS_Shutdown();
    FLOW_SetServices(nullptr);
    CLOCK_SetPeriodLimit(0);
    g_ZYVTimer.simClock.SetTime(0);
  }

  // A match played step by step starts as the director's set-up leaves it:
  // the whistle flag set, so the match-start snapshot is one of a stoppage.
  static void startAsTheDirectorDoes() { g_AD.whistle = 1; }

  static void setRulesWord(uint32_t word) { g_GameSetup.data.rulesWord = word; }
  static void setTieBreak(int mode) {
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(7u << 19)) | (static_cast<uint32_t>(mode) << 19);
  }

  static std::vector<int> kinds() {
    std::vector<int> k;
    for (const auto& e : recordedEvents()) k.push_back(e.kind);
    return k;
  }
  static int countKind(int kind) {
    int n = 0;
    for (const auto& e : recordedEvents()) n += e.kind == kind ? 1 : 0;
    return n;
  }
  static const RecordedEvent* lastOf(int kind) {
    const RecordedEvent* last = nullptr;
    for (const auto& e : recordedEvents()) {
      if (e.kind == kind) last = &e;
    }
    return last;
  }
};
