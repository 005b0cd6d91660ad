// The animation-script player: frames between start and end, skipped frames,
// entity and segment players, events, keyed and cubic value tracks, and
// scripts that break their bounds.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fuzz_seed.h"
#include "platform/math/runtime_rand.h"
#include "script_test_players.h"
#include "scripts/anim_script_player.h"
#include "scripts/script_bank_writer.h"

namespace anim_player_test {

using namespace script_test;

// Owns the bytes of one written script. header() points straight into the vector, so the Script
// must outlive every player and segment pointer that uses it, and bytes must not be resized
// meanwhile.
struct Script {
  explicit Script(const AnimScriptSpec& spec, bool big = false) : bytes(SCRIPTBANK_WriteAnimScript(spec, big)) {}
  ANIMSCRIPT_HEADER* header() { return reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data()); }
  std::vector<uint8_t> bytes;
};

// Only the script, the entities and the range vary here. A test that needs another field sets it
// on the returned request, as the track test does with request.track.
ANIMSCRIPT_REQUEST RequestFor(ANIMSCRIPT_HEADER* script, CAnimScriptEntityPlayer** entities, int start, int end) {
  return ANIMSCRIPT_REQUEST{script, entities, 0, -1, start, end, -1};
}

// Update returns the frames left up to end, so the last frame played already gives 0. Skipped
// frames are still reported, before the start frame or after the end frame, so that nothing in
// them is lost.
TEST(AnimScriptPlayer, UpdatesRunFromStartToEndWithSkippedFrames) {
  struct Case {
    int start, end, last;
    std::vector<int> results;
    std::vector<std::vector<int>> frames;  // per update; a skipped frame f as -1 - f
  };
  // With start 10 the first update reports frames 0 to 9 as -1 to -10 and then plays 10. With end
  // 2 in a script of last frame 5, the update that plays 2 also reports 3, 4 and 5 as -4, -5 and
  // -6.
  const Case cases[] = {
      {0, 4, 4, {4, 3, 2, 1, 0}, {{0}, {1}, {2}, {3}, {4}}},
      {10, 12, 12, {2, 1, 0}, {{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, 10}, {11}, {12}}},
      {0, 2, 5, {2, 1, 0}, {{0}, {1}, {2, -4, -5, -6}}},
  };
  for (const Case& c : cases) {
    // The segment is longer than any of the scripts, so it is the script's range that ends the
    // playing and not the segment.
    Script script(ScriptOf(c.last, 1, 0, Segment(30)));
    RecordingEntityPlayer entity;
    CAnimScriptEntityPlayer* entities[] = {&entity};
    RecordingAnimPlayer player;
    ASSERT_EQ(player.Play(RequestFor(script.header(), entities, c.start, c.end)), c.end - c.start);
    for (size_t u = 0; u < c.results.size(); ++u) {
      // Cleared before each update, so that the comparison sees the frames of this update alone.
      player.frames.clear();
      EXPECT_EQ(player.Update(), c.results[u]) << c.start << " update " << u;
      EXPECT_EQ(player.frames, c.frames[u]) << c.start << " update " << u;
    }
    EXPECT_TRUE(player.IsIdle());
    EXPECT_EQ(entity.stops, 1) << "the entity is stopped with the script";
    // An idle player gives 0 as well, so the result alone does not tell the last frame from a
    // player at rest; IsIdle does.
    EXPECT_EQ(player.Update(), 0);
  }
}

TEST(AnimScriptPlayer, AStartPastTheLastFrameCatchesUpOnlyTheScriptsFrames) {
  Script script(ScriptOf(3, 1, 0, Segment(30)));
  RecordingEntityPlayer entity;
  CAnimScriptEntityPlayer* entities[] = {&entity};
  RecordingAnimPlayer player;
  ASSERT_GT(player.Play(RequestFor(script.header(), entities, 0, 3)), 0);
  // Changes the range after Play has accepted 0 to 3. The catch-up must stop at the script's own
  // frames, 0 to 2 skipped and then 3, instead of counting to two billion.
  player.SetRange(2000000000, 3);
  EXPECT_EQ(player.Update(), 0);
  EXPECT_EQ(player.frames, (std::vector<int>{-1, -2, -3, 3}));
}

// The segment's frames and value samples for a script of one entity.
struct Played {
  std::vector<int> frames;
  // One list per channel. PlayWhole starts at frame 0, so the tests use the frame number as the
  // index into a list.
  std::vector<ValueSample> samples[kChannels];
  std::vector<std::string> events;
};

