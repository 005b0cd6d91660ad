// The match's segment and entity players: look-at angles, colour keys and
// rates, the shorter turn, stops that detach now or at the next advance,
// mirrored and composed placements, the large-rink shift, the light-rig row
// and the light's return to its controller.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../camera/camera_memory.h"
#include "camera/camera_manager.h"
#include "camera/camera_path.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "platform/math/math_constants.h"
#include "scripts/script_bank_writer.h"
#include "scripts/script_entity_players.h"

namespace segment_players_test {

// The playing tests share one path: OneSegment describes a script, WrittenScript turns it into the
// bytes a player reads, and Played starts it on an entity player. One Update call then makes the
// segment player write to its target, and the test reads that target back. The target and the
// entity player are declared before Played, so that its destructor stops the script while both
// still exist. Look angles, the large-rink shift and the light-rig row are plain functions,
// checked from tables without a script.
constexpr float kQuarter = kPi / 2;

struct WrittenScript {
  explicit WrittenScript(const AnimScriptSpec& spec) : bytes(SCRIPTBANK_WriteAnimScript(spec, false)) {}
  // The header is the start of the byte image itself, not a copy, so the bytes must stay alive and
  // unresized while a player runs the script.
  ANIMSCRIPT_HEADER* header() { return reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data()); }
  std::vector<uint8_t> bytes;
};

