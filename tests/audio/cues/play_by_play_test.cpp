// The play-by-play listeners, one table each: rows of payload, match state
// and settings against what is posted (number, values, the engine's fresh
// start, service or playing at once) on the recording ring. Every mask and
// code below is typed from the listeners' rules, never read back.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "audio/cues/cue_fixture.h"
#include "audio/cues/cue_helpers.h"
#include "audio/cues/play_cues.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/shots/shooting.h"
#include "platform/math/rand.h"

namespace play_by_play_test {

using cue_fixture::speechOf;

constexpr int32_t T0 = 3, T1 = 7;  // the teams' speech ids
// The speech id expected for a player handle, so P(23) is 123. These ids stay well away from the
// team ids 3 and 7 and from the -1 that means nobody.
constexpr int32_t P(int32_t handle) { return 100 + handle; }

using cue_fixture::Bytes;
// Four values as the match sends them, or more words for the records that carry them.
Bytes Words(std::initializer_list<int32_t> words) {
  // A payload is at least the 16 bytes of a four-value event, even when a row names one word. Five
  // words, as the breakaway rows use, make 20 bytes.
  Bytes out(std::max<size_t>(16, 4 * words.size()));
  size_t at = 0;
  for (int32_t w : words) out.W(at, w), at += 4;
  return out;
}

using cue_fixture::engineTrace;
using cue_fixture::Expect;
using CueSetup = std::function<void(CueMatchView&, CueBookkeeping&)>;
// One case of a table. A null setup leaves the match as Fresh() made it, and an empty posts list
// demands silence. The values of a post may be cut short: {78, {plain}} and the full six-value
// form both describe event 78, so a row spells out just the part it is about.
struct Row {
  const char* what;
  Bytes payload;
  CueSetup setup;
  std::vector<Expect> posts;
  std::string trace;  // F fresh, S serviced, P played at once
};

// The fixture behind the tables. It owns the two random generators the listeners draw from, so
// that a test can reseed them or look ahead at the next draw, and it puts match, bookkeeping,
// voice and tick back to one known state before each row.
class PlayByPlay : public cue_fixture::TracedCueTest {
 protected:
  void SetUp() override {
    TracedCueTest::SetUp();
    RAND_setgenerator(&rand_);
    RUNTIME_setrandgenerator(&runtime_);
    Fresh();
  }
  void TearDown() override {
    // The delayed checks outlive the event that started them. One left pending here could run
    // during a later test, against that test's match.
    SYNCTASK_remove(AUDIO_BreakawayTask);
    SYNCTASK_remove(AUDIO_OddManRushTask);
    SYNCTASK_remove(AUDIO_PeriodHornTask);
    // The generator set in SetUp is a member of this fixture and dies with it, so the global
    // pointer has to be dropped first.
    RAND_setgenerator(nullptr);
    TracedCueTest::TearDown();
  }

  // Every row starts from the same match, bookkeeping, voice and tick.
  void Fresh() {
    cue_fixture::matchView() = CueMatchView{};
    // With a user on one side only, AUDIO_PickUserSide returns that side without drawing. The
    // expected team ids are therefore fixed, and the runtime generator's first draw is left for
    // the listener under test.
    cue_fixture::matchView().teams[0].controllers = 1;  // the side told is team 0
    // Kind 2 makes every handle a skater. Rows that need a goalie set kind 1 on that handle
    // themselves.
    for (int h = 0; h < CUE_HANDLES; ++h) cue_fixture::matchView().objectKind[h] = 2;
    // A start well above zero leaves room for setups to write earlier ticks as 10000 minus an age.
    cue_fixture::cueTicks() = 10000;
    // The ring and its write index stay: the fixture reads the posts since its mark.
    AUDIO_SetVoice(1);
    AUDIO_CommentaryGate().SetState(0);
    AUDIO_SetEngineChannelMode(0);
    AUDIO_ResetGameCues();
    SYNCTASK_remove(AUDIO_BreakawayTask);
    SYNCTASK_remove(AUDIO_OddManRushTask);
    // Both generators restart from the same seed, so the first draw is the same for every row. The
    // tests that peek right after Fresh() rely on this to predict what the rows of a following
    // Table() will draw.
    rand_.Seed(7);
    runtime_.Seed(7);
    // Reading the posts moves the fixture's mark past anything the reset itself produced. With the
    // trace cleared as well, a row sees just its own effects.
    Posts();
    engineTrace().clear();
  }

  // Runs each row from a fresh state, so the order of rows does not matter and a row can be added
  // or removed without touching the others.
  void Table(int32_t kind, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      Fresh();
      // Nothing is drained between the setup and the send. A setup that posts an earlier call, as
      // those for event 30 do, will find that call at the front of the row's expected posts.
      if (row.setup) row.setup(cue_fixture::matchView(), AUDIO_CueBookkeeping());
      Send(kind, row.payload.b.data());
      Check(row.posts, row.trace, std::string("event ") + std::to_string(kind) + ": " + row.what);
    }
  }

  // The next draws of the injected generators, without drawing them.
  uint32_t PeekRand() {
    // Drawing from a copy leaves rand_ where it was, so the listener still gets the very draw that
    // was looked at.
    PlatformRandom copy = rand_;
    return copy.Next();
  }
  int PeekRuntime() {
    RuntimeRandom copy = runtime_;
    return copy.Next();
  }

  // A seed of the runtime generator whose first draw passes the test.
  static uint32_t RuntimeSeed(bool (*test)(int draw)) {
    for (uint32_t seed = 1;; ++seed) {
      RuntimeRandom probe;
      probe.Seed(seed);
      if (test(probe.Next())) return seed;
    }
  }
  // The same search for the generator behind RAND_setgenerator. The two are separate: the stick
  // checks draw from this one, the goalie covers from the runtime one, and seeding the wrong one
  // changes nothing in the listener.
  static uint32_t PlatformSeed(bool (*test)(uint32_t draw)) {
    for (uint32_t seed = 1;; ++seed) {
      PlatformRandom probe;
      probe.Seed(seed);
      if (test(probe.Next())) return seed;
    }
  }

  PlatformRandom rand_;
  RuntimeRandom runtime_;
};

// --- Shots, saves and passes -------------------------------------------------

Bytes Shot(int16_t shooter) {
  Bytes b(52);  // the shot report's size
  // The shooter is a 16-bit handle at byte 8. Rows add the shot style as a word at byte 16 and the
  // one-timer flag at byte 1.
  b.H(8, shooter);
  return b;
}

// Event 2 carries the shooter twice, then a value that is 1 for an angle code below 17 and 2
// otherwise, the angle code, the distance code, the kind bits and a last value that turns from 1
// to 2 when the shot is wide.
TEST_F(PlayByPlay, ShotCallsByAngleDistanceAndKind) {
  const auto at = [](int32_t state, float x, int32_t distance, int32_t playState) {
    return [=](CueMatchView& m, CueBookkeeping&) {
      // The shooter must be in the attacking half. A positive length passes that gate, and the row
      // that sets -1.0 shows the shot then goes uncalled.
      m.lengthZ[3] = 500.0f;
      m.stateWord[3] = state;
      m.lateralX[3] = x;
      m.puckDistance = distance;
      m.playState = playState;
    };
  };
  // To trace the slap shot row: state word 4 gives 0x20, a lateral position of 500 lies past 480
  // and adds 0x4000, distance 175 gives code 5 and style 2 gives kind 4. The user's one-timer adds
  // 1 and 8 to that 4, while the computer's one-timer reads 8 alone.
  Table(57, {
      {"slot wrist shot, state 1", Shot(3).W(16, 1), at(1, 0.0f, 150, 40), {{2, {P(3), P(3), 2, 0x80, 1, 2, 1}}}, ""},
      {"state 1024 reads 2: angle below 17", Shot(3), at(1024, 0.0f, 80, 40), {{2, {P(3), P(3), 1, 2, 3, 1, 1}}}, ""},
      {"right side, slap shot, far", Shot(3).W(16, 2), at(4, 500.0f, 175, 40),
       {{2, {P(3), P(3), 2, 0x4020, 5, 4, 1}}}, ""},
      {"left side, backhand, early play", Shot(3).W(16, 3), at(8, -481.0f, 100, 32),
       {{2, {P(3), P(3), 2, 8192 + 0x40, 3, 64 + 1024, 1}}}, ""},
      {"unknown state word", Shot(3), at(3, 0.0f, 150, 40), {{2, {P(3), P(3), 2, 0x80000, 1, 1, 1}}}, ""},
      {"a user's one-timer", Shot(3).W(16, 2).B(1, 1),
       [&](CueMatchView& m, CueBookkeeping& b) { at(1, 0.0f, 150, 40)(m, b), m.user[3] = true; },
       {{2, {P(3), P(3), 2, 0x80, 1, 4 + 1 + 8, 1}}}, ""},
      {"a computer one-timer", Shot(3).B(1, 1), at(1, 0.0f, 150, 10), {{2, {P(3), P(3), 2, 0x80, 1, 8, 1}}}, ""},
      {"wide and not flagged", Shot(3),
       [&](CueMatchView& m, CueBookkeeping& b) { at(1, 0.0f, 150, 40)(m, b), m.wide[3] = true; },
       {{2, {P(3), P(3), 2, 0x80, 1, 1, 2}}}, ""},
      {"from his own half", Shot(3), [](CueMatchView& m, CueBookkeeping&) { m.lengthZ[3] = -1.0f; }, {}, ""},
      {"during a shootout", Shot(3), [&](CueMatchView& m, CueBookkeeping& b) { at(1, 0, 150, 40)(m, b), m.shootout = true; },
       {}, ""},
      {"while play is stopped", Shot(3),
       [&](CueMatchView& m, CueBookkeeping& b) { at(1, 0, 150, 40)(m, b), m.playStopped = true; }, {}, ""},
      {"a shooter outside the roster", Shot(40), nullptr, {}, ""},
      {"colour commentary off still calls the shot", Shot(3),
       [&](CueMatchView& m, CueBookkeeping& b) { at(1, 0, 150, 40)(m, b), m.colour = false; },
       {{2, {P(3), P(3), 2, 0x80, 1, 1, 1}}}, ""},
  });
}

TEST_F(PlayByPlay, AngleCodesOfEveryStateWord) {
  // The state word is matched as a whole value, not bit by bit: 3 holds the bits of both 1 and 2
  // yet reads 0x80000, as 0 does. Several words share a code, such as 32 and 64, so the state
  // cannot be read back from the code.
  const int32_t table[][2] = {{1, 0x80},     {2, 0x20400}, {4, 0x20},    {8, 0x40},      {16, 0x1000},
                              {32, 0x100},   {64, 0x100},  {128, 0x10},  {256, 0x10},    {512, 0x200},
                              {4096, 0x200}, {1024, 2},    {2048, 0x80}, {0x8000, 0x80}, {8192, 0x11},
                              {0x4000, 0x14}, {0, 0x80000}, {3, 0x80000}};
  for (const auto& row : table) {
    EXPECT_EQ(AUDIO_AngleCodeOf(0.0f, row[0]), row[1]) << row[0];
    // The side bit is added on top of the base code once the position is past 480 either way:
    // 0x4000 on the positive side, 8192 on the negative. Exactly 480.0 adds nothing, so the limit
    // is strict.
    EXPECT_EQ(AUDIO_AngleCodeOf(480.5f, row[0]), row[1] + 0x4000) << row[0];
    EXPECT_EQ(AUDIO_AngleCodeOf(-480.5f, row[0]), row[1] + 8192) << row[0];
    EXPECT_EQ(AUDIO_AngleCodeOf(480.0f, row[0]), row[1]) << row[0];
  }
}

TEST_F(PlayByPlay, AMissedShotAndTheReviewOfTheLastShot) {
  Table(46, {{"missed", Words({6}), nullptr, {{2, {P(6), P(6), 0, 0, 0, 32, 0}}}, ""}});
  const auto shot = [](int32_t angle, int32_t kind, uint32_t ago) {
    return [=](CueMatchView&, CueBookkeeping&) {
      // The clock is turned back while the shot is posted, so the ring records it with an older
      // tick, and then set to 10000 again before the event under test arrives.
      cue_fixture::cueTicks() = 10000 - ago;
      AUDIO_PostSoundEventArgs(2, 7, std::vector<int32_t>{P(6), P(6), 2, angle, 1, kind, 1}.data());
      cue_fixture::cueTicks() = 10000;
      // Neither outcome of a found shot is 0, so a voice still at 0 after the event means that no
      // shot was found.
      AUDIO_SetVoice(0);
    };
  };
  // Event 21 posts nothing of its own: it sets the voice word by the newest
  // shot of the shooter within 300 ticks (0 stays when none is found).
  const std::vector<std::tuple<const char*, CueSetup, int32_t>> rows = {
      {"a shot with angle bit 0x20", shot(0x20, 1, 10), 2},
      {"a slap shot kind with bit 8", shot(0x80, 8, 10), 2},
      {"a kind with bit 0x10", shot(0x80, 0x10, 10), 2},
      {"a plain shot", shot(0x80, 1, 10), 1},
      {"a shot 300 ticks old is not found", shot(0x20, 1, 300), 0},
  };
  // The last row sets the age limit: a shot exactly 300 ticks old no longer counts. The angle bit
  // 0x20 or either of the kind bits 8 and 0x10 is enough for voice 2; otherwise a found shot gives
  // 1.
  for (const auto& [what, setup, voice] : rows) {
    Fresh();
    setup(cue_fixture::matchView(), AUDIO_CueBookkeeping());
    // Moves the mark past the shot the setup posted. The shot itself stays on the ring, where the
    // listener has to find it.
    Posts();
    Bytes review(12);  // the shot-on-goal record
    review.B(0, 6);
    Send(21, review.b.data());
    EXPECT_EQ(AUDIO_GetVoice(), voice) << what;
  }
}