// Plays a spec from frame 0 to its last frame and returns what the first segment player recorded.
// The loop may stop at 0 because that update has already played the last frame.
Played PlayWhole(const AnimScriptSpec& spec, bool big = false) {
  Script script(spec, big);
  RecordingEntityPlayer entity;
  CAnimScriptEntityPlayer* entities[] = {&entity};
  RecordingAnimPlayer player;
  player.Play(RequestFor(script.header(), entities, 0, spec.lastFrame));
  while (player.Update() > 0) {
  }
  // Copied out because the entity player is gone on return. The two channels are written out by
  // hand: with a larger kChannels the further lists would stay empty.
  Played out{entity.segments[0].frames, {entity.segments[0].samples[0], entity.segments[0].samples[1]},
             entity.segments[0].events};
  return out;
}

TEST(AnimScriptPlayer, KeysAndCubicsGiveValuesAndDeltas) {
  AnimChannelSpec key{0, {{4, 1, 7.0f}}};
  // The polynomial is just x, and x counts from 1 at the start frame: frames 5, 6 and 7 give 1, 2
  // and 3, each with a delta of 1. Afterwards the value stays at 3 with a delta of 0.
  AnimChannelSpec cubic{1, {{5, 2, 0, {0, 0, 1, 0}, 3}}};
  const Played played = PlayWhole(ScriptOf(9, 1, 0, Segment(9, {key, cubic})));
  ASSERT_GE(played.samples[0].size(), 9u);
  EXPECT_EQ(played.samples[0][3], (ValueSample{3, 0, 0, false}));
  // A key sets the value at once and raises the flag, but its delta stays 0 although the value
  // goes from 0 to 7.
  EXPECT_EQ(played.samples[0][4], (ValueSample{4, 7, 0, true}));
  EXPECT_EQ(played.samples[0][5], (ValueSample{5, 7, 0, false})) << "the key flag lasts one frame";
  const ValueSample cubicFrames[] = {{4, 0, 0, false}, {5, 1, 1, false}, {6, 2, 1, false},
                                     {7, 3, 1, false}, {8, 3, 0, false}, {9, 3, 0, false}};
  for (const ValueSample& expected : cubicFrames)
    EXPECT_EQ(played.samples[1][static_cast<size_t>(expected.frame)], expected) << expected.frame;
}

TEST(AnimScriptPlayer, ACubicMatchesItsPolynomialInDoublePrecision) {
  RuntimeRandom random;
  random.Seed(5);
  // Multiples of 1/256 of this size fit a float exactly, so a difference from the expected value
  // comes from the evaluation and not from rounded coefficients.
  auto coefficient = [&] { return static_cast<float>(random.Next() % 2001 - 1000) / 256.0f; };
  for (int round = 0; round < 50; ++round) {
    const float a = coefficient(), b = coefficient(), c = coefficient(), d = coefficient();
    // The cubic ends at frame 11 at the latest (start 4, 8 frames), which leaves frames 12 to 15
    // to check that the value is held.
    const int start = random.Next() % 5, frames = 1 + random.Next() % 8;
    AnimChannelSpec cubic{0, {{start, 2, 0, {a, b, c, d}, static_cast<uint32_t>(frames)}}};
    const Played played = PlayWhole(ScriptOf(15, 1, 0, Segment(15, {cubic})));
    double previous = 0;
    for (int f = 0; f <= 15; ++f) {
      // Outside the cubic's frames the value is the one before it: 0 until the cubic starts, its
      // last result afterwards.
      double expected = previous;
      if (f >= start && f < start + frames) {
        // The first frame has x = 1, not 0. A cubic of 2 frames from frame 3 is evaluated at x = 1
        // in frame 3 and x = 2 in frame 4.
        const double x = f - start + 1;
        expected = ((double(a) * x + b) * x + c) * x + d;
      }
      const ValueSample& got = played.samples[0][static_cast<size_t>(f)];
      EXPECT_NEAR(got.value, expected, 1e-3 * (1 + std::abs(expected))) << round << " frame " << f;
      // The delta is the difference of two values, each with its own error, hence twice the
      // tolerance. In the first frame it is taken from the value of 0 before the cubic.
      EXPECT_NEAR(got.delta, f >= start && f < start + frames ? expected - previous : 0.0,
                  2e-3 * (1 + std::abs(expected)))
          << round << " frame " << f;
      previous = expected;
    }
  }
}

