#pragma once
// The renderer's single view of the game state: live play, menu, replay, the
// match objects, held props, tint, letterbox, the arena's light show and the
// indicator records. The match, the frame, the cameras and the arena effects
// write it; every render object reads it.

#include <cstdint>

#include "platform/math/vecmath.h"

class CAIObject;
class PlayerLightSet;
namespace QXGL {
struct IrradianceSet;
}
struct HRIndicatorSource;
class CClock;
class CTrajectory;
class CRenderTrajectoryColour;
class CRenderTrajectoryColour3;
struct RenderDetailSettings;
struct RenderSceneSettings;

constexpr int HRI_DOORS = 6;
constexpr int HRI_GLASS_WOBBLES = 3;
constexpr int HRI_GEL_LIGHTS = 4;
constexpr int HRI_SPOT_LIGHTS = 16;
constexpr int HRI_CONE_LIGHTS = 12;
constexpr int HRI_INDICATOR_RECORDS = 13;
// The render-control event and its kinds.
constexpr int HRI_RENDER_CONTROL_EVENT = 5;

struct PlayerEffectCue {
  int32_t player;
  uint8_t on;
  int32_t amount;
};
using PlayerEffectHook = void (*)(const PlayerEffectCue* cue);

struct HRDoorRecord {
  uint8_t open = 0;
  Matrix4 swing = g_IdentityMatrix4;
};

// A short wobble of the glass where the puck or a player hit it (y stays 0).
struct HRGlassWobble {
  uint8_t active = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float amplitude = 0.0f;
  float startAmplitude = 0.0f;
  float spread = 0.0f;
  int32_t startTime = 0;
};

// The breaking pane's point and effects-clock time; time -1: no break.
struct HRGlassBreak {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  float time = -1.0f;
};

struct HRGelLight {
  uint8_t on = 0;
  Vector4 position = {};
  float range = 0.0f;
  float angle = 0.0f;
  float scale = 0.0f;
};

struct HRSpotLight {
  uint8_t used = 0;
  Vector4 position = {};
  uint8_t colour[4] = {};  // the colour word's bytes in memory order
  float range = 0.0f;
  float angle = 0.0f;
  float intensity = 0.0f;
  // The player the light follows; negative: the puck.
  int32_t target = -1;
};

struct HRConeLight {
  uint8_t on = 0;
  Vector4 position = {};
  Vector4 aimPosition = {};
  uint8_t colour[4] = {};
  float angle = 0.0f;
  float range = 0.0f;
  float intensity = 0.0f;
};

struct HRIndicatorRecord {
  uint8_t used = 0;
  int32_t request = 0;
  int32_t player = 0;
  int32_t values[4] = {};
};

// One record of the cone table.
struct HRConeEntry {
  float x, y, z;
  float base1, base2;
  float amplitude1, amplitude2;
  float alpha, red, green, blue;
  float value1, value2, value3;
  float length;
  float frequency1, frequency2;
};
const HRConeEntry& HRI_ConeEntry(int cone);

class CHRInterface {
 public:
  CHRInterface();

  // The one instance (made by the scene services); null when there is none.
  static CHRInterface* Instance();
  static CHRInterface* Create();
  static void Destroy();

  bool IsOutsidePlay() const;
  // The match object of a player or object index; null when there is none.
  CAIObject* GetMatchObject(int index) const;
  const Matrix4* GetObjectMatrix(int index) const;
  // The state word of animation part 47 + i (a crowd figure) or 40 + i (an
  // actor); 0 without that part.
  uint32_t GetCrowdAnimValue(int i) const;
  uint32_t GetActorAnimValue(int i) const;
  // True unless the replay manager's mode is live play (1).
  bool IsNotLive() const;
  CTrajectory* GetLightTrajectory(int i) const;
  CRenderTrajectoryColour3* GetLightEffectTrajectory(int i) const;
  CTrajectory* GetNetTrajectory(int n) const;
  // False when the slot has no holder (or is outside the slots).
  bool GetPropHolder(int slot, int32_t* holder, int32_t* bone, const Matrix4** grip) const;
  bool IsPropActive(int slot) const;
  // Null outside the slots.
  const Matrix4* GetPropMatrix(int slot) const;
  // Null outside the doors.
  HRDoorRecord* GetDoorRecord(int door);
  // The puck render object's visibility (true without a puck object; the setter then does nothing).
  bool GetPuckVisible() const;
  void SetPuckVisible(bool visible);

  void EnableGelLight(int i, bool on);
  void SetGelLight(int i, const Vector4& position, float angle, float scale);
  bool IsSpotLightUsed(int i) const;
  void EnableSpotLight(int i, bool on);
  void SetSpotLight(int i, const Vector4& position, int player, uint32_t colour, float angle, float range,
                    float intensity);
  void EnableConeLight(int i, bool on);
  void SetConeLight(int i, const Vector4& position, const Vector4& aim, const uint8_t colour[4], int kind,
                    float value1, float value2, float value3);
  // The sweeping aim of cone i; false (out untouched) outside the cones.
  bool GetConeAim(int i, Vector4* out) const;
  void UseIndicatorRecord(int k, int on);
  // Also fills record k of the indicator object from the source (none: no
  // name, no flags), with no meter.
  void SetIndicatorRecord(int k, int request, int player, const HRIndicatorSource* source = nullptr);
  void CallPlayerEffect(int player, bool on, int amount) const;
  void CallPlayerEffectOff(int player, bool on) const;
  // The icons beside the indicators' names: while the game's "show player
  // icons" setting is on and no replay is showing.
  bool ShowsPlayerIcons() const { return showPlayerIcons != 0 && replayFlag == 0; }
  // Flashes draw nothing.
  void SetFlashColours(int, const Vector4&, uint32_t, float, float, int32_t, int32_t) {}

  // Lights a player at the position through the match scene's light
  // manager; false (the set untouched) without one.
  bool LightPlayer(const Vector4& position, PlayerLightSet* lightSet) const;
  // The light blocks of a player's skins at the position (the second may be
  // null) through the match scene's light manager; false (untouched) without
  // one or without a first block.
  bool LightSkins(const Vector4& position, QXGL::IrradianceSet* skin, QXGL::IrradianceSet* secondSkin) const;

  // Render control: (a, data, kind, value).
  static void RenderControlHandler(intptr_t a, intptr_t data, intptr_t kind, intptr_t value);

  int32_t selectionA = -1;
  int32_t selectionB = -1;
  uint8_t replayFlag = 0;
  uint8_t showPlayerIcons = 1;
  uint8_t menuActive = 0;
  uint8_t livePlay = 0;
  uint8_t tintOn = 0;
  int32_t tintMode = 0;
  uint8_t tintColourA[4] = {};
  uint8_t tintColourB[4] = {};
  PlayerEffectHook playerEffectHook = nullptr;
  RenderDetailSettings* detailSettings;
  RenderSceneSettings* sceneSettings;
  HRDoorRecord doors[HRI_DOORS];
  HRGlassWobble glassWobbles[HRI_GLASS_WOBBLES];
  HRGlassBreak glassBreak;
  CClock* effectsClock = nullptr;
  const void* playerTable = nullptr;

  HRGelLight gels[HRI_GEL_LIGHTS];
  HRSpotLight spots[HRI_SPOT_LIGHTS];
  HRConeLight cones[HRI_CONE_LIGHTS];
  HRIndicatorRecord indicators[HRI_INDICATOR_RECORDS];
};