Bytes Save(uint8_t goalie, int8_t shooter, uint8_t type) {
  Bytes b(44);  // the blocked-shot record's size
  // The shooter byte is signed, so -1 goes in as 0xFF and must be read back as nobody. The 77 in
  // word 28 is a marker that has to come out as the last value of both the save call and its
  // colour.
  b.B(13, goalie).B(14, static_cast<uint8_t>(shooter)).B(15, type).W(28, 77);
  return b;
}

// A save posts event 4 with goalie, shooter, goalie, voice, kind bits and word 28, followed by
// event 78 with the save mask. The second post falls away when colour is off or the cue player is
// busy; the first does not.
TEST_F(PlayByPlay, SaveCallsByTypeAnimationAndTheSaveColour) {
  const auto live = [](CueMatchView& m, CueBookkeeping&) {
    // Without an active shot whose fifth word is set the listener posts nothing, so every row that
    // expects a call starts from here. The speed of 40 is fast enough to keep the slow-puck bit 8
    // out of the mask.
    m.activeShot = true;
    m.activeShotWord5 = 1;
    m.objectKind[25] = 1;
    m.puckSpeed = 40;
  };
  const auto with = [&](std::function<void(CueMatchView&)> more) {
    // The live shot is set up first and the row's change comes after it, so a row can take away
    // one of the conditions that live() has just met.
    return [=](CueMatchView& m, CueBookkeeping& b) { live(m, b), more(m); };
  };
  const int32_t plain = 8192;  // the save mask of a zero side, fast puck, no flags
  // The save type picks the kind, byte 4 can change it, and the goalie's animation overrides both:
  // type 2 alone gives 2, but animation 171 turns it into 1024 and 203 into 512, each with voice
  // 2. The animation counts for object kind 1 alone. A goalie handle past the roster still gets
  // his save called, with -1 in place of his id.
  Table(88, {
      {"type 2: plain flags + 1", Save(25, 3, 2), live, {{4, {P(25), P(3), P(25), 1, 2, 77}}, {78, {plain, 0, 0, 0, 0, 77}}}, ""},
      {"types 0 and 1: 8, voice 2", Save(25, 3, 1), live, {{4, {P(25), P(3), P(25), 2, 8, 77}}, {78, {plain}}}, ""},
      {"rebound byte: 5, voice 2, +0x40", Save(25, 3, 14).B(4, 1), live, {{4, {P(25), P(3), P(25), 2, 5 + 0x40, 77}}, {78, {plain}}}, ""},
      {"types 23, 24: 256", Save(25, 3, 24), live, {{4, {P(25), P(3), P(25), 1, 256, 77}}, {78, {plain}}}, ""},
      {"types 23, 24 with byte 4: 32", Save(25, 3, 23).B(4, 1), live, {{4, {P(25), P(3), P(25), 2, 32, 77}}, {78, {plain}}}, ""},
      {"types 21, 22 without byte 4 keep 1", Save(25, 3, 21), live, {{4, {P(25), P(3), P(25), 1, 1, 77}}, {78, {plain}}}, ""},
      {"types 25-27: +0x80, voice 2", Save(25, 3, 27), live, {{4, {P(25), P(3), P(25), 2, 0x81, 77}}, {78, {plain}}}, ""},
      {"types 28-30: 2", Save(25, 3, 29), live, {{4, {P(25), P(3), P(25), 1, 2, 77}}, {78, {plain}}}, ""},
      {"types 31-34: 16, voice 2", Save(25, 3, 34), live, {{4, {P(25), P(3), P(25), 2, 16, 77}}, {78, {plain}}}, ""},
      {"a big-save animation: 1024, cheer for team 0's shot", Save(25, 3, 2), with([](CueMatchView& m) { m.animation[25] = 171; }),
       {{4, {P(25), P(3), P(25), 2, 1024, 77}}, {78, {plain}}}, "F"},
      {"a sprawl animation: 512", Save(25, 3, 2), with([](CueMatchView& m) { m.animation[25] = 203; }),
       {{4, {P(25), P(3), P(25), 2, 512, 77}}, {78, {plain}}}, "F"},
      {"a big-save animation of a skater counts nothing", Save(24, 3, 2), with([](CueMatchView& m) { m.animation[24] = 171; }),
       {{4, {P(24), P(3), P(24), 1, 2, 77}}, {78, {plain}}}, ""},
      {"a negative shooter byte", Save(25, -1, 2), live, {}, ""},
      {"no active shot", Save(25, 3, 2), nullptr, {}, ""},
      {"the fifth word of the shot is 0", Save(25, 3, 2), with([](CueMatchView& m) { m.activeShotWord5 = 0; }), {}, ""},
      {"the shooter in close", Save(25, 3, 2), with([](CueMatchView& m) { m.inClose[3] = true; }), {}, ""},
      {"stopped play", Save(25, 3, 2), with([](CueMatchView& m) { m.playStopped = true; }), {}, ""},
      {"a shootout save of team 1's shooter: only the crowd", Save(5, 23, 2), with([](CueMatchView& m) { m.shootout = true; }), {}, ""},
      {"colour off: the save without its colour", Save(25, 3, 2), with([](CueMatchView& m) { m.colour = false; }),
       {{4, {P(25), P(3), P(25), 1, 2, 77}}}, ""},
      {"a busy cue player: no colour", Save(25, 3, 2), with([](CueMatchView& m) { m.cueState = 2; }),
       {{4, {P(25), P(3), P(25), 1, 2, 77}}}, ""},
      {"a goalie outside the roster", Save(60, 3, 2), live, {{4, {-1, P(3), -1, 1, 2, 77}}, {78, {plain}}}, ""},
  });
}

TEST_F(PlayByPlay, TwoSavesWithinTenTicksTellOne) {
  Fresh();
  CueMatchView& m = cue_fixture::matchView();
  m.activeShot = true;
  m.activeShotWord5 = 1;
  m.puckSpeed = 40;
  Bytes save = Save(25, 3, 2);
  Send(88, save.b.data());
  cue_fixture::cueTicks() += 9;
  Send(88, save.b.data());
  EXPECT_EQ(Posts().size(), 2u);  // the save and its colour, once
  // This third save comes 10 ticks after the first but 1 tick after the second. It is told, so the
  // window runs from the last save that was told, and a refused one must not restart it.
  cue_fixture::cueTicks() += 1;
  Send(88, save.b.data());
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].number, 4);
}

// Calls AUDIO_ShotSaved directly, past the gates of the save event, so the mask can be checked
// with no live shot. The puck's speed is left at its default in several rows, which is why they
// carry the slow-puck bit 8.
TEST_F(PlayByPlay, TheSaveMaskFromTheSideTheKeysTheFlagsAndTheHitCall) {
  struct MaskRow {
    const char* what;
    Bytes payload;
    CueSetup setup;
    std::vector<int32_t> values;  // of event 78
  };
  // Puts key 55 into one of the three kept values and leaves the other two as they were after the
  // reset. Which of them matches decides where its number lands in event 78: the milestone in
  // values 1 and 2, the first save in value 4, the second save in value 3.
  const auto keyed = [](int which) {
    return [=](CueMatchView&, CueBookkeeping& b) {
      PendingCueValue& v = which == 0 ? b.play.saveMilestone : which == 1 ? b.play.firstSave : b.play.secondSave;
      v = {55, which == 0 ? 6 : 9, which == 0 ? 12 : 0, 0};
    };
  };
  // The mask starts from the side, 8194 for positive, 8193 for negative and 8192 for zero, and the
  // slow puck, the flags or a recent hit add to it. A held puck replaces it with 4. A matching key
  // ends the mask early: key 55 gives a bare 8194 although the puck is slow, while payload key 54
  // misses and the mask goes on to gain its 8.
  const std::vector<MaskRow> rows = {
      {"positive side, slow puck", Bytes(32).W(24, 1), nullptr, {8194 + 8, 0, 0, 0, 0, 0}},
      {"negative side, fast puck", Bytes(32).W(24, -3), [](CueMatchView& m, CueBookkeeping&) { m.puckSpeed = 25; },
       {8193, 0, 0, 0, 0, 0}},
      {"held in play state 6", Bytes(32), [](CueMatchView& m, CueBookkeeping&) { m.flowState = 6, m.playState = 20; },
       {4, 0, 0, 0, 0, 0}},
      {"held by phases 6 and 3", Bytes(32), [](CueMatchView& m, CueBookkeeping&) { m.phase[0] = 6, m.phase[1] = 3; },
       {4, 0, 0, 0, 0, 0}},
      {"not held past play state word 20", Bytes(32), [](CueMatchView& m, CueBookkeeping&) { m.flowState = 6, m.playState = 21; },
       {8192 + 8, 0, 0, 0, 0, 0}},
      {"flag 2 before 0x10", Bytes(32).W(20, 2 | 0x10), [](CueMatchView& m, CueBookkeeping&) { m.puckSpeed = 30; },
       {8192 + 0x10, 0, 0, 0, 0, 0}},
      {"flag 0x400", Bytes(32).W(20, 0x400), [](CueMatchView& m, CueBookkeeping&) { m.puckSpeed = 30; },
       {8192 + 0x1800, 0, 0, 0, 0, 0}},
      {"flag 0x40 last", Bytes(32).W(20, 0x40), [](CueMatchView& m, CueBookkeeping&) { m.puckSpeed = 30; },
       {8192 + 0x40, 0, 0, 0, 0, 0}},
      {"a hit call 174 ticks ago", Bytes(32), [](CueMatchView& m, CueBookkeeping& b) { m.puckSpeed = 30, b.hitSet = true, b.lastHit = 10000 - 174; },
       {8192 + 0x100, 0, 0, 0, 0, 0}},
      {"a hit call 175 ticks ago", Bytes(32), [](CueMatchView& m, CueBookkeeping& b) { m.puckSpeed = 30, b.hitSet = true, b.lastHit = 10000 - 175; },
       {8192, 0, 0, 0, 0, 0}},
      {"the save-milestone key", Bytes(32).W(16, 55).W(24, 1), keyed(0), {8194, 6, 12, 0, 0, 0}},
      {"the first save key", Bytes(32).W(16, 55), keyed(1), {8192, 0, 0, 0, 9, 0}},
      {"the second save key", Bytes(32).W(16, 55), keyed(2), {8192, 0, 0, 9, 0, 0}},
      {"another play's key finishes the mask", Bytes(32).W(16, 54).W(28, 3), keyed(1), {8192 + 8, 0, 0, 0, 0, 3}},
  };
  for (const MaskRow& row : rows) {
    Fresh();
    if (row.setup) row.setup(cue_fixture::matchView(), AUDIO_CueBookkeeping());
    // The payload's own size goes along as its length. The row that sets word 28 shows that word
    // coming back as the last value.
    AUDIO_ShotSaved(CuePayload(row.payload.b.data(), static_cast<int32_t>(row.payload.b.size())));
    Check({{78, row.values}}, "", row.what);
  }
}