// With a delay of 2 the first two calls of Advance return true without playing anything, and the
// third plays frame 0.
TEST(AnimScriptPlayer, AStartDelayHoldsFrameZeroBack) {
  Script script(ScriptOf(3, 1, 0, Segment(3, {}, {}, 2)));
  ANIMSCRIPT_SEGMENT* segment = SCRIPT_FirstSegment(SCRIPT_FirstTrack(SCRIPT_FirstEntity(script.header())));
  // The segment player is driven directly here, without a script player's Play, so the test
  // prepares the script itself before starting the segment.
  ASSERT_TRUE(SCRIPT_PrepareAnimScript(script.header()));
  RecordingSegmentPlayer player;
  ASSERT_TRUE(player.StartSegment(segment, true));
  EXPECT_TRUE(player.Advance(false));
  EXPECT_TRUE(player.Advance(false));
  EXPECT_TRUE(player.frames.empty());
  EXPECT_TRUE(player.Advance(false));
  EXPECT_EQ(player.frames, std::vector<int>{0});
}

// Both events of frame 1 fire, in the order written. Code 7 in frame 2 ends the list, so the event
// of frame 3 is not reached although its own code is 1.
TEST(AnimScriptPlayer, EventsFireInFileOrderUntilAnotherCode) {
  const std::vector<AnimEventSpec> events = {
      {1, 1, 1, 2, 3}, {1, 1, 4, 5, -6}, {2, 7}, {3, 1, 9, 9, 9}};
  const Played played = PlayWhole(ScriptOf(5, 1, 0, Segment(5, {}, events)));
  EXPECT_EQ(played.events, (std::vector<std::string>{"1:1,2,3", "1:4,5,-6"}));
}

TEST(AnimScriptPlayer, ABigEndianScriptPlaysAsItsTwin) {
  AnimChannelSpec key{0, {{2, 1, -3.5f}}};
  AnimChannelSpec cubic{1, {{1, 2, 0, {0.5f, -1, 2, 0.25f}, 4}}};
  const AnimScriptSpec spec = ScriptOf(8, 1, 0, Segment(8, {key, cubic}, {{3, 1, 200, 1, -1234}}));
  const Played little = PlayWhole(spec, false), big = PlayWhole(spec, true);
  ExpectFuzzSeed("anim_script", "keys_cubic_event_big.abk", SCRIPTBANK_WriteAnimScript(spec, true));
  EXPECT_EQ(big.frames, little.frames);
  EXPECT_EQ(big.events, little.events);
  // Checked against a literal too, since two equal recordings could both be wrong. The number
  // before the colon is the event's frame.
  EXPECT_EQ(big.events, std::vector<std::string>{"3:200,1,-1234"});
  for (int c = 0; c < kChannels; ++c) EXPECT_EQ(big.samples[c], little.samples[c]) << c;
}

