#pragma once
// The situation cues' fixture: a match record the test fills, a ring that
// records every post, speech ids 100 + handle for players and 3 and 7 for
// the teams, a settable tick clock, and the cue bookkeeping reset.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/announcer.h"
#include "audio/audio_ticks.h"
#include "audio/cues/cue_match.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/play_cues.h"
#include "audio/cues/situation_cues.h"
#include "audio/sound_event_post.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/game_setup.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/synctask.h"

namespace cue_fixture {

constexpr int kRing = 64;
constexpr uint32_t kBankClass = 2, kBankSub = 5;
constexpr int32_t kTeamIds[2] = {3, 7};

inline CueMatchView& matchView() {
  static CueMatchView view;
  return view;
}
inline void readMatchView(CueMatchView* out) { *out = matchView(); }

inline uint32_t& cueTicks() {
  static uint32_t ticks = 0;
  return ticks;
}
inline uint32_t cueClock() { return cueTicks(); }

inline int32_t speechOf(int32_t handle) { return 100 + handle; }

// A payload of exactly the bytes its sender sends (16 for four values),
// so that a read past them is caught by the sanitizer.
struct Bytes {
  std::vector<uint8_t> b;
  explicit Bytes(size_t size = 16) : b(size, 0) {}
  Bytes& W(size_t at, int32_t v) {
    std::memcpy(&b.at(at + 3) - 3, &v, 4);
    return *this;
  }
  Bytes& H(size_t at, int16_t v) {
    std::memcpy(&b.at(at + 1) - 1, &v, 2);
    return *this;
  }
  Bytes& B(size_t at, uint8_t v) {
    b.at(at) = v;
    return *this;
  }
  Bytes& F(size_t at, float v) {
    std::memcpy(&b.at(at + 3) - 3, &v, 4);
    return *this;
  }
};

struct Post {
  int32_t number;
  std::vector<int32_t> values;  // all 19 record values
  // The first n values.
  std::vector<int32_t> First(size_t n) const { return {values.begin(), values.begin() + static_cast<long>(n)}; }
};

class CueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_GameSetup;
    g_GameSetup = GameSetupBlock{};
    for (int team = 0; team < 2; ++team) {
      g_GameSetup.data.teams[team].teamId = kTeamIds[team];
      for (int slot = 0; slot < GAMESETUP_TEAM_PLAYERS; ++slot) {
        g_GameSetup.data.teams[team].players[slot].option3 = speechOf(team * 20 + slot);
        g_GameSetup.data.teams[team].players[slot].playerId = 500 + team * 20 + slot;
      }
    }
    matchView() = CueMatchView{};
    matchView().teams[0].controllers = 1;  // the side told is team 0 unless a test says otherwise
    AUDIO_SetCueMatchReader(readMatchView);
    cueTicks() = 10000;
    AUDIO_SetTickSource(cueClock);
    AUDIO_ResetSoundEventPosts();
    ASSERT_TRUE(AUDIO_AllocateEventRing(kRing));
    AUDIO_SetSoundEventsActive(true, kBankClass, kBankSub);
    AUDIO_ResetGameCues();
    mark_ = AUDIO_EventWriteIndex();
  }

  void TearDown() override {
    SYNCTASK_remove(AUDIO_GoalSongTask);
    AUDIO_ResetGameCues();
    AUDIO_ResetSoundEventPosts();
    AUDIO_AllocateEventRing(0);
    AUDIO_SetCueMatchReader(nullptr);
    AUDIO_SetTickSource(nullptr);
    RUNTIME_setrandgenerator(nullptr);
    g_GameSetup = saved_;
  }

  // The posts since the last call (or the set-up).
  std::vector<Post> Posts() {
    std::vector<Post> out;
    const int32_t end = AUDIO_EventWriteIndex();
    for (int32_t at = mark_; at != end; at = (at + 1) % kRing) {
      const int32_t* record = AUDIO_GetEventRecord(at);
      EXPECT_EQ(static_cast<uint32_t>(record[3]) >> 16, kBankClass << 8 | kBankSub);
      out.push_back({record[3] & 0xFFFF, std::vector<int32_t>(record + 4, record + 23)});
    }
    mark_ = end;
    return out;
  }

  // A goal record of team 1 scored by handle 23 on goalie 5, puck 40 high.
  static GoalRecord Goal() {
    GoalRecord goal{};
    goal.announce = 1;
    goal.scoringTeam = 1;
    goal.scorerIndex = 23;
    goal.scorer = 23;
    goal.assist1 = goal.assist2 = -1;
    goal.goalie = 5;
    goal.puck = {0.0f, 40.0f, 3000.0f};
    goal.period = 1;
    goal.secondsLeft = 600;
    goal.counterSum = 77;  // the play key
    return goal;
  }
  static void SetWord56(GoalRecord* goal, int32_t value) { std::memcpy(goal->unused56, &value, 4); }

  // Through the audio group's dispatcher, as the match's broadcast does.
  // Through the audio group's handler; a listener of a kind the match sends
  // for another happening is reached straight (the handler leaves it quiet).
  static void Send(int32_t kind, const void* payload) {
    const GameEvent event{kind, 0, 0, payload};
    if (AUDIO_MatchSendsKindOtherwise(kind))
      AUDIO_OnPlayEvent(event);
    else
      AUDIO_OnGameEvent(event);
  }
  static void SendGoal(const GoalRecord& goal) { Send(22, &goal); }

 private:
  GameSetupBlock saved_;
  int32_t mark_ = 0;
};

// The engine's fresh starts (F), services (S) and plays at once (P), and the
// posts each case wants.
inline std::string& engineTrace() {
  static std::string trace;
  return trace;
}
inline void recordEngine(char what) { engineTrace() += what; }

struct Expect {
  int32_t number;
  std::vector<int32_t> values;
};

class TracedCueTest : public CueTest {
 protected:
  void SetUp() override {
    CueTest::SetUp();
    AUDIO_SetCueEngineTrace(recordEngine);
    engineTrace().clear();
  }
  void TearDown() override {
    AUDIO_SetCueEngineTrace(nullptr);
    CueTest::TearDown();
  }
  // The posts since the last look against want, and the engine's trace since then.
  void Check(const std::vector<Expect>& want, const std::string& trace, const std::string& what) {
    const std::vector<Post> got = Posts();
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].number, want[i].number) << what;
      EXPECT_EQ(got[i].First(want[i].values.size()), want[i].values) << what;
    }
    EXPECT_EQ(engineTrace(), trace) << what;
    engineTrace().clear();
  }
};

}  // namespace cue_fixture
