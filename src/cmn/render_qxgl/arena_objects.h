#pragma once
// The arena's moving parts: a board door that swings and swaps the boards'
// closed-door shape for its own model while open; a net that keeps its three
// instances on the net's matrix; the puck group drawn at one of three levels
// of detail with an optional ring on the ice; the scene's handle of the ice
// spray, which ages and draws the spray system.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"

class CRenderObjFastModel;
class CTexture;
class CTrajectory;
struct HRDoorRecord;

// A named shape of a model instance, shown and hidden as the door moves;
// absent when owner is null.
struct ArenaShape {
  CRenderObjFastModel* owner = nullptr;
  const char* name = nullptr;
  void Show(bool visible) const;
};

class CHRBoardsDoor final : public CRenderObj {
 public:
  static constexpr int kType = 1015;

  void Setup(int index, HRDoorRecord* record, CRenderObjFastModel* door, ArenaShape closedShape,
             CRenderObjFastModel* glassDoor, ArenaShape secondShape);
  void Update() override;
  void Render() override;
  int GetType() const override { return kType; }

  HRDoorRecord* record = nullptr;
  int32_t index = -1;
  CRenderObjFastModel* door = nullptr;
  CRenderObjFastModel* glassDoor = nullptr;
  ArenaShape closedShape;
  ArenaShape secondShape;
  Matrix4 savedDoor = g_IdentityMatrix4;
  Matrix4 savedGlassDoor = g_IdentityMatrix4;
  // Whether the last update showed the closed shapes.
  uint8_t closedShown = 1;
};

class CHRNet final : public CRenderObj {
 public:
  static constexpr int kType = 1028;

  CHRNet(CRenderObjFastModel* mesh, CRenderObjFastModel* frame, CRenderObjFastModel* reflection,
         CTrajectory* netObject);
  void Update() override;
  void Render() override {}
  int GetType() const override { return kType; }

  CRenderObjFastModel* mesh;
  CRenderObjFastModel* frame;
  CRenderObjFastModel* reflection;
  uint8_t colour[4] = {255, 255, 255, 255};
  CTrajectory* netObject;
};

class CHRPuck final : public CRenderObjGroup {
 public:
  static constexpr int kType = 1039;
  static constexpr int kChildren = 3;
  static constexpr float kRingHalfSize = 50.0f;
  static constexpr uint32_t kRingColour = 0x38000000u;  // (0, 0, 0, 56)

  // Level of detail by distance d: (children - 1) - trunc(d * 30 degrees / 1000), clamped.
  static int DetailFor(float distance, int children);
  // The three axis rows scaled to length 0.6 (a zero row stays zero).
  static void ShrinkAxes(Matrix4& m);

  void SetInstances(CRenderObjFastModel* const instances[kChildren]);
  void Update() override;
  void Render() override;
  int GetType() const override { return kType; }

  uint8_t flags[2] = {};  // flags[1]: the ring on the ice
  CTexture* ring = nullptr;
  Matrix4 matrix = g_IdentityMatrix4;
  int32_t children = 0;
  int32_t drawn = 0;
  CRenderObjFastModel* instances[kChildren] = {};
  CTrajectory* puckObject = nullptr;
};

class CHRSpray final : public CRenderObj {
 public:
  static constexpr int kType = 1020;
  // Ages the spray by the effects-clock time since the last update (none
  // the first time, or without a clock).
  void Update() override;
  void Render() override;
  int GetType() const override { return kType; }

  int32_t lastTicks = 0;
  uint8_t started = 0;
};