// Copies the floats in native byte order, four bytes each: the six base floats become 24 bytes,
// which the tests that need a longer trailer then extend.
std::vector<uint8_t> FloatBytes(std::vector<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// Kind 1 holds a single value, while kind 2 below leaves the value at 0 and carries four
// coefficients and a length in frames. With a and b zero, c is the slope per frame.
AnimItemSpec Key(float value, int frame = 0) { return AnimItemSpec{frame, 1, value, {}, 0}; }
AnimItemSpec Cubic(float a, float b, float c, float d, uint32_t frames, int frame = 0) {
  return AnimItemSpec{frame, 2, 0, {a, b, c, d}, frames};
}

// One entity playing one segment with the given channels and base trailer
// (six floats, then extra bytes).
AnimScriptSpec OneSegment(int channels, std::vector<AnimChannelSpec> items, std::vector<float> base = {0, 0, 0, 0, 0, 0},
                          int lastFrame = 10, std::vector<float> entityPlacement = {},
                          std::vector<float> scriptPlacement = {}) {
  AnimSegmentSpec segment;
  segment.lastFrame = lastFrame;
  segment.channelCount = channels;
  segment.channels = std::move(items);
  segment.trailer = FloatBytes(base);
  AnimEntitySpec entity;
  // The segment is copied into the track, so its channels and trailer have to be complete by now.
  // Tests that change it later go through script.entities.
  entity.tracks.push_back(AnimTrackSpec{0, lastFrame, {segment}});
  // Only the elements passed in are written, so the default empty vector keeps the placement the
  // spec starts with.
  for (size_t i = 0; i < entityPlacement.size(); ++i) entity.placement[i] = entityPlacement[i];
  AnimScriptSpec script;
  script.name = "seg";
  script.lastFrame = lastFrame;
  for (size_t i = 0; i < scriptPlacement.size(); ++i) script.placement[i] = scriptPlacement[i];
  script.entities.push_back(entity);
  return script;
}

// A script player whose placement hook may mirror the script.
class MirroringPlayer : public CAnimScriptPlayer {
 public:
  void Place(float*, uint32_t* result, uint32_t, CAnimScriptEntityPlayer**) override {
    // With mirror off the result stays as the caller set it; 3 is the answer that makes the entity
    // report itself as mirrored.
    if (mirror) *result = 3;
  }
  bool mirror = false;
};

// Members are destroyed in reverse order after the destructor body has run, so the player goes
// before the entity array and the script bytes it was given. The entity player is borrowed, not
// owned.
struct Played {
  Played(const AnimScriptSpec& spec, CAnimScriptEntityPlayer* entity, bool mirror = false) : script(spec) {
    entities[0] = entity;
    // Set before Play, so that the placement hook already sees it when the script starts.
    player.mirror = mirror;
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_GT(player.Play(ANIMSCRIPT_REQUEST{script.header(), entities, 0, -1, 0, spec.lastFrame, -1}), 0);
  }
  // Some tests stop the player themselves first, so Stop also has to accept a player that is
  // already stopped.
  ~Played() { player.Stop(); }
  WrittenScript script;
  CAnimScriptEntityPlayer* entities[1] = {};
  MirroringPlayer player;
};

TEST(SegmentPlayer, LookAtAnglesFollowTheTarget) {
  struct Case {
    Vector4 at;
    float yaw, pitch;
  };
  // Yaw 0 looks along -z and a target on +x gives a positive quarter turn. Pitch is negative
  // upwards: 100 up and 100 ahead is 45 degrees, or -pi/4.
  const Case cases[] = {
      {{100, 0, 0, 1}, kQuarter, 0},
      {{0, 100, -100, 1}, 0, -kPi / 4},
      {{0, 0, -100, 1}, 0, 0},
      {{-100, 0, 0, 1}, -kQuarter, 0},
  };
  for (const Case& c : cases) {
    // Starting at 9 makes an output that was never written fail, even where the expected angle is
    // 0.
    float yaw = 9, pitch = 9;
    SCRIPT_LookAngles({0, 0, 0, 1}, c.at, &yaw, &pitch);
    EXPECT_NEAR(yaw, c.yaw, 1e-6f) << c.at.x << "," << c.at.y << "," << c.at.z;
    EXPECT_NEAR(pitch, c.pitch, 1e-6f) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
}

TEST(SegmentPlayer, AMode1LightAimingAlongXTurnsAQuarterAboutTheVertical) {
  CRenderTrajectoryColour light;
  CAnimScriptLightPlayer entity(&light);
  Played played(OneSegment(11, {{3, {Key(100)}}}), &entity);
  played.player.Update();
  EXPECT_EQ(light.controller, static_cast<CTrajectoryController*>(entity.GetControlPlayer()));
  // A quaternion holds half the angle: a 90 degree turn about y gives y and w of sin 45 = cos 45 =
  // 0.7071. Signs are dropped because q and -q are the same rotation.
  EXPECT_NEAR(std::fabs(light.quaternion.y), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(std::fabs(light.quaternion.w), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(light.quaternion.x, 0, 1e-6f);
  EXPECT_NEAR(light.quaternion.z, 0, 1e-6f);
}

TEST(SegmentPlayer, AColourKeyIsAPercentageAndACubicsSlopeIsItsRate) {
  CRenderTrajectoryColour light;
  CAnimScriptLightPlayer entity(&light);
  auto* segment = static_cast<CControlSegmentLightPlayer*>(entity.GetControlPlayer());
  Played keyed(OneSegment(11, {{7, {Key(50)}}}), &entity);
  keyed.player.Update();
  EXPECT_FLOAT_EQ(segment->colour.value.x, 0.5f);
  EXPECT_FLOAT_EQ(light.colour.keys[0].x, 0.5f) << "intensity 1 writes the colour as it is";
  // The next script plays on the same entity, so this one has to let go of it first.
  keyed.player.Stop();

  Played sloped(OneSegment(11, {{7, {Cubic(0, 0, 10, 0, 5)}}}), &entity);
  sloped.player.Update();
  // The slope of 10 percent per frame becomes a rate of 10 / 100 = 0.1, which the light receives
  // in key 1, next to the value in key 0.
  EXPECT_FLOAT_EQ(segment->colour.rate.x, 0.1f);
  EXPECT_FLOAT_EQ(light.colour.keys[1].x, 0.1f);
  EXPECT_FLOAT_EQ(segment->colour.rate.w, 1.0f);
}

TEST(SegmentPlayer, ATurnOf350DegreesInOneFrameGoesTenDegreesTheOtherWay) {
  CTrajectory object;
  CAnimScriptObjectPlayer entity(&object);
  Played played(OneSegment(6, {{4, {Cubic(0, 0, 350, 0, 3)}}}), &entity);
  played.player.Update();
  // 350 degrees forward in a frame ends where 10 degrees backward does, so the velocity is -10 *
  // pi / 180, about -0.1745 radians about y.
  EXPECT_NEAR(object.angularVelocity.y, -10 * kPi / 180, 1e-4f);
  EXPECT_NEAR(object.angularVelocity.x, 0, 1e-6f);
  EXPECT_NEAR(object.angularVelocity.z, 0, 1e-6f);
}

TEST(SegmentPlayer, AStopWithFlag0DetachesOnlyAtTheControllersNextAdvance) {
  CTrajectory object;
  CAnimScriptObjectPlayer entity(&object);
  CScriptSegmentController* segment = entity.GetControlPlayer();
  Played played(OneSegment(6, {}), &entity);
  played.player.Update();
  ASSERT_EQ(object.controller, static_cast<CTrajectoryController*>(segment));
  segment->Stop(0);
  EXPECT_EQ(object.controller, static_cast<CTrajectoryController*>(segment)) << "kept until the next advance";
  EXPECT_TRUE(segment->StoppedWithoutReset());
  // The qualified name calls this class's own Advance, even if a derived class overrides it.
  segment->CScriptSegmentController::Advance();
  EXPECT_EQ(object.controller, nullptr);
  EXPECT_FALSE(segment->StoppedWithoutReset());
  played.player.Stop();

  Played again(OneSegment(6, {}), &entity);
  again.player.Update();
  ASSERT_EQ(object.controller, static_cast<CTrajectoryController*>(segment));
  segment->Stop(1);
  EXPECT_EQ(object.controller, nullptr) << "flag 1 detaches at once";
}

TEST(SegmentPlayer, AMirroredSegmentStartsOnTheOtherSideOfTheCentreLine) {
  for (const bool mirror : {false, true}) {
    CTrajectory object;
    object.Reset();
    CAnimScriptObjectPlayer entity(&object);
    // The third base float is z; mirroring turns the 100 into -100.
    Played played(OneSegment(6, {}, {0, 0, 100, 0, 0, 0}), &entity, mirror);
    played.player.Update();
    EXPECT_FLOAT_EQ(object.keys[0].z, mirror ? -100.0f : 100.0f);
    EXPECT_EQ(entity.Mirrored(), mirror);
  }
}

TEST(SegmentPlayer, CameraLensValuesReachTheScriptedCameraRecord) {
  CAMTEST_OpenCameraCategories();  // the camera paths come from the scripts' category
  CValueClock clock;
  clock.SetRate(9900, 330);
  CM_Init(&clock);
  CZYVAnimScriptPlayer player(nullptr);
  CAnimScriptCameraPlayer camera(&player, 0);
  std::vector<float> trailer = {0, 0, 0, 0, 0, 0};
  AnimScriptSpec spec = OneSegment(12, {{7, {Key(50)}}, {8, {Key(750)}}, {9, {Key(900)}}}, trailer);
  spec.entities[0].kind = 1;
  // 24 bytes of base floats plus a four-byte word of zero make 28.
  spec.entities[0].tracks[0].segments[0].trailer.resize(28, 0);  // the effect word after the base
  WrittenScript script(spec);
  CAnimScriptEntityPlayer* entities[] = {&camera};
  ASSERT_GT(player.Play(ANIMSCRIPT_REQUEST{script.header(), entities, 0, -1, 0, 10, -1}), 0);
  EXPECT_TRUE(CM_IsScriptedActive()) << "the script takes the slot";
  player.Update();
  CCamTrajectory* path = CM_GetSlotTrajectory(0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->controller, static_cast<CTrajectoryController*>(camera.GetControlPlayer()));
  EXPECT_FLOAT_EQ(path->lens[LENS_ZOOM].value, 0.5f);
  // The path is evaluated by hand, so that the record read next reflects the lens values Update
  // has just set.
  camera.GetControlPlayer()->EvaluatePath();
  CameraRecord record{};
  CM_GetCameraMatrix(0, &record);
  // Zoom 0.5 between the widest and the narrowest field of view.
  const double u = (1.0 / (70.0 * 0.5 + 30.0) - 0.01) * 42.857143;
  // The scale is linear in the reciprocal, not in the zoom: zoom 0 gives u = 1, the widest, and
  // zoom 1 gives u = 0, the narrowest. Here 1/65 - 0.01 = 0.005385, so u is about 0.231.
  EXPECT_NEAR(record.fov, CCamTrajectory::kNarrowestFov + u * (CCamTrajectory::kWidestFov - CCamTrajectory::kNarrowestFov),
              1e-5);
  EXPECT_FLOAT_EQ(record.focusDistance, 750);
  EXPECT_FLOAT_EQ(record.farBlurDistance, 900);
  EXPECT_EQ(record.farBlurOn, 1);
  player.Stop();
  EXPECT_FALSE(CM_IsScriptedActive()) << "the slot goes idle with the script";
  CM_Shutdown();
}

TEST(SegmentPlayer, APlayerTakesTheScenesGripAndGetsHisOwnBack) {
  struct Case {
    int role;
    int hand;
    uint32_t trailerWord;
    bool mirror;
    int during;
  };
  // The scene's word decides the hand during play, not the player's own: word 0 gives 1 and word 2
  // gives 0. Mirroring swaps that for role 1, but leaves role 2 at 1 in the second case.
  const Case cases[] = {
      {2, 0, 0, false, 1}, {2, 0, 0, true, 1}, {1, 1, 0, true, 0}, {1, 0, 0, false, 1}, {2, 0, 2, false, 0},
      {1, 1, 2, true, 1},
  };
  for (const Case& c : cases) {
    PlayerRenderEntry entry;
    entry.kindWord = c.role;
    // The hand is bit 0. The extra 4 is an unrelated flag that has to survive both taking the grip
    // and giving it back.
    entry.flags = c.hand | 4;
    CTrajectory body;
    CAnimScriptSkeletonPlayer skeleton(&body, 3, &entry);
    AnimScriptSpec spec = OneSegment(6, {}, {0, 0, 0, 0, 0, 0});
    spec.entities[0].tracks[0].segments[0].trailer.resize(40, 0);
    // Appends the word to the entity's trailer low byte first, so 2 becomes the bytes 2, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
      spec.entities[0].trailer.push_back(static_cast<uint8_t>(c.trailerWord >> shift));
    Played played(spec, &skeleton, c.mirror);
    played.player.Update();
    EXPECT_EQ(entry.flags, c.during | 4) << c.role << " " << c.hand << " " << c.trailerWord << " " << c.mirror;
    EXPECT_TRUE(skeleton.TookThePlayer());
    played.player.Stop();
    EXPECT_EQ(entry.flags, c.hand | 4) << "his own grip back";
  }
}

TEST(ScriptEntityPlayer, AnEntityPlacementIsRelativeToTheScripts) {
  CTrajectory object;
  object.Reset();
  CAnimScriptObjectPlayer entity(&object);
  Played played(OneSegment(6, {}, {0, 0, 0, 0, 0, 0}, 10, {0, 0, 100, 0, 0, 0}, {1000, 0, 0, 0, 0, 0}), &entity);
  played.player.Update();
  const Matrix4& base = entity.GetControlPlayer()->BaseMatrix();
  // The script's x of 1000 and the entity's z of 100 add up in the translation, elements 12 to 14.
  // Neither placement turns, so the rest is the identity.
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, 0, 100, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(base.m[i], expected[i], 1e-5f) << "element " << i;
  EXPECT_FLOAT_EQ(object.keys[0].x, 1000);
  EXPECT_FLOAT_EQ(object.keys[0].z, 100);
}

TEST(ScriptEntityPlayer, TheLargeRinkMovesAPlacement360Out) {
  // The shift goes away from the centre on either side, and 0 counts as the positive side.
  const float cases[][2] = {{-10, -370}, {0, 360}, {25, 385}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SCRIPT_LargeRinkX(c[0]), c[1]) << c[0];
}

TEST(ScriptEntityPlayer, TheLightRigRowFollowsWhereTheCameraScriptIsPlaced) {
  struct Case {
    float x, z;
    bool bits;
    int row;
    bool mirrored;
  };
  const float half = 2064;
  // Beyond half in x selects row 2 or 1 by side, mirrored only with bits set. Far out in z selects
  // row 3, mirrored either way. Exactly 2064 is not yet beyond, so it stays in row 0.
  const Case cases[] = {
      {2100, 0, true, 2, true},   {2100, 0, false, 2, false}, {-2100, 0, true, 1, true},
      {0, 3500, false, 3, true},  {0, -3500, true, 3, true},  {0, 3000, true, 0, false},
      {2064, 0, true, 0, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
    bool mirrored = !c.mirrored;
    EXPECT_EQ(SCRIPT_LightRigRow(c.x, c.z, half, c.bits, &mirrored), c.row) << c.x << "," << c.z;
    EXPECT_EQ(mirrored, c.mirrored) << c.x << "," << c.z;
  }
}

TEST(ScriptEntityPlayer, AStoppedLightGoesBackToItsLightRigController) {
  CRenderTrajectoryColour light;
  CLightRigController rig(0);
  rig.Bind(&light);
  CAnimScriptLightPlayer entity(&light);
  // Has to be set before the stop, which hands the light to this object instead of leaving it
  // without a controller.
  entity.SetReturnObject(&rig);
  Played played(OneSegment(11, {{7, {Key(50)}}}), &entity);
  played.player.Update();
  EXPECT_EQ(light.controller, static_cast<CTrajectoryController*>(entity.GetControlPlayer()));
  played.player.Stop();
  EXPECT_EQ(light.controller, static_cast<CTrajectoryController*>(&rig));
  EXPECT_TRUE(rig.Active());
  EXPECT_FALSE(entity.IsPlaying());
}

}  // namespace segment_players_test