TEST_F(PlayByPlay, PassesCarriersAndTurnovers) {
  // A pass carries the passer's angle code by the same rules as a shot: state word 4 at lateral
  // 600 gives 0x20 plus 0x4000. With no passer, both his id and his team are -1 and the angle
  // falls back to 0x80000.
  Table(31, {{"a pass from the right", Words({3, 4}),
              [](CueMatchView& m, CueBookkeeping&) { m.lateralX[3] = 600.0f, m.stateWord[3] = 4; },
              {{11, {1, P(3), P(4), T0, 0x4020}}}, "S"},
             {"a pass by nobody", Words({-1, 4}), nullptr, {{11, {1, -1, P(4), -1, 0x80000}}}, "S"}});
  // The carrier call has the most ways to stay quiet. The player at word 12 matters just when word
  // 4 or word 8 is set, and then a different player there blocks the call while the same one lets
  // it through. After a pass the carrier goes unnamed for 15 ticks and is named again from the
  // 16th.
  Table(34, {
      {"a carrier", Words({23, 0, 0, -1}), nullptr, {{10, {P(23), 1, T1}}}, ""},
      {"the first after a summary only clears its flag", Words({23}), [](CueMatchView&, CueBookkeeping& b) { b.summaryTold = true; }, {}, ""},
      {"15 ticks after a pass", Words({23}), [](CueMatchView&, CueBookkeeping& b) { b.play.pass = 10000 - 15; }, {}, ""},
      {"16 ticks after a pass", Words({23}), [](CueMatchView&, CueBookkeeping& b) { b.play.pass = 10000 - 16; }, {{10, {P(23), 1, T1}}}, ""},
      {"word 4 set and another player at 12", Words({23, 1, 0, 22}), nullptr, {}, ""},
      {"word 8 set and the same player at 12", Words({23, 0, 1, 23}), nullptr, {{10, {P(23), 1, T1}}}, ""},
      {"a goalie", Words({23}), [](CueMatchView& m, CueBookkeeping&) { m.objectKind[23] = 1; }, {}, ""},
      {"his team's count above 0", Words({23}), [](CueMatchView& m, CueBookkeeping&) { m.teamCount[1] = 1; }, {}, ""},
      {"the clock stopped", Words({23}), [](CueMatchView& m, CueBookkeeping&) { m.clockStopped = true; }, {}, ""},
      {"no player", Words({-1}), nullptr, {}, ""},
  });
  // With a player, event 28 ends in 2 when his team is the side in sideValue and in 1 when it is
  // the other. With no player the call changes to event 61, which names the side itself.
  Table(35, {
      {"team 0's player, side 0", Words({3}), nullptr, {{28, {1, T0, T1, -1, P(3), 2}}}, "FS"},
      {"team 1's player, side 0", Words({23}), nullptr, {{28, {1, T0, T1, -1, P(23), 1}}}, "FS"},
      {"no player, side 1", Words({-1}), [](CueMatchView& m, CueBookkeeping&) { m.sideValue = 1; }, {{61, {1, T1}}}, "FS"},
  });
}

TEST_F(PlayByPlay, GoalieCoversByThePucksEnd) {
  // The draw modulo 10 decides between the freeze (9) and the cover.
  Fresh();
  // Fresh() has just seeded the generator, and Table() will seed it the same way for its row, so
  // this peek is the draw the listener gets. The expected post is chosen from it, and the two
  // blocks below then force each outcome in turn.
  const int draw = PeekRuntime();
  const bool freeze = draw % 10 == 9;
  Table(2, {{"puck in team 1's end", Words({25}),
             [](CueMatchView& m, CueBookkeeping&) { m.puckZ = 2000.0f, m.objectKind[25] = 1; },
             {freeze ? Expect{76, {P(25), 64, 0}} : Expect{21, {T1, P(25), 2, 1}}}, "F"}});
  Fresh();
  // The reseeding has to come after Fresh(), which would otherwise put seed 7 back.
  runtime_.Seed(RuntimeSeed([](int draw) { return draw % 10 == 9; }));
  Send(2, Words({25}).b.data());
  Check({{76, {P(25), 64, 0}}}, "F", "the one chance in ten");
  Fresh();
  runtime_.Seed(RuntimeSeed([](int draw) { return draw % 10 != 9; }));
  // The puck now lies at the negative end and the ends flag is set as well. The two changes cancel
  // out, so the cover is again credited to team 1.
  cue_fixture::matchView().puckZ = -2000.0f;
  cue_fixture::matchView().endsFlag = true;  // the near end is team 1's
  cue_fixture::matchView().cueState = 1;
  Send(2, Words({25}).b.data());
  Check({{21, {T1, P(25), 2, 1}}}, "", "a busy cue player: not fresh");
}


// --- Hits and checks ---------------------------------------------------------

TEST_F(PlayByPlay, HitsBodyChecksAndScorerStatistics) {
  // Event 20 names the player hit, then the hitter, a 2, the kind of hit and both teams in the
  // same order. A busy cue player does not hold the call back; it costs the service request alone.
  Table(40, {{"a hit on team 1's player", Words({23, 4}), nullptr, {{20, {P(23), P(4), 2, 1, T1, T0}}}, "S"},
             {"a busy cue player: not serviced", Words({23, 4}), [](CueMatchView& m, CueBookkeeping&) { m.cueState = 3; },
              {{20, {P(23), P(4), 2, 1, T1, T0}}}, ""},
             {"stopped play", Words({23, 4}), [](CueMatchView& m, CueBookkeeping&) { m.playStopped = true; }, {}, ""}});
  // A body check has no hitter, so -1 stands for him and for his team. The second word picks the
  // kind, 4 when it is 1 and 2 when it is 0. The check keeps silent for 79 ticks after a hit call
  // and speaks at 80.
  Table(95, {{"second word 1", Words({3, 1}), nullptr, {{20, {P(3), -1, 2, 4, T0, -1}}}, ""},
             {"second word 0", Words({23, 0}), nullptr, {{20, {P(23), -1, 2, 2, T1, -1}}}, ""},
             {"79 ticks after a hit call", Words({3}), [](CueMatchView&, CueBookkeeping& b) { b.hitSet = true, b.lastHit = 10000 - 79; }, {}, ""},
             {"80 ticks after a hit call", Words({3}), [](CueMatchView&, CueBookkeeping& b) { b.hitSet = true, b.lastHit = 10000 - 80; },
              {{20, {P(3), -1, 2, 2, T0, -1}}}, ""}});
  const auto current = [](CueMatchView& m, CueBookkeeping&) { m.currentPlayer = 24; };
  // The payload's first word is just a switch here: the player comes from the match's
  // currentPlayer. Unlike the plain hit, this call is dropped altogether while the cue player is
  // busy.
  Table(59, {{"the current player", Words({1}), current, {{20, {P(24), 0, 2, 8, T1, 0}}}, "S"},
             {"first word 0", Words({0}), current, {}, ""},
             {"99 ticks after the last", Words({1}), [&](CueMatchView& m, CueBookkeeping& b) { current(m, b), b.hitSet = true, b.lastHit = 9901; }, {}, ""},
             {"a busy cue player", Words({1}), [&](CueMatchView& m, CueBookkeeping& b) { current(m, b), m.cueState = 1; }, {}, ""}});
  // The hit-call tick it stores is what the goal call reads (0x400) and the body check waits on.
  Fresh();
  cue_fixture::matchView().currentPlayer = 24;
  Send(59, Words({1}).b.data());
  EXPECT_TRUE(AUDIO_CueBookkeeping().hitSet);
  EXPECT_EQ(AUDIO_CueBookkeeping().lastHit, 10000u);
  Posts();
  // 150 ticks suits both readers of the stored tick. It is recent enough for the goal call to set
  // 0x400, yet past the 80 ticks the body check waits.
  cue_fixture::cueTicks() += 150;
  SendGoal(Goal());
  const auto goal = Posts();
  ASSERT_FALSE(goal.empty());
  EXPECT_EQ(goal[0].number, 5);
  EXPECT_TRUE(goal[0].values[2] & 0x400);
  Send(95, Words({3}).b.data());
  EXPECT_EQ(Posts().size(), 1u);  // 150 ticks on: the body check is called
}

TEST_F(PlayByPlay, HitCuesWithTheirContextAndRepeats) {
  const auto ctx = [](CueMatchView& m, CueBookkeeping&) {
    m.puckDistance = 2000;
    m.sideValue = 1;
  };
  // Event 29: hit player at byte 4, hitter at byte 3; the repeat byte from the draw.
  Fresh();
  // The listener marks a repeat from one draw, 2 for a remainder up to 50 and 1 above it. Seed 7
  // is restored for each row, so a single peek gives the byte for the whole table.
  const int32_t repeatByte = PeekRand() % 100 <= 50 ? 2 : 1;
  // Event 0 carries hit player, hitter, voice, mask, distance code, context bits and the repeat
  // byte. Puck distances of 500, 2000 and 3121 give distance codes 3, 1 and 5. Player 3 is on team
  // 0, and the mask takes 1024 when sideValue is 0 and 2048 when it is 1. A user's hitter raises
  // the voice to 2. A goalie who is hit gets event 48 instead.
  Table(29, {
      {"a check in the neutral zone", Bytes(24).B(4, 3).B(3, 24), ctx,
       {{0, {P(3), P(24), 1, 128 + 2048, 1, 0x80000, repeatByte}}}, ""},
      {"the hit player carries the puck in his end, near", Bytes(24).B(4, 3).B(3, 24),
       [](CueMatchView& m, CueBookkeeping&) { m.puckDistance = 500, m.puckCarrier = 3, m.sideValue = 0, m.lengthZ[3] = -2000; },
       {{0, {P(3), P(24), 1, 128 + 1024 + 0x1000, 3, 0x80000 | 0x100, repeatByte}}}, ""},
      {"a user's hitter, far, a penalty late in the third", Bytes(24).B(4, 3).B(3, 24),
       [](CueMatchView& m, CueBookkeeping&) { m.puckDistance = 3121, m.user[24] = true, m.penaltyCount = 1, m.period = 2, m.seconds = 100; },
       {{0, {P(3), P(24), 2, 128 + 1024 + 0x10 + 0x200, 5, 0x80000 | 0x20000, repeatByte}}}, ""},
      {"overtime with the score level", Bytes(24).B(4, 3).B(3, 24),
       [](CueMatchView& m, CueBookkeeping&) { m.puckDistance = 2000, m.period = 3; },
       {{0, {P(3), P(24), 1, (128 + 1024) | 0x109, 1, 0x80000, repeatByte}}}, ""},
      {"a goalie hit", Bytes(24).B(4, 25).B(3, 4), [](CueMatchView& m, CueBookkeeping&) { m.objectKind[25] = 1; },
       {{48, {1, P(25), P(4)}}}, ""},
      {"the same player twice", Bytes(24).B(4, 3).B(3, 3), nullptr, {}, ""},
      {"stopped play", Bytes(24).B(4, 3).B(3, 24), [](CueMatchView& m, CueBookkeeping&) { m.playStopped = true; }, {}, ""},
      {"99 ticks after the last hit cue", Bytes(24).B(4, 3).B(3, 24), [](CueMatchView&, CueBookkeeping& b) { b.play.hitCue = 9901; }, {}, ""},
  });
  // A hit repeated inside its window on the same player posts once.
  Fresh();
  Bytes check = Bytes(24).B(4, 3).B(3, 24);
  Send(29, check.b.data());
  // 50 ticks is inside the wait after a hit cue, which still holds at 99 ticks, so the second send
  // adds nothing.
  cue_fixture::cueTicks() += 50;
  Send(29, check.b.data());
  EXPECT_EQ(Posts().size(), 1u);
}

// A stick check is told 51 times in 100, when the draw's remainder is 50 or less. Mask 514
// replaces the usual 128 + 1024 when the same player was marked before and his window has ended;
// while the window is open the usual mask stays.
TEST_F(PlayByPlay, StickChecksTakeTheirChanceAndMarkRepeats) {
  const uint32_t hits = PlatformSeed([](uint32_t d) { return d % 100 <= 50; });
  const uint32_t misses = PlatformSeed([](uint32_t d) { return d % 100 > 50; });
  Bytes stick(8);  // the pass record's size: hitter at 0, hit player at 2
  // Both handles are 16-bit here, not single bytes as in event 29, and the hitter comes first.
  stick.H(0, 24).H(2, 3);
  struct StickRow {
    const char* what;
    uint32_t seed;
    CueSetup setup;
    std::vector<Expect> posts;
    int32_t repeatByte;
  };
  const std::vector<StickRow> rows = {
      {"early play: distance code 2, no kind", hits, [](CueMatchView& m, CueBookkeeping&) { m.playState = 2; },
       {{0, {P(3), P(24), 1, 128 + 1024, 3, 0, 2}}}, 2},
      {"later play: the context's distance", hits, [](CueMatchView& m, CueBookkeeping&) { m.playState = 3, m.puckDistance = 500; },
       {{0, {P(3), P(24), 1, 128 + 1024, 3, 0x80000, 2}}}, 2},
      {"the draw misses: no call, repeat byte 1", misses, nullptr, {}, 1},
      {"a repeat after the window on the same player", hits,
       [](CueMatchView& m, CueBookkeeping& b) { m.playState = 3, b.play.repeatEnd = 9000, b.play.repeatPlayer = 3; },
       {{0, {P(3), P(24), 1, 514, 3, 0x80000, 2}}}, 2},
      {"the window still open: no repeat", hits,
       [](CueMatchView& m, CueBookkeeping& b) { m.playState = 3, b.play.repeatEnd = 10001, b.play.repeatPlayer = 3; },
       {{0, {P(3), P(24), 1, 128 + 1024, 3, 0x80000, 2}}}, 2},
  };
  for (const StickRow& row : rows) {
    Fresh();
    // Has to follow Fresh(), which seeds the generator with 7. This seed decides whether the row
    // is told at all.
    rand_.Seed(row.seed);
    if (row.setup) row.setup(cue_fixture::matchView(), AUDIO_CueBookkeeping());
    Send(56, stick.b.data());
    Check(row.posts, "", row.what);
    // The repeat byte is written on a miss too: that row posts nothing and still leaves 1 behind,
    // so the draw is recorded before the listener gives up.
    EXPECT_EQ(AUDIO_CueBookkeeping().play.repeatByte, row.repeatByte) << row.what;
  }
}

