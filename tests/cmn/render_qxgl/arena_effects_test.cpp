// The arena effects on a render world without a device: lamps, doors, glass,
// nets and ice, and their replay providers' record, playback and mode steps.
#include "cmn/render_qxgl/arena_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <numbers>

#include "cmn/render_qxgl/hr_interface.h"
#include "game_side_fixture.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "replay/data_provider.h"

namespace {


// A provider's last record, as the recorder would hand it back.
struct Played {
  // Owned copy of the recorded bytes, so the record can be played back after the test has changed
  // or reset the live state.
  std::vector<uint8_t> bytes;
  int32_t size = 0;
  int32_t instance = 0;
  // The payload pointer borrows from bytes, so the Played must outlive the playback call. An empty
  // record hands over null, as data() of an empty vector need not be null.
  ReplayPlaybackInfo Info() const {
    ReplayPlaybackInfo info;
    info.payload = size > 0 ? bytes.data() : nullptr;
    info.size = size;
    info.instance = instance;
    return info;
  }
};

// Runs the provider's record callback, then reads the result back by the provider's index. When no
// last record is found the result is a default Played, so an effect with nothing to record shows
// up as size 0 and instance 0. An unknown name fails the test and gives the same empty result.
Played RecordedPlay(const char* name) {
  const DataProvider* provider = DataProviderManager::Find(name);
  EXPECT_NE(provider, nullptr) << name;
  if (!provider) return {};
  provider->record();
  const uint8_t* payload = nullptr;
  int32_t size = 0, instance = 0;
  if (!DataProviderManager::LastRecord(provider->index, &payload, &size, &instance)) return {};
  return Played{std::vector<uint8_t>(payload, payload + size), size, instance};
}

// Plays a payload whose declared size and instance are free of the buffer's real length, which
// lets a test offer short, oversized or negative sizes. The result of Find is used unchecked, so
// the name must belong to a registered provider.
void Play(const char* name, const void* payload, int32_t size, int32_t instance) {
  ReplayPlaybackInfo info;
  info.payload = payload;
  info.size = size;
  info.instance = instance;
  DataProviderManager::Find(name)->playback(&info);
}

class ArenaEffects : public GameSideFixture {};

TEST_F(ArenaEffects, ProvidersAreRegisteredInReplayOrderWithAllThreeCallbacks) {
  const char* names[] = {"Goal Lamps", "Ice", "Doors", "Soft Nets", "Glass", "GlassBreak"};
  // Positions are counted from the first of the six, so providers registered ahead of them do not
  // matter, but one registered in between fails the test.
  const int first = DataProviderManager::Find("Goal Lamps")->index;
  for (int i = 0; i < 6; ++i) {
    const DataProvider* provider = DataProviderManager::At(first + i);
    ASSERT_NE(provider, nullptr);
    // A provider keeps the first seven characters of its name: "Goal Lamps" is held as "Goal La"
    // and "GlassBreak" as "GlassBr". "Glass" is shorter and stays whole, so the last two still
    // differ.
    EXPECT_STREQ(provider->name, std::string(names[i]).substr(0, 7).c_str());
    EXPECT_TRUE(provider->record && provider->playback && provider->mode) << names[i];
  }
}

TEST_F(ArenaEffects, LampsFollowGoalsEndsAndOff) {
  effects.SetTime(500);
  RENDER_LightGoalLamp(1);
  RENDER_LightGoalLamp(0);
  // A reference to the live state: the later expectations see each change without fetching it
  // again.
  const ArenaLampState& lamps = RENDER_GetGoalLamps();
  EXPECT_EQ(lamps.state, 1);
  EXPECT_EQ(lamps.start, 500);
  // Lighting one goal's lamp puts out the other's. Lamp 1 was lit first, yet only flag 0 is left.
  EXPECT_EQ(std::vector<uint8_t>(lamps.flags, lamps.flags + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  RENDER_LightEndLamps();
  EXPECT_EQ(lamps.state, 2);
  // The end lamps are flags 2 and 3. They are added to the goal lamp already lit, so flag 0 stays
  // set.
  EXPECT_EQ(std::vector<uint8_t>(lamps.flags, lamps.flags + 4), (std::vector<uint8_t>{1, 0, 1, 1}));
  RENDER_ResetArenaEffects();
  EXPECT_EQ(lamps.state, 0);
  EXPECT_EQ(std::vector<uint8_t>(lamps.flags, lamps.flags + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_NE(RENDER_GetGoalLampPosition(1), nullptr);
  EXPECT_EQ(RENDER_GetGoalLampPosition(1)->z, 4850.0f);
  EXPECT_EQ(RENDER_GetGoalLampPosition(0)->z, -4850.0f);
  // Only indexes 0 and 1 have a position, although the state holds four flags.
  EXPECT_EQ(RENDER_GetGoalLampPosition(2), nullptr);
}

TEST_F(ArenaEffects, DoorOneOpensTowardAHalfTurnAtItsRateAndStopsThere) {
  effects.SetTime(1000);
  ASSERT_EQ(RENDER_TriggerDoor(1, 1, 2), 1);
  ArenaDoorEffect* door = RENDER_GetDoorEffect(1);
  // A closed door stands at pi and door 1 opens to pi/2. Duration 2 spreads that quarter turn over
  // 200 ticks, and the rate is negative because the angle falls.
  EXPECT_NEAR(door->rate, -std::numbers::pi / 2 / 200, 1e-7);
  EXPECT_EQ(door->moving, 1);
  EXPECT_EQ(RENDER_AdvanceDoor(door, 1100), 1);
  // 100 of the 200 ticks have passed, so half of the quarter turn is done: pi - pi/4 = 3pi/4. The
  // render side's swing matrix must carry the cosine and sine of the same angle.
  EXPECT_NEAR(door->angle, std::numbers::pi - std::numbers::pi / 4, 1e-5);
  EXPECT_EQ(hri->doors[1].open, 1);
  EXPECT_NEAR(hri->doors[1].swing(0, 0), std::cos(std::numbers::pi * 0.75), 1e-5);
  EXPECT_NEAR(hri->doors[1].swing(2, 0), std::sin(std::numbers::pi * 0.75), 1e-5);
  // 300 ticks after the start is past the 200 the door needs. The angle is held at the target
  // instead of overshooting, and the door stops with its rate cleared.
  RENDER_AdvanceDoor(door, 1300);
  EXPECT_FLOAT_EQ(door->angle, static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(door->moving, 0);
  EXPECT_EQ(door->rate, 0.0f);
  // Closing at once clears the open flag before the next frame.
  RENDER_TriggerDoor(1, 0, 0);
  EXPECT_EQ(hri->doors[1].open, 0);
  EXPECT_FLOAT_EQ(door->angle, static_cast<float>(std::numbers::pi));
  // The door still counts as moving although its angle is already back at the closed value.
  EXPECT_EQ(door->moving, 1);
}

TEST_F(ArenaEffects, EvenDoorsOpenTheOtherWayAndBadDoorsAreIgnored) {
  RENDER_TriggerDoor(4, 1, 0);  // duration 0 counts as 1
  EXPECT_NEAR(RENDER_GetDoorEffect(4)->rate, std::numbers::pi / 2 / 100, 1e-7);
  // Door 4 swings up from pi to 3pi/2, where the odd doors 1 and 3 swing down to pi/2, so its rate
  // is positive.
  EXPECT_FLOAT_EQ(RENDER_GetDoorEffect(4)->target, static_cast<float>(1.5 * std::numbers::pi));
  // The values just outside the six doors 0 to 5.
  for (int bad : {-1, 6}) {
    EXPECT_EQ(RENDER_TriggerDoor(bad, 1, 1), 0);
    EXPECT_EQ(RENDER_GetDoorEffect(bad), nullptr);
  }
  // A null door is accepted, so the null that RENDER_GetDoorEffect gives for a bad index can be
  // passed straight on.
  EXPECT_EQ(RENDER_AdvanceDoor(nullptr, 5), 0);
}

TEST_F(ArenaEffects, ThePlayerDoorCommandReachesTheDoors) {
  // Takes the same three arguments as RENDER_TriggerDoor, here door 3, open, duration 1. Door 3 is
  // odd, so its target is pi/2.
  RENDER_TriggerArenaEffect(3, 1, 1);
  EXPECT_EQ(RENDER_GetDoorEffect(3)->moving, 1);
  EXPECT_FLOAT_EQ(RENDER_GetDoorEffect(3)->target, static_cast<float>(std::numbers::pi / 2));
}

TEST_F(ArenaEffects, AWobbleStartsCappedAndDecaysPerHalfCycle) {
  RENDER_AddGlassImpact({100, 50, 2000, 1}, 1000, 0);
  HRGlassWobble& wobble = hri->glassWobbles[0];
  EXPECT_EQ(wobble.active, 1);
  // The strength of 1000 is far above the cap, so the wobble starts at 240. The height of 50 is
  // dropped and y is stored as 0.
  EXPECT_EQ(wobble.startAmplitude, 240.0f);
  EXPECT_EQ(wobble.y, 0.0f);
  // 1,000 ticks a second: 1,125 ticks are 4.5 half-cycles, the sine at its top.
  effects.SetTime(1125);
  RENDER_UpdateGlassImpacts();
  // Only whole half-cycles decay the swing, each by 0.7. After 4.5 of them the factor is 0.7^4 =
  // 0.2401, which leaves about 57.6 of the 240.
  EXPECT_NEAR(wobble.amplitude, 240 * std::pow(0.7, 4), 1e-3);
  // 0.7^16 · 240 < 1: the wobble ends.
  effects.SetTime(4100);
  RENDER_UpdateGlassImpacts();
  EXPECT_EQ(wobble.active, 0);
  EXPECT_EQ(wobble.amplitude, 0.0f);
  // A start in the future ends it too.
  RENDER_AddGlassImpact({0, 0, 0, 1}, 10, 9000);
  RENDER_UpdateGlassImpacts();
  EXPECT_EQ(wobble.active, 0);
}

TEST_F(ArenaEffects, AFullSetOfWobblesTakesANewImpactOnlyOverASettledOne) {
  // Three impacts take all the slots, and their x of 0, 1 and 2 tells them apart. The fourth,
  // marked by x = 9, is as strong as they are and must be dropped.
  for (int i = 0; i < 3; ++i) RENDER_AddGlassImpact({static_cast<float>(i), 0, 0, 1}, 500, 0);
  RENDER_AddGlassImpact({9, 0, 0, 1}, 500, 0);
  for (const HRGlassWobble& wobble : hri->glassWobbles) EXPECT_NE(wobble.x, 9.0f);
  // The amplitude follows a sine and so also takes negative values. A small swing written by hand
  // makes slot 1 the one that may be replaced.
  hri->glassWobbles[1].amplitude = -23.0f;
  RENDER_AddGlassImpact({9, 0, 0, 1}, 20, 0);
  EXPECT_EQ(hri->glassWobbles[1].x, 9.0f);
  // The strength of 20 ends up as an amplitude of 7, so the two are not on the same scale.
  EXPECT_FLOAT_EQ(hri->glassWobbles[1].amplitude, 7.0f);
}

// The bytes move between their ends by the square root of the wear and are truncated. Wear 0.25 is
// therefore halfway: the ice alpha is 235 - 33 * 0.5 = 218.5, held as 218, and the roof is 200 -
// 75 * 0.5 = 162.5, held as 162.
TEST_F(ArenaEffects, IceWearSetsTheConditionBytes) {
  const struct {
    float wear;
    uint8_t iceAlpha, roof, scratchLayer, snow;
  } cases[] = {{0.0f, 235, 200, 20, 0}, {0.25f, 218, 162, 42, 127}, {1.0f, 202, 125, 65, 255}};
  for (const auto& c : cases) {
    RENDER_SetIceWear(c.wear);
    const ArenaIceCondition& ice = RENDER_GetIceCondition();
    EXPECT_EQ(ice.bytes[2], c.iceAlpha) << c.wear;
    EXPECT_EQ(ice.bytes[3], c.roof) << c.wear;
    EXPECT_EQ(ice.bytes[4], c.scratchLayer) << c.wear;
    EXPECT_EQ(ice.scratchAlpha, c.snow) << c.wear;
    EXPECT_EQ(ice.bytes[5], 1) << c.wear;
    // Bytes 0 and 1 do not depend on the wear.
    EXPECT_EQ(ice.bytes[0], 20);
    EXPECT_EQ(ice.bytes[1], 65);
  }
}

TEST_F(ArenaEffects, NetHitsGoByTheSignOfZAndKeepTheFirstPendingHit) {
  // A negative z goes to net 1. Both vectors come in with w = 0 and are stored with w = 1.
  RENDER_HitSoftNet({1, 2, -3, 0}, {4, 5, 6, 0}, 7);
  // This hit also belongs to net 1, whose first hit is still pending, so position, velocity and
  // strength must stay those of the first.
  RENDER_HitSoftNet({9, 9, -9, 0}, {9, 9, 9, 0}, 9);
  const ArenaNetHit* net1 = RENDER_GetNetHit(1);
  EXPECT_EQ(net1->pending, 1);
  EXPECT_EQ(net1->position.x, 1.0f);
  EXPECT_EQ(net1->position.w, 1.0f);
  EXPECT_EQ(net1->velocity.w, 1.0f);
  EXPECT_EQ(net1->strength, 7);
  EXPECT_EQ(RENDER_GetNetHit(0)->pending, 0);
  // Marks both nets as pending without writing a position, so the hit already stored for net 1
  // survives.
  RENDER_FlagNetHits();
  EXPECT_EQ(RENDER_GetNetHit(0)->pending, 1);
  EXPECT_EQ(net1->position.x, 1.0f);
  RENDER_ResetSoftNets();
  EXPECT_EQ(net1->pending + RENDER_GetNetHit(0)->pending, 0);
  EXPECT_EQ(RENDER_GetNetHit(2), nullptr);
}

TEST_F(ArenaEffects, BothPendingNetHitsAreRecordedAndReplayed) {
  RENDER_HitSoftNet({10, 20, 300, 1}, {1, 2, 3, 1}, 40);
  RENDER_HitSoftNet({-10, 5, -300, 1}, {-1, -2, -3, 1}, 50);
  const Played played = RecordedPlay("Soft Nets");
  EXPECT_EQ(played.size, 64);
  // The instance carries the number of pending hits, at 32 bytes each: 2 * 32 = 64.
  EXPECT_EQ(played.instance, 2);
  ArenaNetRecord second;
  // Hits are written in net order, so net 1 starts at byte 32. Copying it out avoids reading a
  // struct through a byte pointer that may not be aligned for it.
  std::memcpy(&second, played.bytes.data() + 32, sizeof second);
  EXPECT_EQ(second.net, 1);
  EXPECT_EQ(second.pz, -300.0f);
  EXPECT_EQ(second.strength, 50);
  // Copied by value, because the getters return pointers to the live hits that the reset below
  // changes.
  const ArenaNetHit before[2] = {*RENDER_GetNetHit(0), *RENDER_GetNetHit(1)};
  RENDER_ResetSoftNets();
  const ReplayPlaybackInfo info = played.Info();
  DataProviderManager::Find("Soft Nets")->playback(&info);
  for (int n = 0; n < 2; ++n) EXPECT_EQ(std::memcmp(RENDER_GetNetHit(n), &before[n], sizeof(ArenaNetHit)), 0) << n;
  RENDER_ResetSoftNets();
  EXPECT_EQ(RecordedPlay("Soft Nets").instance, 0);
  Play("Soft Nets", nullptr, 0, 0);
  EXPECT_EQ(RENDER_GetNetHit(0)->pending, 0);
}

TEST_F(ArenaEffects, AGlassBreakReplaysAtAFifthOfAUnit) {
  EXPECT_EQ(RENDER_BreakGlass({0, 100, 4300, 1}), 0);  // no panes without the glass component
  // Written straight into the interface, as RENDER_BreakGlass does nothing here.
  hri->glassBreak = HRGlassBreak{123.45f, 80.0f, -4300.2f, 1.0f, 2.5f};
  const Played played = RecordedPlay("GlassBreak");
  EXPECT_EQ(played.size, 12);
  EXPECT_EQ(played.instance, 0);
  RENDER_ResetGlassBreak();
  // A time of -1 means that no glass is broken. Such a state records nothing, as checked at the
  // end of the test.
  EXPECT_EQ(hri->glassBreak.time, -1.0f);
  const ReplayPlaybackInfo info = played.Info();
  DataProviderManager::Find("GlassBreak")->playback(&info);
  // Coordinates are stored as whole fifths: 123.45 * 5 = 617.25 is held as 617, which reads back
  // as 123.4. The time is not rounded this way and returns exactly.
  EXPECT_FLOAT_EQ(hri->glassBreak.x, 123.4f);
  EXPECT_FLOAT_EQ(hri->glassBreak.y, 80.0f);
  EXPECT_FLOAT_EQ(hri->glassBreak.z, -4300.2f);
  EXPECT_EQ(hri->glassBreak.time, 2.5f);
  // Coordinates past the record's 16 bits are held at its ends.
  hri->glassBreak = HRGlassBreak{1e9f, -1e9f, 0, 1, 1.0f};
  const Played far = RecordedPlay("GlassBreak");
  ArenaGlassBreakRecord record;
  std::memcpy(&record, far.bytes.data(), sizeof record);
  // The largest stored value is 32767 fifths, or 6553.4 units. Without the limit 1e9 would not fit
  // the field.
  EXPECT_EQ(record.x5, 32767);
  EXPECT_EQ(record.y5, -32768);
  RENDER_ResetGlassBreak();
  EXPECT_EQ(RecordedPlay("GlassBreak").size, 0);
  Play("GlassBreak", nullptr, 0, 0);
  EXPECT_EQ(hri->glassBreak.time, -1.0f);
}

TEST_F(ArenaEffects, RecordThenPlaybackRestoresEachEffect) {
  effects.SetTime(200);
  RENDER_LightGoalLamp(1);
  RENDER_TriggerDoor(0, 1, 1);
  RENDER_TriggerDoor(5, 1, 1);
  // The two doors are advanced by different times, 50 and 60 ticks, and door 5 swings the other
  // way or by another amount than door 0, so mixed-up angles would not go unseen.
  RENDER_AdvanceDoor(RENDER_GetDoorEffect(0), 250);
  RENDER_AdvanceDoor(RENDER_GetDoorEffect(5), 260);
  RENDER_SetIceWear(0.36f);
  RENDER_AddGlassImpact({30, 0, 4000, 1}, 200, 150);
  RENDER_AddGlassImpact({-30, 0, -4000, 1}, 100, 180);

  // Values, not references: the getters return the live state, which is changed before the
  // playback.
  const ArenaLampState lamps = RENDER_GetGoalLamps();
  const ArenaIceCondition ice = RENDER_GetIceCondition();
  float angles[ARENA_DOORS];
  for (int i = 0; i < ARENA_DOORS; ++i) angles[i] = RENDER_GetDoorEffect(i)->angle;
  HRDoorRecord doors[HRI_DOORS];
  std::copy(std::begin(hri->doors), std::end(hri->doors), std::begin(doors));
  HRGlassWobble wobbles[HRI_GLASS_WOBBLES];
  std::copy(std::begin(hri->glassWobbles), std::end(hri->glassWobbles), std::begin(wobbles));
  const Played recorded[] = {RecordedPlay("Goal Lamps"), RecordedPlay("Ice"), RecordedPlay("Doors"), RecordedPlay("Glass")};
  EXPECT_EQ(recorded[0].size, 12);
  EXPECT_EQ(recorded[1].size, 4);
  // Six floats, one angle for each door, including the doors that are closed.
  EXPECT_EQ(recorded[2].size, 24);
  EXPECT_EQ(recorded[3].size, 40);
  // For glass the size gives the number of wobbles, 20 bytes for each of the two active ones. The
  // instance stays 1, unlike that of the nets.
  EXPECT_EQ(recorded[3].instance, 1);

  // Each effect is moved away from what was recorded, so a playback that did nothing would fail
  // below.
  RENDER_GoalLampsOff();
  RENDER_SetIceWear(0.9f);
  for (int i = 0; i < ARENA_DOORS; ++i) RENDER_TriggerDoor(i, 0, 0);
  for (HRGlassWobble& wobble : hri->glassWobbles) wobble = HRGlassWobble{};
  const char* names[] = {"Goal Lamps", "Ice", "Doors", "Glass"};
  for (int i = 0; i < 4; ++i) {
    const ReplayPlaybackInfo info = recorded[i].Info();
    DataProviderManager::Find(names[i])->playback(&info);
  }
  EXPECT_EQ(std::memcmp(&RENDER_GetGoalLamps(), &lamps, sizeof lamps), 0);
  EXPECT_EQ(std::memcmp(&RENDER_GetIceCondition(), &ice, sizeof ice), 0);
  for (int i = 0; i < ARENA_DOORS; ++i) {
    // Compared exactly, as an angle goes through the record as an unchanged float.
    EXPECT_EQ(RENDER_GetDoorEffect(i)->angle, angles[i]) << i;
    EXPECT_EQ(std::memcmp(&hri->doors[i], &doors[i], sizeof doors[i]), 0) << i;
  }
  for (int i = 0; i < HRI_GLASS_WOBBLES; ++i) {
    EXPECT_EQ(hri->glassWobbles[i].active, wobbles[i].active) << i;
    EXPECT_EQ(hri->glassWobbles[i].x, wobbles[i].x) << i;
    EXPECT_EQ(hri->glassWobbles[i].z, wobbles[i].z) << i;
    EXPECT_EQ(hri->glassWobbles[i].startTime, wobbles[i].startTime) << i;
    // The start amplitude alone is given a tolerance; position and start time must come back bit
    // for bit.
    EXPECT_NEAR(hri->glassWobbles[i].startAmplitude, wobbles[i].startAmplitude, 1e-4) << i;
  }
}

// An empty record means that all doors are closed. Playing it must therefore close a door that is
// open at that moment, not leave it as it is.
TEST_F(ArenaEffects, ClosedDoorsRecordNothingAndPlayBackClosed) {
  EXPECT_EQ(RecordedPlay("Doors").size, 0);
  EXPECT_EQ(RecordedPlay("Doors").instance, 0);
  RENDER_TriggerDoor(2, 1, 1);
  RENDER_AdvanceDoor(RENDER_GetDoorEffect(2), 100);
  ASSERT_EQ(hri->doors[2].open, 1);
  Play("Doors", nullptr, 0, 0);
  EXPECT_EQ(hri->doors[2].open, 0);
  EXPECT_FLOAT_EQ(RENDER_GetDoorEffect(2)->angle, static_cast<float>(std::numbers::pi));
}

TEST_F(ArenaEffects, AReplayBracketSavesAndRestoresTheLiveEffects) {
  RENDER_LightGoalLamp(0);
  RENDER_SetIceWear(0.49f);
  RENDER_TriggerDoor(1, 1, 1);
  RENDER_AdvanceDoor(RENDER_GetDoorEffect(1), 50);
  RENDER_HitSoftNet({0, 0, 100, 1}, {0, 0, 1, 1}, 3);
  RENDER_AddGlassImpact({5, 0, 5, 1}, 100, 0);
  hri->glassBreak.time = 4.0f;
  const float doorAngle = RENDER_GetDoorEffect(1)->angle;

  // Mode 4 saves the live effects and then clears the lamps and doors, so the replay starts from a
  // closed, dark arena. Mode 1 below brings the saved state back.
  DataProviderManager::BroadcastMode(4);
  EXPECT_EQ(RENDER_GetGoalLamps().state, 0);
  EXPECT_EQ(RENDER_GetGoalLamps().flags[0], 0);
  EXPECT_FLOAT_EQ(RENDER_GetDoorEffect(1)->angle, static_cast<float>(std::numbers::pi));
  EXPECT_EQ(hri->doors[1].open, 0);
  // The replay changes everything.
  Play("Goal Lamps", nullptr, 0, 1);
  RENDER_SetIceWear(0.0f);
  RENDER_ResetSoftNets();
  hri->glassWobbles[0].active = 0;
  hri->glassBreak.time = -1.0f;

  DataProviderManager::BroadcastMode(1);
  EXPECT_EQ(RENDER_GetGoalLamps().state, 1);
  EXPECT_EQ(RENDER_GetGoalLamps().flags[0], 1);
  EXPECT_FLOAT_EQ(RENDER_GetIceCondition().wear, 0.49f);
  // The square root of 0.49 is 0.7, so the byte lies 70 percent of the way from 235 to 202: 70.5 +
  // 141.4 = 211.9, truncated to 211.
  EXPECT_EQ(RENDER_GetIceCondition().bytes[2], static_cast<uint8_t>(235 * 0.3 + 202 * 0.7));
  EXPECT_EQ(RENDER_GetDoorEffect(1)->angle, doorAngle);
  EXPECT_EQ(RENDER_GetNetHit(0)->pending, 1);
  EXPECT_EQ(hri->glassWobbles[0].active, 1);
  EXPECT_EQ(hri->glassBreak.time, 4.0f);
}

TEST_F(ArenaEffects, HostileRecordsLeaveTheStateAlone) {
  RENDER_LightGoalLamp(1);
  RENDER_SetIceWear(0.25f);
  RENDER_AddGlassImpact({5, 0, 5, 1}, 100, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN sits in the first angle while the others are valid. The whole record must be refused,
  // or doors 1 to 5 would turn to 1. Only 24 bytes, six floats, are offered below.
  const float angles[7] = {nan, 1, 1, 1, 1, 1, 1};
  uint8_t big[256] = {};
  // The buffer is longer than the sizes claimed below, and its bytes are not zero, so a record
  // that was taken after all would show in the state.
  std::memset(big, 0x7F, sizeof big);
  Play("Goal Lamps", big, 11, 1);
  EXPECT_EQ(RENDER_GetGoalLamps().flags[1], 1);
  Play("Ice", big, 3, 1);
  Play("Ice", &nan, 4, 1);
  EXPECT_EQ(RENDER_GetIceCondition().wear, 0.25f);
  Play("Doors", big, 23, 1);
  Play("Doors", angles, 24, 1);
  for (int i = 0; i < ARENA_DOORS; ++i) EXPECT_FLOAT_EQ(RENDER_GetDoorEffect(i)->angle, static_cast<float>(std::numbers::pi));
  // The three net records fail in different ways: three hits for two nets, one byte less than two
  // hits need, and a negative count.
  Play("Soft Nets", big, 64, 3);
  Play("Soft Nets", big, 63, 2);
  Play("Soft Nets", big, 32, -1);
  EXPECT_EQ(RENDER_GetNetHit(0)->pending + RENDER_GetNetHit(1)->pending, 0);
  // 80 bytes would be four wobbles for three slots, 21 is no multiple of 20, and -20 is negative.
  Play("Glass", big, 80, 1);
  Play("Glass", big, 21, 1);
  Play("Glass", big, -20, 1);
  EXPECT_EQ(hri->glassWobbles[0].active, 1);
  EXPECT_EQ(hri->glassWobbles[0].x, 5.0f);
  Play("GlassBreak", big, 11, 0);
  EXPECT_EQ(hri->glassBreak.time, -1.0f);
}

TEST_F(ArenaEffects, ARestoreBeforeAnySaveClearsWobblesAndNetHits) {
  RENDER_HitSoftNet({0, 0, -1, 1}, {0, 0, 0, 1}, 1);
  RENDER_AddGlassImpact({5, 0, 5, 1}, 100, 0);
  // The mode functions are called directly, so only nets and glass are restored. With no save to
  // go back to, a restore leaves them empty instead of keeping the current hit and wobble.
  ARENAFX_NetsMode(1);
  ARENAFX_GlassMode(1);
  EXPECT_EQ(RENDER_GetNetHit(1)->pending, 0);
  EXPECT_EQ(hri->glassWobbles[0].active, 0);
}

}  // namespace