TEST(AnimScriptPlayer, DefaultPickTrackStaysBelowTheTrackCount) {
  AnimScriptSpec spec = ScriptOf(3, 1, 0, Segment(3));
  spec.entities[0].tracks.resize(3, spec.entities[0].tracks[0]);
  Script script(spec);
  ASSERT_TRUE(SCRIPT_PrepareAnimScript(script.header()));
  RecordingAnimPlayer player;
  std::set<int> seen;
  // With even picks, the chance that 200 of them miss one of the three tracks is about 1 in 10 to
  // the 35th.
  for (int k = 0; k < 200; ++k) seen.insert(player.PickTrack(SCRIPT_FirstEntity(script.header())));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

// The first entity takes track 2 from the request. The second is started with -1, which leaves the
// choice to its entity player.
TEST(AnimScriptPlayer, TheRequestTrackOrTheDefaultTrackIsPlayed) {
  AnimScriptSpec spec = ScriptOf(3, 2, 0, Segment(3));
  for (AnimEntitySpec& entity : spec.entities) entity.tracks.resize(3, entity.tracks[0]);
  spec.entities[0].takesRequestTrack = true;
  spec.entities[1].defaultTrack = 1;
  Script script(spec);
  RecordingEntityPlayer first, second;
  CAnimScriptEntityPlayer* entities[] = {&first, &second};
  RecordingAnimPlayer player;
  player.SetRandomTrack(false);
  ANIMSCRIPT_REQUEST request = RequestFor(script.header(), entities, 0, 3);
  request.track = 2;
  ASSERT_EQ(player.Play(request), 3);
  EXPECT_EQ(first.tracks, std::vector<int>{2});
  EXPECT_EQ(second.tracks, std::vector<int>{-1}) << "the entity player takes its default";
  // Play starts the entities but no segment yet; the first Update does that, so the index goes
  // from -1 to 0.
  EXPECT_EQ(second.SegmentIndex(), -1);
  player.Update();
  EXPECT_EQ(second.SegmentIndex(), 0);
}

TEST(AnimScriptPlayer, TooManyEntitiesAreNotStartedAndBusyEntitiesAreSkipped) {
  Script two(ScriptOf(3, 2, 0, Segment(3)));
  RecordingEntityPlayer a, b;
  CAnimScriptEntityPlayer* entities[] = {&a, &b};
  // A player with room for one entity refuses a script of two as a whole: Play gives 0 and not
  // even the first entity is started.
  RecordingAnimPlayer small(1);
  EXPECT_EQ(small.Play(RequestFor(two.header(), entities, 0, 3)), 0);
  EXPECT_TRUE(small.IsIdle());
  EXPECT_EQ(a.starts, 0);

  Script one(ScriptOf(3, 1, 0, Segment(3)));
  RecordingAnimPlayer first, second;
  CAnimScriptEntityPlayer* onlyA[] = {&a};
  ASSERT_EQ(first.Play(RequestFor(one.header(), onlyA, 0, 3)), 3);
  // A busy entity does not make Play fail. Its slot stays null and the others keep their index, so
  // b is still found at 1.
  ASSERT_EQ(second.Play(RequestFor(two.header(), entities, 0, 3)), 3);
  EXPECT_EQ(second.GetEntityPlayer(0), nullptr) << "a is busy with the first script";
  EXPECT_EQ(second.GetEntityPlayer(1), &b);
  EXPECT_EQ(a.starts, 1);
  first.Update();
  EXPECT_EQ(a.segments[0].frames, std::vector<int>{0}) << "a plays on for the first script only";
}

TEST(AnimScriptPlayer, UnplayableSegmentsAreSkipped) {
  AnimSegmentSpec wrongChannels = Segment(4);
  wrongChannels.channelCount = 3;
  AnimScriptSpec spec = ScriptOf(6, 1, 0, Segment(4));
  // The first segment has the wrong channel count and the second has length 0. Both are passed
  // over within the first update, which already plays frame 0 of the third.
  spec.entities[0].tracks[0].segments = {wrongChannels, Segment(0), Segment(2)};
  Script script(spec);
  RecordingEntityPlayer entity;
  CAnimScriptEntityPlayer* entities[] = {&entity};
  RecordingAnimPlayer player;
  ASSERT_EQ(player.Play(RequestFor(script.header(), entities, 0, 6)), 6);
  player.Update();
  EXPECT_EQ(entity.SegmentIndex(), 2);
  EXPECT_EQ(entity.segments[0].frames, std::vector<int>{0});
  // These updates play frames 1 and 2 and then find no further segment. The script itself runs to
  // frame 6, so the entity is stopped by the end of its track.
  for (int k = 0; k < 3; ++k) player.Update();
  EXPECT_FALSE(entity.IsPlaying()) << "frames 0 to 2, then the end of the track";
  EXPECT_EQ(entity.stops, 1);
}

TEST(AnimScriptPlayer, ScriptsThatBreakTheirBoundsDoNotPlay) {
  AnimChannelSpec key{0, {{0, 1, 1.0f}}};
  const std::vector<uint8_t> whole =
      SCRIPTBANK_WriteAnimScript(ScriptOf(4, 2, 0, Segment(4, {key}, {{1, 1, 1, 1, 1}})), false);
  int played = 0;
  // Every shorter script, its size word saying so, in a block of its own size.
  for (size_t size = sizeof(ANIMSCRIPT_HEADER); size < whole.size(); ++size) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    // The size word has to agree with the cut, or Play could refuse the script for its size alone
    // and the records would go untested.
    PutLE32(cut.data(), static_cast<uint32_t>(size));
    RecordingEntityPlayer a, b;
    CAnimScriptEntityPlayer* entities[] = {&a, &b};
    RecordingAnimPlayer player;
    auto* header = reinterpret_cast<ANIMSCRIPT_HEADER*>(cut.data());
    if (player.Play(RequestFor(header, entities, 0, 4)) == 0) continue;
    ++played;
    // A cut that was accepted is played to its end, so that reads beyond the block happen here,
    // where a memory checker can report them.
    while (player.Update() > 0) {
    }
  }
  EXPECT_EQ(played, 0) << "every cut lands inside a record";
}

}  // namespace anim_player_test