TEST_F(PlayByPlay, ChecksNearThePuckRepeatTheLastHitCallOnce) {
  Bytes pair(6);  // the missed-pass record's size
  pair.H(0, 24).H(2, 3);
  const auto earlier = [](int32_t mask, uint32_t ago) {
    return [=](CueMatchView& m, CueBookkeeping&) {
      // The player stands 300 from the puck. The row that moves the puck to 581 makes it 481, one
      // past the limit of 480.
      m.positionX[3] = 100.0f, m.puckX = 400.0f;
      cue_fixture::cueTicks() = 10000 - ago;
      AUDIO_PostSoundEventArgs(0, 7, std::vector<int32_t>{P(3), P(24), 1, mask, 3, 0x80000, 2}.data());
      cue_fixture::cueTicks() = 10000;
    };
  };
  // The first post in each list is the setup's own earlier call. A second one appears when the
  // listener repeats it, value for value, and that takes a call under 200 ticks old whose mask
  // differs from the one repeated last.
  Table(30, {
      {"within 480 of the puck", pair, earlier(0x880, 50), {{0, {P(3), P(24)}}, {0, {P(3), P(24), 1, 0x880, 3, 0x80000, 2}}}, ""},
      {"beyond 480", pair, [&](CueMatchView& m, CueBookkeeping& b) { earlier(0x880, 50)(m, b), m.puckX = 581.0f; },
       {{0, {P(3), P(24)}}}, ""},
      {"a call older than 200 ticks", pair, earlier(0x880, 200), {{0, {P(3), P(24)}}}, ""},
      {"the same mask as last time", pair, [&](CueMatchView& m, CueBookkeeping& b) { earlier(0x880, 50)(m, b), b.play.nearPuckMask = 0x880; },
       {{0, {P(3), P(24)}}}, ""},
  });
}

TEST_F(PlayByPlay, BoardPlayCallsOnlyWhenTheMaskChanges) {
  // Sets every gate open for player 3: he faces the boards and the play state word is 30, one
  // above the 29 that is refused. The two positions then decide the zone bits.
  const auto boards = [](float along, float across) {
    return [=](CueMatchView& m, CueBookkeeping&) {
      m.boardsFacing[3] = true;
      m.playState = 30;
      m.lengthZ[3] = along;
      m.lateralX[3] = across;
    };
  };
  // The first value is the mask: 1 for the neutral zone, 2 more when he has the puck, 0x90 along
  // the attacking boards and 0x28 at the side of his own end. A mask equal to the kept boardsState
  // is not called again, nor is any call made 29 clock units after the last.
  Table(18, {
      {"the neutral zone", Words({3}), boards(0.0f, 0.0f), {{247, {1, -1, 1}}}, ""},
      {"the neutral zone with the puck", Words({3}), [&](CueMatchView& m, CueBookkeeping& b) { boards(0, 0)(m, b), m.puckCarrier = 3; },
       {{247, {3, -1, 1}}}, ""},
      {"along the boards in the attacking end", Words({3}), boards(2000.0f, -950.0f), {{247, {0x90, -1, 1}}}, ""},
      {"the side of his own end", Words({3}), boards(-2000.0f, 500.0f), {{247, {0x28, -1, 1}}}, ""},
      {"the same mask again", Words({3}), [&](CueMatchView& m, CueBookkeeping& b) { boards(0, 0)(m, b), b.boardsState = 1; }, {}, ""},
      {"29 clock units after the last", Words({3}),
       [&](CueMatchView& m, CueBookkeeping& b) { boards(0, 0)(m, b), m.clockValue = 129, b.play.boardsClock = 100, b.play.boardsClockSet = true; }, {}, ""},
      {"play state word 29", Words({3}), [&](CueMatchView& m, CueBookkeeping& b) { boards(0, 0)(m, b), m.playState = 29; }, {}, ""},
      {"the direction test fails", Words({3}), [&](CueMatchView& m, CueBookkeeping& b) { boards(0, 0)(m, b), m.boardsFacing[3] = false; }, {}, ""},
      {"the clock stopped", Words({3}), [&](CueMatchView& m, CueBookkeeping& b) { boards(0, 0)(m, b), m.clockStopped = true; }, {}, ""},
  });
}

TEST_F(PlayByPlay, CrowdReactionsNameTheZoneEntrysCarrier) {
  Bytes entry(32);  // the zone-entry record: clock stopped at byte 3, carrier at 7
  entry.B(7, 22);
  // Copied after the carrier is written, so the two rows differ in byte 3 alone and the silence of
  // the second is due to the stopped clock.
  Bytes stopped = entry;
  stopped.B(3, 1);
  Table(36, {{"a zone entry", entry, nullptr, {{12, {P(22), 2}}}, "S"}, {"the clock stopped", stopped, nullptr, {}, ""}});
}


// --- Calls around the puck ---------------------------------------------------

TEST_F(PlayByPlay, OpeningFaceoffWinsAndGoalies) {
  // The start tick is stored when the first word is 1 or 2 and the second is smaller. Equal words,
  // a smaller first word and a first word of 3 all leave it at 0.
  const std::vector<std::tuple<int32_t, int32_t, bool>> starts = {
      {1, 0, true}, {2, 1, true}, {2, 0, true}, {0, 0, false}, {1, 1, false}, {3, 0, false}, {2, 2, false}, {0, 1, false}};
  for (const auto& [first, second, stored] : starts) {
    Fresh();
    Send(37, Words({first, second}).b.data());
    EXPECT_EQ(AUDIO_CueBookkeeping().play.gameStart, stored ? 10000u : 0u) << first << "," << second;
    EXPECT_TRUE(Posts().empty());
  }
  Table(38, {{"both words 0", Words({0, 0}), nullptr, {{16, {1}}}, ""}, {"a second word", Words({0, 1}), nullptr, {}, ""}});
  Table(75, {{"a goalie named", Words({25}), nullptr, {{54, {0, 0, P(25), T0, T1, 0}}}, ""},
             {"colour off", Words({25}), [](CueMatchView& m, CueBookkeeping&) { m.colour = false; }, {}, ""}});
}

TEST_F(PlayByPlay, IcingCodesByPeriodClockAndScore) {
  const auto when = [](int32_t period, int32_t seconds, int32_t own, int32_t other) {
    return [=](CueMatchView& m, CueBookkeeping&) {
      // Handle 23 plays for team 1, so "own" goes into teams[1]. Swapping the two would turn each
      // trailing row into a leading one.
      m.period = period, m.seconds = seconds, m.teams[1].goals = own, m.teams[0].goals = other;
    };
  };
  const auto row = [&](const char* what, int32_t period, int32_t seconds, int32_t own, int32_t other, int32_t code) {
    return Row{what, Words({23}), when(period, seconds, own, other), {{34, {P(23), T1, 0, code}}}, "S"};
  };
  // The margin counts in the third period with under 500 seconds left: trailing by one, two, or
  // three and more gives 1, 2 and 4, and a lead gives 16. Exactly 500 is a case of its own with
  // 32, whatever the score, and above it the code is 16 again. In overtime 500 and 501 split the
  // same way.
  Table(44, {row("third, late, trailing by one", 2, 499, 1, 2, 1), row("trailing by two", 2, 100, 0, 2, 2),
             row("trailing by three", 2, 100, 0, 3, 4), row("trailing by five", 2, 100, 0, 5, 4),
             row("leading late", 2, 100, 2, 0, 16), row("exactly 500 left", 2, 500, 0, 1, 32),
             row("more than 500 left", 2, 501, 0, 1, 16), row("first period", 0, 10, 0, 3, 16),
             row("second period", 1, 10, 0, 3, 16), row("overtime, 500 left", 3, 500, 0, 0, 32),
             row("overtime, 501 left", 3, 501, 0, 0, 16)});
}

TEST_F(PlayByPlay, ShotsStatisticsCallEachSidesMark) {
  const auto clock = [](uint8_t first, int16_t seconds, int32_t w4, int32_t side0, int32_t side1) {
    Bytes b(48);  // the clock record's size
    b.B(0, first).H(2, seconds).W(4, w4).W(8, side0).W(12, side1);
    return b;
  };
  // Each side is judged by itself, so one event can post twice, once, or not at all: 819 reads 8,
  // 2048 reads 4, 3072 reads 2, and 5 is no mark. The clock must show at least 45 seconds, the
  // first byte must be 0 and word 4 must be set.
  Table(83, {{"both sides marked", clock(0, 45, 1, 819, 3072), nullptr, {{50, {8, 1, T0, -1}}, {50, {2, 1, T1, -1}}}, ""},
             {"2048", clock(0, 60, 1, 2048, 5), nullptr, {{50, {4, 1, T0, -1}}}, ""},
             {"44 seconds", clock(0, 44, 1, 819, 819), nullptr, {}, ""},
             {"first byte 1", clock(1, 60, 1, 819, 819), nullptr, {}, ""},
             {"word 4 zero", clock(0, 60, 0, 819, 819), nullptr, {}, ""}});
}

TEST_F(PlayByPlay, FightsStartAndEnd) {
  const auto fight = [](int32_t style, uint32_t settings) {
    return [=](CueMatchView& m, CueBookkeeping&) { m.fightStyle[4] = style, m.settingsWord = settings; };
  };
  // Styles 4 and 8 pass through as they are, while style 5 is reported as 1. When the payload's
  // third word matches the kept fight code's key, here 9, its value 6 is told and the last value
  // drops from 2 to 0.
  Table(68, {
      {"style 4, fights on", Words({4, 24, 1}), fight(4, 1), {{216, {4, 0, P(4), 2}}}, "FS"},
      {"another style reads 1", Words({4}), fight(5, 2), {{216, {1, 0, P(4), 2}}}, "FS"},
      {"the story's fight code for this fight", Words({4, 24, 9}),
       [&](CueMatchView& m, CueBookkeeping& b) { fight(8, 3)(m, b), b.play.fightCode = {9, 6, 0, 0}; }, {{216, {8, 6, P(4), 0}}}, "FS"},
      {"settings bits 0-1 clear: fresh only", Words({4}), fight(2, 4), {}, "F"},
      {"colour off", Words({4}), [&](CueMatchView& m, CueBookkeeping& b) { fight(2, 1)(m, b), m.colour = false; }, {}, ""},
  });
  Fresh();
  cue_fixture::matchView().colour = false;
  Send(68, Words({4}).b.data());
  EXPECT_TRUE(AUDIO_CueBookkeeping().fight);  // set even with colour commentary off
  const auto result = [](uint8_t result, uint8_t flag3, uint8_t flag4, int32_t length, int32_t count20, int32_t count24) {
    Bytes b(28);  // the fight result's size
    b.B(2, result).B(3, flag3).B(4, flag4).W(8, 4).W(12, 24).W(16, length).W(20, count20).W(24, count24);
    return b;
  };
  // Handle 4 and handle 24 get different styles, 8 and 2, so the style in the post shows which
  // fighter was chosen. The fight flag is set so that each row starts inside a fight.
  const auto styles = [](CueMatchView& m, CueBookkeeping& b) { m.fightStyle[4] = 8, m.fightStyle[24] = 2, b.fight = true; };
  // With no fighter qualifying, event 217 tells the side with the user. A length of 35 reads 1 and
  // 36 reads 2. Result 2 reads 4 when side 0 is told and 1 when side 1 is. As soon as one of them
  // qualifies the call becomes event 218, with -1 for the fighter who does not.
  Table(69, {
      {"neither qualifies: side 0's fighter", result(2, 0, 0, 35, 2, 2), styles, {{217, {4, 8, 1, P(4), 1}}}, ""},
      {"result 1", result(1, 0, 0, 36, 0, 0), styles, {{217, {2, 8, 2, P(4), 1}}}, ""},
      {"result 3 on side 0", result(3, 0, 0, 36, 0, 0), styles, {{217, {1, 8, 2, P(4), 1}}}, ""},
      {"side 1 told", result(2, 0, 0, 10, 0, 0),
       [&](CueMatchView& m, CueBookkeeping& b) { styles(m, b), m.teams[0].controllers = 0, m.teams[1].controllers = 1; },
       {{217, {1, 2, 1, P(24), 1}}}, ""},
      {"both qualify", result(3, 1, 0, 40, 0, 3), styles, {{218, {1, 2, P(4), P(24), 1, 2}}}, ""},
      {"only the second: the side told", result(2, 0, 1, 40, 0, 0), styles, {{218, {4, 2, -1, P(24), 1, 1}}}, ""},
      {"colour off", result(2, 1, 1, 40, 0, 0), [&](CueMatchView& m, CueBookkeeping& b) { styles(m, b), m.colour = false; }, {}, ""},
  });
  // The last row ran with colour off and had set the flag in its setup, so the flag is cleared
  // even when the result itself is not called.
  EXPECT_FALSE(AUDIO_CueBookkeeping().fight);
}

