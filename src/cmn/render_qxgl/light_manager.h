#pragma once
// The arena's light manager: five followers of the render world's light rig
// (A the ambient colour, B the master colour of the arena light colours, C1
// to C3 the three player lights with their positions) and the four goal
// lamps, which light the players near them while the lamps are on. It sits
// in the scene's "Initial Group" and updates once a frame.

#include <vector>

#include "cmn/render_qxgl/arena_lights.h"
#include "cmn/render_qxgl/light_objects.h"
#include "lib/cmn/render_qxgl/render_obj.h"

class CTrajectory;

constexpr int HR_LIGHT_MANAGER_TYPE = 1026;
constexpr int HR_LIGHT_FOLLOWERS = 5;
constexpr int HR_EFFECTS_MANAGER_TYPE = 1018;

// Holds its place in the "Initial Group"; draws and updates nothing.
class CHREffectsManager final : public CRenderObj {
 public:
  // The scene's factory: from RENDER_New, null without room.
  static CRenderObj* Make();
  void Render() override {}
  void Update() override {}
  int GetType() const override { return HR_EFFECTS_MANAGER_TYPE; }
};

// A colour (and a position) taken from a light-rig trajectory while its
// controller runs, else the default colour at the origin.
struct LightFollower {
  CTrajectory* source = nullptr;
  LightColour current = {0, 0, 0, 0};
  LightColour defaultColour = {0, 0, 0, 0};
  Vector4 position = {0, 0, 0, 1};
  void Update();
};

// The flares of the arena's light rig, one a box of the light component's
// billboard file; they update only outside live play.
class CHRBillboardLightGroup final : public CRenderObjGroup {
 public:
  ~CHRBillboardLightGroup() override { Clear(); }
  void Update() override;
  int GetType() const override { return LIGHT_BILLBOARD_GROUP_TYPE; }
  // Deletes the lights.
  void Clear();
  // A new light as the last child; null without room.
  CRenderObjBillboardLight* Add();
  // The "Render/Light/Billboards" apply step: every light's colour from the
  // tuner's colour (each channel times 255).
  static void ApplyTuner(int32_t, int32_t, int32_t);
  // The group the light manager made last (null none).
  static CHRBillboardLightGroup* Current();

  std::vector<CRenderObjBillboardLight*> lights;
};

class CHRLightManager final : public CRenderObj {
 public:
  enum Follower { kAmbient = 0, kMaster, kPlayer1, kPlayer2, kPlayer3 };

  CHRLightManager() = default;
  // Takes the light tuners' apply steps back and forgets the player light sets.
  ~CHRLightManager() override;
  // The scene's factory: a set-up manager from RENDER_New, null without room.
  static CRenderObj* Make();

  // Makes the player light sets current; binds the followers to light-rig
  // trajectories 0, 4, 1, 2 and 3 (B's
  // default opaque white) and places the four goal lamps, 0 and 1 red, 2 and
  // 3 green; installs the arena light tuners' apply steps; one billboard
  // light a box of the light component's billboard file, whose block is then
  // freed. The lamps and the billboard group go to the head of the scene's
  // "Transparent Group" when there is a scene.
  void Setup();
  // Followers, the master colour, the glass tint, the player light sets, the
  // goal lamps' flags from the arena effects. The billboard group updates where the scene links it.
  void Update() override;
  // The manager draws nothing itself.
  void Render() override {}
  int GetType() const override { return HR_LIGHT_MANAGER_TYPE; }

  void LightPlayer(const Vector4& position, PlayerLightSet* lightSet) const;
  // The light blocks the skins of a player at the position are drawn with:
  // the rig's player light (set 0 for the first block, the face set 1 for the
  // second, which may be null), each with the light of the goal lamp that
  // lights the player, when one does (LIGHT_AddGoalLampToSkin).
  void LightSkins(const Vector4& position, LightBlock* skin, LightBlock* secondSkin) const;
  // What LightPlayer and LightSkins light with.
  PlayerLightingInputs Inputs() const;
  // The object as the scene's light manager; null for null or another type.
  static const CHRLightManager* Of(const CRenderObj* object);

 private:
  void LoadBillboards();
  void LinkIntoScene();

 public:

  LightFollower followers[HR_LIGHT_FOLLOWERS];
  // The players' three light sets, rebuilt from the irradiance tuners and
  // installed as the render facade's lights 0-2 every update.
  PlayerLightSets rig = {};
  CRenderObjOmniLight lamps[ARENA_GOAL_LAMPS];
  CHRBillboardLightGroup billboards;
};