TEST_F(PlayByPlay, ThePeriodHornCallsTheLeaderTenTicksLater) {
  const auto horn = [&](const char* what, CueSetup setup, std::vector<Expect> posts, const std::string& trace) {
    Fresh();
    if (setup) setup(cue_fixture::matchView(), AUDIO_CueBookkeeping());
    // The horn event carries no payload, and the listener must not need one. It posts nothing
    // itself and leaves the call to the task.
    Send(89, nullptr);
    EXPECT_TRUE(Posts().empty()) << what;
    // Holds for the silent rows as well: the task is started without the horn flag and with colour
    // off. Both are looked at when the task runs, not when the horn sounds.
    ASSERT_TRUE(SYNCTASK_has(AUDIO_PeriodHornTask)) << what;
    // Run by hand in place of the ten-tick wait. It must also take itself off the list, or it
    // would call the period again.
    AUDIO_PeriodHornTask(0, 0);
    EXPECT_FALSE(SYNCTASK_has(AUDIO_PeriodHornTask)) << what;
    Check(posts, trace, what);
  };
  // The second value is a bit for the period, 1 shifted left by its number: 0 gives 1, 2 gives 4
  // and 10 gives 1024. Period 11 has no bit and reads 0. The leader must be strictly ahead for
  // team 0 to be named, so a tie goes to team 1.
  horn("team 0 leads after the first", [](CueMatchView& m, CueBookkeeping&) { m.teams[0].goals = 2, m.period = 0; },
       {{186, {T0, 1, 2}}}, "FS");
  horn("a tie names team 1", [](CueMatchView& m, CueBookkeeping&) { m.period = 2; }, {{186, {T1, 4, 2}}}, "FS");
  horn("period 10", [](CueMatchView& m, CueBookkeeping&) { m.period = 10; }, {{186, {T1, 1024, 2}}}, "FS");
  horn("period 11 reads 0", [](CueMatchView& m, CueBookkeeping&) { m.period = 11; }, {{186, {T1, 0, 2}}}, "FS");
  horn("without the horn flag", [](CueMatchView& m, CueBookkeeping&) { m.hornFlag = false; }, {}, "");
  horn("colour off", [](CueMatchView& m, CueBookkeeping&) { m.colour = false; }, {}, "");
}

TEST_F(PlayByPlay, StarPlaysOffsidesAndCoaches) {
  const auto band = [](int32_t value) { return [=](CueMatchView& m, CueBookkeeping&) { m.statByte6[3] = value; }; };
  // The first value comes from byte 6 of the first player: 2 gives 1, 5 to 8 give 32, and 3 and 9
  // give 0. This call is played at once, and a busy cue player drops it whole.
  Table(101, {{"byte 6 of 2", Words({3, 4}), band(2), {{207, {1, 0, P(3), P(4), T0, 0}}}, "FP"},
              {"3", Words({3, 4}), band(3), {{207, {0, 0, P(3), P(4), T0, 0}}}, "FP"},
              {"5", Words({3, 4}), band(5), {{207, {32, 0, P(3), P(4), T0, 0}}}, "FP"},
              {"8", Words({3, 4}), band(8), {{207, {32, 0, P(3), P(4), T0, 0}}}, "FP"},
              {"9", Words({3, 4}), band(9), {{207, {0, 0, P(3), P(4), T0, 0}}}, "FP"},
              {"busy", Words({3, 4}), [](CueMatchView& m, CueBookkeeping&) { m.cueState = 2; }, {}, ""}});
  const auto fighting = [](CueMatchView&, CueBookkeeping& b) { b.fight = true; };
  Table(12, {{"an offside", Words({0, 12}), nullptr, {{214, {12}}}, ""}, {"during a fight", Words({0, 12}), fighting, {}, ""}});
  // Both rows build the same 16-byte payload in different ways. A word at byte 16 lies beyond it,
  // so the listener has to treat it as 0 and may not read on.
  Table(11, {{"word 16 is 0", Words({0, 5, 0, 0}), nullptr, {{215, {5, 0, 0, 1, 0, 0, 2, 1}}}, ""},
             {"word 16 lies past the four values: read as 0", Bytes(16).W(4, 5), nullptr, {{215, {5, 0, 0, 1, 0, 0, 2, 1}}}, ""},
             {"during a fight", Words({0, 5}), fighting, {}, ""}});
  // The code sits in the second value here, where event 12's listener puts it first in event 214
  // and event 11's puts it first in event 215.
  Table(13, {{"a coach's call", Words({0, 6}), nullptr, {{215, {0, 6, 0, 1, 0, 0, 2, 0}}}, ""},
             {"during a fight", Words({0, 6}), fighting, {}, ""}});
}

TEST_F(PlayByPlay, LineChangesByStrengthStarsAndRatings) {
  // Opens the gates for team 1: a line-change bit in its option word and a clock of 600 seconds,
  // since both 1200 and 0 keep a change quiet. Handles 20 to 25 go on the ice because the star and
  // rating values are looked up for the players there.
  const auto ice = [](int32_t own, int32_t other) {
    return [=](CueMatchView& m, CueBookkeeping&) {
      m.teamOptionWord[1] = 0x100;
      m.seconds = 600;
      m.teams[1].skaters = own, m.teams[0].skaters = other;
      for (int i = 0; i < 6; ++i) m.onIce[1][i] = 20 + i;
    };
  };
  // The words are team, line, a third that must be 0 and a fourth that must be set.
  const auto change = [](int32_t line) { return Words({1, line, 0, 1}); };
  const auto code = [&](const char* what, int32_t line, int32_t own, int32_t other, int32_t lineCode) {
    return Row{what, change(line), ice(own, other), {{19, {1, T1, lineCode, 1, -1, -1}}}, ""};
  };
  Table(26, {
      code("line 0 even", 0, 5, 5, 1), code("line 3 even", 3, 5, 5, 8), code("line 2, 5 on 4: 6", 2, 5, 4, 64),
      code("line 1, 4 on 3: 7", 1, 4, 3, 128), code("line 1, 5 on 4: 5", 1, 5, 4, 128), code("line 2, 4 on 5: 10", 2, 4, 5, 16), code("line 0, 4 on 5: 8", 0, 4, 5, 16), code("line 1, 3 on 4: 11", 1, 3, 4, 32),
      code("line 0, 5 on 3: 4 becomes 12", 0, 5, 3, 512), code("line 9 even", 9, 5, 5, 32), code("line 4 even becomes 12", 4, 5, 5, 512), code("line 6 even", 6, 5, 5, 64),
      {"two stars and a rating above 90", change(1),
       [&](CueMatchView& m, CueBookkeeping& b) { ice(5, 5)(m, b), m.star[21] = m.star[23] = true, m.rating14[22] = 91, m.rating14[24] = 90; },
       {{19, {1, T1, 2, 2, P(22), P(23)}}}, ""},
      {"three stars", change(1), [&](CueMatchView& m, CueBookkeeping& b) { ice(5, 5)(m, b), m.star[20] = m.star[21] = m.star[25] = true; },
       {{19, {1, T1, 2, 4, -1, P(25)}}}, ""},
      {"the same line value as kept", change(1), [&](CueMatchView& m, CueBookkeeping& b) { ice(5, 5)(m, b), b.play.lineValue[1] = 1; }, {}, ""},
      {"at 1200 seconds only kept", change(1), [&](CueMatchView& m, CueBookkeeping& b) { ice(5, 5)(m, b), m.seconds = 1200; }, {}, ""},
      {"line-change bits clear", change(1), [&](CueMatchView& m, CueBookkeeping& b) { ice(5, 5)(m, b), m.teamOptionWord[1] = 0x400; }, {}, ""},
      {"word 12 clear", Words({1, 1, 0, 0}), ice(5, 5), {}, ""},
      {"word 8 set", Words({1, 1, 1, 1}), ice(5, 5), {}, ""},
      {"busy", change(1), [&](CueMatchView& m, CueBookkeeping& b) { ice(5, 5)(m, b), m.cueState = 3; }, {}, ""},
      {"no team 2", Words({2, 1, 0, 1}), ice(5, 5), {}, ""},
  });
  // A change that comes when the clock does not allow a call is still remembered. The next event
  // with that line value then counts as no change.
  Fresh();
  ice(5, 5)(cue_fixture::matchView(), AUDIO_CueBookkeeping());
  cue_fixture::matchView().seconds = 0;
  Send(26, change(2).b.data());
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(AUDIO_CueBookkeeping().play.lineValue[1], 2);  // kept for the next change
}

TEST_F(PlayByPlay, BreakawaysAreCheckedOnceAHundredTicksLater) {
  const auto away = [](CueMatchView& m) {
    m.playerFlags[3] = 0x100;
    m.puckCarrier = 3;
    m.playWord192 = -1;
    // The distance is the root of 1000 squared plus 2000 squared, about 2236, inside the limit of
    // 2880. The row placed at exactly 2880 is refused, so the limit is strict.
    m.positionX[3] = 1000.0f, m.positionZ[3] = 2000.0f;  // 2236 from the reference
  };
  // The player is the third word and the value to pass on, 77, the fifth, at byte 16. That is why
  // this payload is longer than four words.
  Bytes breakaway = Words({0, 0, 3, 0, 77});
  struct RushRow {
    const char* what;
    std::function<void(CueMatchView&)> before, after;
    std::vector<Expect> posts;
    std::string trace;
  };
  // "before" is the match when the event arrives, "after" the match when the task looks again.
  // Rows with an "after" start the task and fail on the second look, while the last two are turned
  // away by the event itself.
  const std::vector<RushRow> rows = {
      {"still away", away, nullptr, {{15, {77, T0, P(3), 1}}}, "P"},
      {"the carrier lost the puck", away, [](CueMatchView& m) { m.puckCarrier = 4; }, {}, ""},
      {"the whistle blew", away, [](CueMatchView& m) { m.whistle = true; }, {}, ""},
      {"word 192 set", away, [](CueMatchView& m) { m.playWord192 = 0; }, {}, ""},
      {"2880 from the reference", away, [](CueMatchView& m) { m.positionX[3] = 2880.0f, m.positionZ[3] = 0.0f; }, {}, ""},
      {"no breakaway flag", [&](CueMatchView& m) { away(m), m.playerFlags[3] = 0x800; }, nullptr, {}, ""},
      {"during a shootout", [&](CueMatchView& m) { away(m), m.shootout = true; }, nullptr, {}, ""},
  };
  for (const RushRow& row : rows) {
    Fresh();
    row.before(cue_fixture::matchView());
    Send(41, breakaway.b.data());
    const bool started = SYNCTASK_has(AUDIO_BreakawayTask);
    // Drops whatever the event did, so the check that follows sees the task's own posts and trace.
    Posts();
    engineTrace().clear();
    if (started) {
      if (row.after) row.after(cue_fixture::matchView());
      EXPECT_EQ(AUDIO_BreakawayTask(0, 0), 0);
    }
    Check(row.posts, row.trace, row.what);
    EXPECT_FALSE(SYNCTASK_has(AUDIO_BreakawayTask)) << row.what;  // gone after its one run
  }
  // A second breakaway while the check runs starts nothing and keeps the first values.
  Fresh();
  away(cue_fixture::matchView());
  Send(41, breakaway.b.data());
  // The value 99 must not replace the 77 already kept. Otherwise the pending check would describe
  // a breakaway it was not started for.
  Send(41, Words({0, 0, 3, 0, 99}).b.data());
  EXPECT_EQ(AUDIO_CueBookkeeping().play.breakaway.word, 77);
  Posts();
  AUDIO_BreakawayTask(0, 0);
  Check({{15, {77, T0, P(3), 1}}}, "P", "the first breakaway's values");
}

TEST_F(PlayByPlay, OddManRushesAreCheckedOnce) {
  Fresh();
  CueMatchView& m = cue_fixture::matchView();
  m.playerFlags[23] = 0x2000;
  m.puckCarrier = 23;
  // The rush limit is 3360, wider than the breakaway's 2880, so 3359 passes here and would fail
  // there.
  m.positionZ[23] = 3359.0f;
  // The second value of the post is the voice in force, which is why it is moved off the 1 that
  // Fresh() sets.
  AUDIO_SetVoice(2);
  Send(42, Words({0, 0, 23, 0, 5}).b.data());
  ASSERT_TRUE(SYNCTASK_has(AUDIO_OddManRushTask));
  AUDIO_OddManRushTask(0, 0);
  Check({{14, {P(23), 2, 5, T1}}}, "P", "within 3360");
  EXPECT_FALSE(SYNCTASK_has(AUDIO_OddManRushTask));
  Fresh();
  cue_fixture::matchView().playerFlags[23] = 0x100;  // a breakaway flag is no rush flag
  Send(42, Words({0, 0, 23}).b.data());
  EXPECT_FALSE(SYNCTASK_has(AUDIO_OddManRushTask));
  Fresh();
  cue_fixture::matchView().playerFlags[23] = 0x80;
  // A whistle keeps the rush from being started at all, even with flag 0x80 in place.
  cue_fixture::matchView().whistle = true;
  Send(42, Words({0, 0, 23}).b.data());
  EXPECT_FALSE(SYNCTASK_has(AUDIO_OddManRushTask));
}


TEST_F(PlayByPlay, ShootoutEndsCallThePeriodScore) {
  const auto end = [](CueMatchView& m, CueBookkeeping&) {
    // The two listener gates, shootout and colour, are open here, and each row of the table below
    // closes one of them.
    m.shootout = true, m.periodEndOutcome = 1, m.periodCounter = 4, m.teams[0].goals = 3, m.teams[1].goals = 2;
  };
  Fresh();
  end(cue_fixture::matchView(), AUDIO_CueBookkeeping());
  Send(32, Words({4, 4}).b.data());
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].First(2), (std::vector<int32_t>{128, 1}));  // period code 128, leading by one
  Table(32, {{"outside a shootout", Words({4}), [&](CueMatchView& m, CueBookkeeping& b) { end(m, b), m.shootout = false; }, {}, ""},
             {"colour off", Words({4}), [&](CueMatchView& m, CueBookkeeping& b) { end(m, b), m.colour = false; }, {}, ""}});
}

// --- Referee calls, penalties and power plays ---------------------------------

TEST_F(PlayByPlay, RefereeCallsWithoutPenalties) {
  const auto call = [](int32_t player, int32_t type) { return Words({player, type}); };
  // A referee call replaces what is queued: the queue is emptied before the call is played and
  // once more after it.
  const std::string once = "FPF";  // emptied, played at once, emptied
  // Each type from 7 to 15 used here maps to its own post, with 12 and 13 sharing bit 8. A stop by
  // a goalie names nobody, but with a live shot in play state 3 the same call type is told as his
  // save, event 4. Call 7 ends in 3 instead of 1 when a player is marked.
  Table(48, {
      {"7: a delayed call", call(23, 7), nullptr, {{29, {1, -1, -1, T1, 1}}}, once},
      {"7 with a marked player", call(23, 7), [](CueMatchView& m, CueBookkeeping&) { m.markedPlayer = 4; }, {{29, {1, -1, -1, T1, 3}}}, once},
      {"7 while busy", call(23, 7), [](CueMatchView& m, CueBookkeeping&) { m.cueState = 1; }, {}, ""},
      {"8: a player call", call(23, 8), nullptr, {{32, {1, P(23), T1}}}, once},
      {"10: a stop", call(23, 10), nullptr, {{27, {1, 2, P(23)}}}, once},
      {"10: a goalie's stop names nobody", call(25, 10), [](CueMatchView& m, CueBookkeeping&) { m.objectKind[25] = 1; },
       {{27, {1, 2, -1}}}, once},
      {"10 with an active shot in play state 3", call(25, 10),
       [](CueMatchView& m, CueBookkeeping&) { m.activeShot = true, m.flowState = 3, m.activeShooter = 3; },
       {{4, {P(25), P(3), P(25), 2, 5}}}, once},
      {"10 with play stopped", call(23, 10), [](CueMatchView& m, CueBookkeeping&) { m.playStopped = true; }, {}, ""},
      {"11", call(23, 11), nullptr, {{27, {1, 16, P(23)}}}, once},
      {"12", call(23, 12), nullptr, {{27, {1, 8, P(23)}}}, once},
      {"13", call(23, 13), nullptr, {{27, {1, 8, P(23)}}}, once},
      {"14", call(23, 14), nullptr, {{27, {1, 1, P(23)}}}, once},
      {"15", call(23, 15), nullptr, {{27, {1, 4, P(23)}}}, once},
      {"16: nothing", call(23, 16), nullptr, {}, ""},
      {"during a shootout", call(23, 11), [](CueMatchView& m, CueBookkeeping&) { m.shootout = true; }, {}, ""},
      {"with the clock stopped", call(23, 11), [](CueMatchView& m, CueBookkeeping&) { m.clockStopped = true; }, {}, ""},
  });
  Fresh();
  // The voice starts at 2 while call 11 is posted with 1. The voice check further down then shows
  // that the switch was for that one call and the earlier voice came back.
  AUDIO_SetVoice(2);
  Send(48, call(23, 11).b.data());
  EXPECT_EQ(Posts().at(0).values[0], 1);  // voice 1 for call 11
  Send(48, call(23, 33).b.data());
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(AUDIO_GetVoice(), 2);
  // Type 33 posts nothing, yet it is still kept as the latest call type, so the bookkeeping is
  // written before the listener decides whether to speak.
  EXPECT_EQ(AUDIO_CueBookkeeping().play.callType, 33);
  Send(48, call(23, 12).b.data());
  EXPECT_EQ(AUDIO_CueBookkeeping().play.refereeCall, 10000u);  // kept for the call colour
}

TEST_F(PlayByPlay, PowerPlayCallsWaitForTheGoalAndTheClock) {
  // A penalty in force changes the meaning of the event: call type 11, which otherwise posts event
  // 27, now leads to the power-play call, event 62.
  const auto box = [](CueMatchView& m, CueBookkeeping&) { m.penaltyCount = 1, m.clockValue = 5000; };
  // Three waits have to be over, and each is tested on both sides of its limit: 300 ticks since a
  // power-play goal, 70 ticks since a goal and 500 clock units since the last such call. The first
  // two run on cue ticks, the third on the match clock, where 5000 against 4501 is 499.
  Table(48, {
      {"the first power-play call", Words({3, 11}), box, {{62, {1}}}, "S"},
      {"299 ticks after a power-play goal", Words({3, 11}), [&](CueMatchView& m, CueBookkeeping& b) { box(m, b), b.lastSummary = 10000 - 299; }, {}, ""},
      {"300 ticks after it: cleared and called", Words({3, 11}), [&](CueMatchView& m, CueBookkeeping& b) { box(m, b), b.lastSummary = 10000 - 300; },
       {{62, {1}}}, "S"},
      {"a goal 69 ticks ago", Words({3, 11}), [&](CueMatchView& m, CueBookkeeping& b) { box(m, b), b.lastGoal = 10000 - 69; }, {}, ""},
      {"a goal 70 ticks ago", Words({3, 11}), [&](CueMatchView& m, CueBookkeeping& b) { box(m, b), b.lastGoal = 10000 - 70; }, {{62, {1}}}, "S"},
      {"499 clock units after the last", Words({3, 11}),
       [&](CueMatchView& m, CueBookkeeping& b) { box(m, b), b.play.refereeClock = 4501, b.play.refereeClockSet = true; }, {}, ""},
      {"500 clock units after the last", Words({3, 11}),
       [&](CueMatchView& m, CueBookkeeping& b) { box(m, b), b.play.refereeClock = 4500, b.play.refereeClockSet = true; }, {{62, {1}}}, "S"},
  });
  Fresh();
  box(cue_fixture::matchView(), AUDIO_CueBookkeeping());
  AUDIO_CueBookkeeping().lastGoal = 10000 - 69;
  Send(48, Words({3, 11}).b.data());
  EXPECT_EQ(AUDIO_CueBookkeeping().lastGoal, 0u);  // a young goal tick is cleared
}

TEST_F(PlayByPlay, PlayResumptionsKeepTheSkatersAndCallThePowerPlay) {
  const auto box = [](uint32_t powerPlayAgo) {
    return [=](CueMatchView& m, CueBookkeeping& b) {
      m.penaltyCount = 1, m.clockValue = 9000, m.period = 1, m.seconds = 600;
      m.teams[0].skaters = 4, m.teams[1].skaters = 5;
      // An age of 0 means that no power-play goal was recorded, and it is stored as tick 0 rather
      // than as the current tick.
      b.lastSummary = powerPlayAgo ? 10000 - powerPlayAgo : 0;
    };
  };
  Bytes stoppage(44);  // the stoppage record's size
  // Called from 400 ticks after the power-play goal, against 300 for the referee's call. The voice
  // rises from 1 to 2 in the last two minutes of the third period, in overtime and in play state
  // word 1. The clock row has 9000 against 8701, which is 299 units and too soon.
  Table(25, {
      {"a power-play goal 400 ticks ago", stoppage, box(400), {{62, {1}}}, "S"},
      {"399 ticks ago: cleared only", stoppage, box(399), {}, ""},
      {"no power-play tick", stoppage, box(0), {}, ""},
      {"late in the third: voice 2", stoppage, [&](CueMatchView& m, CueBookkeeping& b) { box(400)(m, b), m.period = 2, m.seconds = 119; }, {{62, {2}}}, "S"},
      {"overtime: voice 2", stoppage, [&](CueMatchView& m, CueBookkeeping& b) { box(400)(m, b), m.periodCounter = 3; }, {{62, {2}}}, "S"},
      {"play state word 1: voice 2", stoppage, [&](CueMatchView& m, CueBookkeeping& b) { box(400)(m, b), m.playState = 1; }, {{62, {2}}}, "S"},
      {"299 clock units after a referee call", stoppage,
       [&](CueMatchView& m, CueBookkeeping& b) { box(400)(m, b), b.play.refereeClock = 8701, b.play.refereeClockSet = true; }, {}, ""},
      {"a goal 99 ticks ago", stoppage, [&](CueMatchView& m, CueBookkeeping& b) { box(400)(m, b), b.lastGoal = 10000 - 99; }, {}, ""},
      {"no penalty", stoppage, [&](CueMatchView& m, CueBookkeeping& b) { box(400)(m, b), m.penaltyCount = 0; }, {}, ""},
  });
  // The skaters kept here are what the strength summary tells.
  Fresh();
  box(0)(cue_fixture::matchView(), AUDIO_CueBookkeeping());
  Send(25, stoppage.b.data());
  EXPECT_EQ(AUDIO_CueBookkeeping().lastSummary, 0u);
  // The change comes after the resumption was handled, so the summary sees 5 on 5 now and can know
  // about the missing skater only from the counts kept earlier.
  cue_fixture::matchView().teams[0].skaters = 5;  // the penalty is over by the summary
  AUDIO_StrengthSummary();
  Check({{25, {2, 1, T0, T1, 0}}}, "", "team 0 had fewer when play resumed; 5 on 5 now");
}

TEST_F(PlayByPlay, PenaltiesAndStrengthChanges) {
  Table(73, {{"penalty over", Words({23}), nullptr, {{57, {1, P(23), T1}}}, ""},
             {"colour off", Words({23}), [](CueMatchView& m, CueBookkeeping&) { m.colour = false; }, {}, ""}});
  Table(74, {{"back from the box", Words({23}), nullptr, {{56, {1, P(23)}}}, ""},
             {"colour off", Words({23}), [](CueMatchView& m, CueBookkeeping&) { m.colour = false; }, {}, ""}});
  // Typed from the rules: first code by (w8 - w16, w4 - w12), second by (w4, w8).
  const int32_t first[][3] = {{5, 5, 1}, {5, 4, 8}, {5, 3, 32}, {4, 4, 2}, {4, 5, 16},
                              {4, 3, 128}, {3, 3, 4}, {3, 5, 64}, {3, 4, 256}, {2, 5, 0}};
  const int32_t second[][3] = {{5, 5, 1}, {4, 4, 2}, {3, 3, 4}, {4, 5, 8}, {5, 4, 16},
                               {3, 5, 32}, {5, 3, 64}, {3, 4, 128}, {4, 3, 256}, {6, 6, 0}};
  for (const auto& row : first) EXPECT_EQ(AUDIO_StrengthChangeCode(row[0], row[1]), row[2]) << row[0] << row[1];
  for (const auto& row : second) EXPECT_EQ(AUDIO_StrengthCode(row[0], row[1]), row[2]) << row[0] << row[1];
  // Byte 2 is fixed at 23. Byte 3 is signed, and -1 there means that the penalty ended for one
  // player alone, which leads to event 54 instead of 220.
  const auto expiry = [](uint8_t flag0, uint8_t flag1, int8_t second, int32_t w4, int32_t w8, int32_t w12, int32_t w16) {
    Bytes b(28);  // the expiry record's size
    b.B(0, flag0).B(1, flag1).B(2, 23).B(3, static_cast<uint8_t>(second)).W(4, w4).W(8, w8).W(12, w12).W(16, w16);
    return b;
  };
  // To trace the third row: words 4 and 8 are 6 and both releases are 2, so the first code is
  // taken for 4 and 4 and reads 2, while the second is taken for 6 and 6 and reads 0. The leading
  // value tells who was released: 1 for both, 2 for word 12 alone, 4 for word 16 alone, and 8 or 0
  // by byte 1 when neither.
  Table(76, {
      {"a pair, byte 1 clear", expiry(0, 0, 4, 5, 4, 0, 0), nullptr, {{220, {8, 16, 16, T1, T0, 1}}}, ""},
      {"a pair, byte 1 set", expiry(0, 1, 4, 5, 4, 0, 0), nullptr, {{220, {0, 16, 16, T1, T0, 1}}}, ""},
      {"both released counts 2", expiry(0, 0, 4, 6, 6, 2, 2), nullptr, {{220, {1, 2, 0, T1, T0, 1}}}, ""},
      {"only word 12", expiry(0, 0, 4, 6, 5, 2, 0), nullptr, {{220, {2, 8, 0, T1, T0, 1}}}, ""},
      {"only word 16", expiry(0, 0, 4, 4, 6, 0, 2), nullptr, {{220, {4, 2, 0, T1, T0, 1}}}, ""},
      {"alone with byte 0", expiry(1, 0, -1, 5, 5, 0, 0), nullptr, {{54, {1, 1, P(23), -1, -1, 1}}}, ""},
  });
  for (const bool eight : {true, false}) {
    Fresh();
    // The unary plus turns each lambda into a plain function pointer, the type RuntimeSeed takes,
    // so both arms of the choice have the same type.
    runtime_.Seed(RuntimeSeed(eight ? +[](int d) { return d % 10 < 8; } : +[](int d) { return d % 10 >= 8; }));
    // One player with byte 0 clear is the case left to chance. With byte 0 set, as in the last
    // table row, the call is expected without choosing a seed.
    Send(76, expiry(0, 0, -1, 4, 4, 0, 0).b.data());
    Check(eight ? std::vector<Expect>{{54, {2, 2, P(23), -1, -1, 1}}} : std::vector<Expect>{}, "",
          eight ? "eight chances in ten" : "the other two");
  }
}

// Event 23 and 51 read the clock-speed field (bits 2-5 of the settings word)
// as the masked word compared in place: below 40 is a field below 10, below
// 28 a field below 7.
TEST_F(PlayByPlay, PeriodTimeCallsAgainstTheClockSpeedField) {
  const auto field = [](int32_t value) {
    return [=](CueMatchView& m, CueBookkeeping&) { m.clockSpeed = value, m.period = 2, m.teams[0].goals = 1; };
  };
  const auto left = [](int32_t period, int32_t seconds) { return Words({period, seconds}); };
  // Event 45 starts with voice, time code and period code. Seconds are grouped: 20 and 31 read 1,
  // 46 reads 2, 60 reads 4, 90 reads 8, 120 reads 16 and 10 reads 32, with 5 and 121 outside. A
  // third period with a leader gives voice 2 and period code 4. A level score gives voice 1 and
  // 16, or 4 when the settings word holds overtime mode 1.
  Table(23, {
      {"20 s at field 9", left(2, 20), field(9), {}, ""},
      {"20 s at field 10", left(2, 20), field(10), {{45, {2, 1, 4, 0, T0, -1, 0}}}, "S"},
      {"31 s at field 0", left(2, 31), field(0), {{45, {2, 1, 4, 0, T0, -1, 0}}}, "S"},
      {"10 s", left(2, 10), field(15), {{45, {2, 32, 4}}}, "S"},
      {"46 s", left(2, 46), field(0), {{45, {2, 2, 4}}}, "S"},
      {"60 s", left(2, 60), field(0), {{45, {2, 4, 4}}}, "S"},
      {"90 s", left(2, 90), field(0), {{45, {2, 8, 4}}}, "S"},
      {"120 s", left(2, 120), field(0), {{45, {2, 16, 4}}}, "S"},
      {"121 s", left(2, 121), field(0), {}, ""},
      {"5 s", left(2, 5), field(15), {}, ""},
      {"level in the third", left(2, 60), [](CueMatchView& m, CueBookkeeping&) { m.period = 2; }, {{45, {1, 4, 16}}}, "S"},
      {"level, overtime mode 1", left(2, 60), [](CueMatchView& m, CueBookkeeping&) { m.settingsWord = 1u << 19; }, {{45, {1, 4, 4}}}, "S"},
      {"first period", left(0, 60), nullptr, {{45, {1, 4, 2}}}, "S"},
      {"overtime, mode 2", left(3, 60), [](CueMatchView& m, CueBookkeeping&) { m.settingsWord = 2u << 19; }, {{45, {1, 4, 64}}}, "S"},
      {"overtime", left(3, 60), nullptr, {{45, {1, 4, 32}}}, "S"},
      {"period 4", left(4, 60), nullptr, {{45, {1, 4, 64}}}, "S"},
      {"a goalie in a story state", left(0, 60),
       [](CueMatchView& m, CueBookkeeping&) { m.goalieInNet[0] = 1, m.objectKind[1] = 1, m.storyState[1] = 22; },
       {{45, {1, 4, 2, 32, T0, P(1), 0}}}, "S"},
      {"the puck beyond the blue line", left(0, 60), [](CueMatchView& m, CueBookkeeping&) { m.puckZ = 1317.0f; }, {}, ""},
      {"3999 ticks after the last", left(0, 60), [](CueMatchView&, CueBookkeeping& b) { b.play.periodTime = 10000 - 3999; }, {}, ""},
  });
  // The state must lie between 19 and 24. The neighbours 18 and 25 are listed to show that both
  // ends read 0.
  const int32_t states[][2] = {{19, 1}, {20, 8}, {21, 4}, {22, 32}, {23, 2}, {24, 16}, {18, 0}, {25, 0}};
  for (const auto& row : states) EXPECT_EQ(AUDIO_StoryStateCode(row[0]), row[1]) << row[0];
}

TEST_F(PlayByPlay, PowerPlayTimeCallsOnlyAtItsFiveMarks) {
  const auto left = [](int32_t powerPlay, int32_t field) {
    return [=](CueMatchView& m, CueBookkeeping&) {
      m.powerPlaySeconds = powerPlay, m.clockSpeed = field, m.teams[0].skaters = 5, m.teams[1].skaters = 4;
    };
  };
  const auto row = [&](int32_t seconds, int32_t code) {
    // The payload's 90 seconds lie inside the allowed time, so the power-play seconds alone decide
    // whether a row speaks.
    return Row{"a mark", Words({3, 90}), left(seconds, 0), code ? std::vector<Expect>{{45, {1, code, 8, 0, T0, -1, 1}}} : std::vector<Expect>{}, ""};
  };
  std::vector<Row> rows;
  // Sweeps every second from 30 to 120 so that the marks are proved exact: 44 and 46 must be as
  // silent as any other value, and a range test in the listener would fail here.
  for (int32_t s = 30; s <= 120; ++s) {
    const int32_t code = s == 45 ? 1 : s == 59 ? 2 : s == 70 ? 4 : s == 80 ? 8 : s == 119 ? 16 : 0;
    rows.push_back(row(s, code));
  }
  // These rows turn to the other number. The payload's 45 seconds are refused at field 6 and
  // accepted at 7, and 29 and 121 are refused even at field 15, although the power play stands at
  // its mark of 45.
  rows.push_back({"45 s in the payload at field 6", Words({3, 45}), left(45, 6), {}, ""});
  rows.push_back({"45 s in the payload at field 7", Words({3, 45}), left(45, 7), {{45, {1, 1, 8, 0, T0, -1, 1}}}, ""});
  rows.push_back({"29 s in the payload", Words({3, 29}), left(45, 15), {}, ""});
  rows.push_back({"121 s in the payload", Words({3, 121}), left(45, 15), {}, ""});
  rows.push_back({"short-handed side told: 1", Words({3, 90}),
                  [&](CueMatchView& m, CueBookkeeping& b) { left(45, 0)(m, b), m.teams[0].skaters = 4, m.teams[1].skaters = 5; },
                  {{45, {1, 1, 1, 0, T0, -1, 1}}}, ""});
  // Equal strength reads 8, the same as a power play; the 1 is kept for the side that is
  // short-handed. Moving the user to team 1 also moves the team id in the post.
  rows.push_back({"team 1 told at equal strength: 8", Words({3, 90}),
                  [&](CueMatchView& m, CueBookkeeping& b) {
                    left(45, 0)(m, b), m.teams[1].skaters = 5, m.teams[0].controllers = 0, m.teams[1].controllers = 1;
                  },
                  {{45, {1, 1, 8, 0, T1, -1, 1}}}, ""});
  Table(51, rows);
}

TEST_F(PlayByPlay, CallsOnThePlayAndTheirColour) {
  const auto check = [](uint8_t first, uint8_t second, int32_t key) {
    Bytes b(40);  // the check announcement's size
    // The key is a word written at byte 2, so it is not aligned to four bytes and overlaps neither
    // of the two player bytes before it.
    b.B(0, first).B(1, second).W(2, key).F(8, 500.0f);
    return b;
  };
  const auto marked = [](int32_t who) { return [=](CueMatchView& m, CueBookkeeping&) { m.markedPlayer = who; }; };
  // A call is told when the marked player is one of the pair, when the key is -1, or through bytes
  // 28 and 30. Its colour, event 79, starts from 98 when the first player is on team 0 and 97 when
  // he is on team 1. A matching second call key posts the colour alone. The wait after a call is
  // still on at 249 ticks, but byte 28 gets past it.
  Table(90, {
      {"the marked player is the second", check(3, 24, 0), marked(24),
       {{6, {P(3), P(24), 1, 1, 0x4000}}, {79, {98, 0, 0, P(3), P(24)}}}, ""},
      {"an unmarked call posts nothing", check(3, 24, 0), marked(22), {}, ""},
      {"key -1 is told", check(23, 4, -1), nullptr, {{6, {P(23), P(4), 1, 1, 0x4000}}, {79, {97, 0, 0, P(23), P(4)}}}, ""},
      {"byte 30 with no player marked", check(3, 24, 0).B(30, 1).B(31, 1).B(29, 1).W(20, 3), nullptr,
       {{6, {P(3), P(24), 1, 5 | 0x10 | 0x20 | 512, 0x4000}}, {79, {98, 0, 0, P(3), P(24)}}}, ""},
      {"byte 28 and the story's call key", check(3, 24, 8).B(28, 1).W(20, 1),
       [](CueMatchView&, CueBookkeeping& b) { b.callValue = {8, 33, 0, 0}; }, {{6, {P(3), P(24), 1, 0x81}}, {79, {0, 33, 0, P(3), P(24)}}}, ""},
      {"the second call key without a call", check(3, 24, 9), [](CueMatchView&, CueBookkeeping& b) { b.play.secondCall = {9, 44, 0, 0}; },
       {{79, {0, 44, 0, P(3), P(24)}}}, ""},
      {"a referee call 399 ticks ago", check(3, 24, -1).W(20, 5), [](CueMatchView&, CueBookkeeping& b) { b.play.refereeCall = 10000 - 399; },
       {{6, {P(3), P(24), 1, 0x41}}, {79, {98 + 0x10}}}, ""},
      {"a referee call 400 ticks ago", check(3, 24, -1), [](CueMatchView&, CueBookkeeping& b) { b.play.refereeCall = 10000 - 400; },
       {{6, {P(3), P(24)}}, {79, {98}}}, ""},
      {"249 ticks after the last call", check(3, 24, -1), [](CueMatchView&, CueBookkeeping& b) { b.play.call = 10000 - 249; }, {}, ""},
      {"249 ticks after it with byte 28", check(3, 24, -1).B(28, 1), [](CueMatchView&, CueBookkeeping& b) { b.play.call = 10000 - 249; },
       {{6, {P(3), P(24)}}, {79, {70}}}, ""},
      {"colour off: the call alone", check(3, 24, -1), [](CueMatchView& m, CueBookkeeping&) { m.colour = false; }, {{6, {P(3), P(24)}}}, ""},
      {"stopped play", check(3, 24, -1), [](CueMatchView& m, CueBookkeeping&) { m.playStopped = true; }, {}, ""},
  });
  Fresh();
  AUDIO_CueBookkeeping().play.refereeCall = 10000 - 10;
  Send(90, check(3, 24, -1).b.data());
  EXPECT_EQ(AUDIO_CueBookkeeping().play.refereeCall, 0u);  // told once
}

TEST_F(PlayByPlay, PenaltyShotsGoalieChangesAndTeamSongs) {
  // The same helper serves both tables with opposite needs: event 33 wants play stopped and event
  // 43 wants it running, so each table uses the other's setting as its silent row.
  const auto rule = [](bool stopped) { return [=](CueMatchView& m, CueBookkeeping&) { m.rulePlayer = true, m.playStopped = stopped; }; };
  // Both calls name the opponent of the first player's team first. Handle 23 is on team 1, so T0
  // leads here; handle 3 is on team 0, so T1 leads in the next table. The last value, 4 or 2,
  // tells the two apart.
  Table(33, {{"awarded", Words({23, 4}), rule(true), {{30, {1, T0, T1, P(23), P(4), 4}}}, ""},
             {"play running", Words({23, 4}), rule(false), {}, ""},
             {"during a fight", Words({23, 4}), [&](CueMatchView& m, CueBookkeeping& b) { rule(true)(m, b), b.fight = true; }, {}, ""},
             {"no rule player", Words({23, 4}), [](CueMatchView& m, CueBookkeeping&) { m.playStopped = true; }, {}, ""}});
  Table(43, {{"called", Words({3, 24}), rule(false), {{30, {1, T1, T0, P(3), P(24), 2}}}, ""},
             {"play stopped", Words({3, 24}), rule(true), {}, ""}});
  // The player's byte 80 must equal play word 192, so both get 7. The row with 6 shows that a
  // difference silences the call. In the clock row the kept value lies above the present one, 1059
  // against 1000.
  const auto change = [](CueMatchView& m, CueBookkeeping&) { m.objectByte80[3] = 7, m.playWord192 = 7, m.clockValue = 1000; };
  Table(66, {
      {"a change", Words({3, 4, 2}), change, {{39, {1, P(3), P(4), 4}}}, ""},
      {"word 8 not 2", Words({3, 4, 1}), change, {{39, {1, P(3), P(4), 1}}}, ""},
      {"byte 80 differs", Words({3, 4}), [&](CueMatchView& m, CueBookkeeping& b) { change(m, b), m.objectByte80[3] = 6; }, {}, ""},
      {"59 clock units after the last", Words({3, 4}),
       [&](CueMatchView& m, CueBookkeeping& b) { change(m, b), b.play.goalieChangeClock = 1059, b.play.goalieChangeSet = true; }, {}, ""},
      {"a missing second player", Words({3, 40}), change, {}, ""},
      {"stopped play", Words({3, 4}), [&](CueMatchView& m, CueBookkeeping& b) { change(m, b), m.playStopped = true; }, {}, ""},
  });
  Fresh();
  change(cue_fixture::matchView(), AUDIO_CueBookkeeping());
  // With the second player recorded as the partner of the first, the event also stamps the game
  // start and its copy, which the listeners for the opening faceoff otherwise set.
  cue_fixture::matchView().partner[3] = 4;
  Send(66, Words({3, 4}).b.data());
  EXPECT_EQ(AUDIO_CueBookkeeping().play.gameStart, 10000u);
  EXPECT_EQ(AUDIO_CueBookkeeping().play.gameStartCopy, 10000u);
}

// --- The dispatcher and the payloads --------------------------------------------

TEST_F(PlayByPlay, EveryListedKindReachesItsListenerThroughTheAudioGroup) {
  const int32_t kinds[] = {37, 38, 75, 44, 83, 68, 40, 89, 95, 21, 101, 12, 29, 56, 30, 18, 57, 46, 88, 59, 26,
                           41, 42, 31, 34, 35, 32, 2,  25, 48, 36, 73, 74, 76, 23, 51, 90, 33, 43, 66, 69, 11, 13};
  for (int32_t kind : kinds) {
    // The event has no payload. Each listener must come through that, since the return value says
    // whether the kind is listed, not whether anything was called.
    GameEvent event{kind, 0, 0, nullptr};
    EXPECT_TRUE(AUDIO_OnPlayEvent(event)) << kind;
  }
  for (int32_t kind : {0, 1, 3, 22, 24, 52, 61, 70, 71, 72, 81, 92, 102, 110}) {
    GameEvent event{kind, 0, 0, nullptr};
    EXPECT_FALSE(AUDIO_OnPlayEvent(event)) << kind;
  }
  EXPECT_EQ(EVENTS_GroupSlots(57, EVENT_GROUP_AUDIO), 1);
}

// A faceoff won is sent as kind 2, a completed pass as 29 …: the audio group's
// handler in a match leaves those kinds' cues quiet, which the same payload
// straight to the listener would have called.
TEST_F(PlayByPlay, KindsTheMatchSendsForOtherHappeningsCallNothingInAMatch) {
  // AUDIO_OnGameEvent holds these kinds back, and AUDIO_OnPlayEvent does not. The test sends the
  // same two payloads through both and expects silence first and then two posts, which proves that
  // the silence came from the handler and not from the payload.
  const int32_t others[] = {2, 29, 30, 36, 41, 42, 56};
  for (int32_t kind : others) EXPECT_TRUE(AUDIO_MatchSendsKindOtherwise(kind)) << kind;
  for (int32_t kind : {38, 40, 57, 88, 90}) EXPECT_FALSE(AUDIO_MatchSendsKindOtherwise(kind)) << kind;
  Fresh();
  const Bytes cover = Words({25});
  AUDIO_OnGameEvent(GameEvent{2, 0, 0, cover.b.data()});
  const Bytes check = Bytes(24).B(4, 3).B(3, 24);
  AUDIO_OnGameEvent(GameEvent{29, 0, 0, check.b.data()});
  EXPECT_TRUE(Posts().empty());
  AUDIO_OnPlayEvent(GameEvent{2, 0, 0, cover.b.data()});
  AUDIO_OnPlayEvent(GameEvent{29, 0, 0, check.b.data()});
  EXPECT_EQ(Posts().size(), 2u);
}

TEST_F(PlayByPlay, ListenersReadNoBytePastTheirSendersPayload) {
  // Each sender's bytes, typed from its record, in a heap block of that size:
  // a read past it would stop the sanitized run; what lies past reads 0.
  const std::pair<int32_t, size_t> sizes[] = {{21, 12}, {25, 44}, {29, 24}, {30, 6},  {36, 32}, {41, 52},
                                              {42, 52}, {56, 8},  {57, 52}, {69, 28}, {76, 28}, {83, 48},
                                              {88, 44}, {90, 40}, {46, 16}, {2, 16},  {51, 16}, {95, 16}};
  for (const auto& [kind, size] : sizes) {
    Fresh();
    // The length comes from the kind alone. The pointer passed here merely has to be non-null, and
    // a null one gives 0 whatever the kind.
    EXPECT_EQ(AUDIO_CuePayloadLength(kind, &size), static_cast<int32_t>(size)) << kind;
    // Filling with 0xFF makes signed handles read -1 and unsigned bytes 255, so the listeners are
    // also led through their missing and out-of-range players.
    std::vector<uint8_t> block(size, 0xFF);
    Send(kind, block.data());
    Posts();
  }
  // The plain four-value kinds, all with the 16-byte block that the match's own events carry.
  for (int32_t kind : {11, 12, 13, 23, 26, 33, 43, 48, 66, 73, 74, 75, 101}) {
    std::vector<uint8_t> block(16, 0xFF);
    Fresh();
    Send(kind, block.data());
    Posts();
  }
  EXPECT_EQ(AUDIO_CuePayloadLength(57, nullptr), 0);
  // A handle past the roster names nobody: the speech id is -1.
  Fresh();
  Send(75, Words({1000}).b.data());
  Check({{54, {0, 0, -1, T0, T1, 0}}}, "", "handle 1000");
}

TEST_F(PlayByPlay, GameEventNineteenClearsThePlayTimingButKeepsLinesAndStoryValues) {
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  play.lastSave = play.pass = play.hitCue = play.periodTime = play.call = play.refereeCall = 9000;
  play.repeatEnd = 9100;
  play.repeatPlayer = 3;
  play.nearPuckMask = 0x880;
  play.boardsClockSet = true;
  play.lineValue[1] = 5;
  play.firstSave = {4, 9, 0, 0};
  AUDIO_CueBookkeeping().boardsState = 3;
  Send(19, nullptr);
  // Each tick was set to 9000 or 9100 above and the sum is far from wrapping, so a total of 0
  // means that every one of them was cleared.
  EXPECT_EQ(play.lastSave + play.pass + play.hitCue + play.periodTime + play.call + play.refereeCall + play.repeatEnd, 0u);
  EXPECT_EQ(play.repeatPlayer, -1);
  EXPECT_EQ(play.nearPuckMask, -1);
  EXPECT_FALSE(play.boardsClockSet);
  EXPECT_EQ(AUDIO_CueBookkeeping().boardsState, -1);
  EXPECT_EQ(play.lineValue[1], 5);
  EXPECT_EQ(play.firstSave.key, 4);
  // The wider reset also drops what event 19 leaves alone, here the line value and the key of the
  // first save.
  AUDIO_ResetSituationState();
  EXPECT_EQ(play.lineValue[1], -1);
  EXPECT_EQ(play.firstSave.key, -1);
}


// --- A short scene through the match's broadcaster ----------------------------

// The match's own senders' records and four-value events, through the
// registration the match start makes, with the audio group's handler the
// game audio installs: the transcript is the scene's calls in order, and the
// same on a second run.
TEST_F(PlayByPlay, AShortSceneThroughTheMatchsBroadcasterIsCalledTheSameTwice) {
  const auto scene = [&]() {
    Fresh();
    CueMatchView& m = cue_fixture::matchView();
    // The state for the whole scene is set once, up front. It has to satisfy several listeners
    // together: the shot wants distance and position, the save wants a live shot and a goalie, and
    // the time call wants clock-speed field 10 with the score level in the third.
    m.lengthZ[3] = 800.0f, m.puckDistance = 150, m.playState = 40, m.stateWord[3] = 1;
    m.activeShot = true, m.activeShotWord5 = 1, m.puckSpeed = 40, m.objectKind[25] = 1;
    m.clockSpeed = 10, m.period = 2;
    // The announcer is registered before EVENTS_Init, as at a match start, and taken away after
    // the shutdown. The second run goes through the same steps again, so nothing may be left
    // registered from the first.
    AUDIO_RegisterAnnouncer();
    EXPECT_TRUE(EVENTS_Init());
    ZYVBC_BroadcastEvent(38, 0, 0, -1, -1);  // the faceoff won cleanly
    ZYVBC_BroadcastEvent(31, 3, 4, -1, -1);  // a pass
    ShotEvent shot{};
    shot.shooter = 3;
    shot.style32 = 2;
    EVENTS_Send(57, &shot);  // a slap shot
    BlockedShotRecord save{};
    save.shooter = 25;  // byte 13: the goalie as the save reads it
    EVENTS_Send(88, &save);
    cue_fixture::cueTicks() += 200;
    ZYVBC_BroadcastEvent(40, 23, 4, -1, -1);  // a hit
    ZYVBC_BroadcastEvent(23, 2, 40, -1, -1);  // 40 seconds left
    ZYVBC_BroadcastEvent(89, -1, -1, -1, -1);  // the horn
    // No scheduler runs in the scene, so the horn's delayed call is made by hand, before the
    // events are shut down and the posts are read.
    AUDIO_PeriodHornTask(0, 0);
    EVENTS_Shutdown();
    AUDIO_UnregisterAnnouncer();
    std::vector<std::vector<int32_t>> transcript;
    for (const cue_fixture::Post& post : Posts()) {
      transcript.push_back(post.values);
      // The event number goes in front, so in the checks below index 0 is the event and its values
      // start at index 1.
      transcript.back().insert(transcript.back().begin(), post.number);
    }
    return transcript;
  };
  const auto first = scene();
  // Fresh() puts match, bookkeeping, tick and both seeds back, so any difference between the runs
  // would come from state that it does not reset.
  const auto second = scene();
  EXPECT_EQ(first, second);
  std::vector<int32_t> numbers;
  for (const auto& line : first) numbers.push_back(line[0]);
  // The eighth post is the horn's. The save accounts for two of the entries, its call 4 and its
  // colour 78, which is how seven happenings make eight lines.
  EXPECT_EQ(numbers, (std::vector<int32_t>{16, 11, 2, 4, 78, 20, 45, 186}));
  ASSERT_EQ(first.size(), 8u);
  // Compares the leading values alone, so a check does not depend on how many values a post holds
  // in total. The caller must not ask for more than the line has.
  const auto head = [](const std::vector<int32_t>& line, size_t n) { return std::vector<int32_t>(line.begin(), line.begin() + n); };
  EXPECT_EQ(head(first[0], 2), (std::vector<int32_t>{16, 1}));
  EXPECT_EQ(head(first[1], 6), (std::vector<int32_t>{11, 1, P(3), P(4), T0, 0x80}));
  EXPECT_EQ(head(first[2], 8), (std::vector<int32_t>{2, P(3), P(3), 2, 0x80, 1, 4, 1}));
  // The blocked-shot record's byte 13 names the goalie, its byte 15 (0) the save type.
  EXPECT_EQ(head(first[3], 7), (std::vector<int32_t>{4, P(25), P(0), P(25), 2, 8, 0}));
  EXPECT_EQ(head(first[4], 7), (std::vector<int32_t>{78, 8192, 0, 0, 0, 0, 0}));
  EXPECT_EQ(head(first[5], 7), (std::vector<int32_t>{20, P(23), P(4), 2, 1, T1, T0}));
  EXPECT_EQ(head(first[6], 8), (std::vector<int32_t>{45, 1, 1, 16, 0, T0, -1, 0}));
  EXPECT_EQ(head(first[7], 4), (std::vector<int32_t>{186, T1, 4, 2}));
}

}  // namespace play_by_play_test
