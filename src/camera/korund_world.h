#pragma once
// What the camera behaviours read of the match: the puck and its carrier,
// the players, the play state, the camera rows' targets and the shot's
// zoom state. The match's own answers are the default; tests put in their own.

#include "platform/math/vecmath.h"

struct KorundPuck {
  Vector3 position;
  Vector3 velocity;  // per simulation step
  bool controlled;   // carried or placed
  int carrier;       // player handle, -1 loose
};

struct KorundPlayer {
  Vector3 position;
  Vector3 velocity;
  bool sideFlag;  // the side the player attacks: set for net 45
};

class KorundWorld {
 public:
  virtual ~KorundWorld() = default;
  // False when there is no puck.
  virtual bool Puck(KorundPuck* out) const;
  virtual bool Player(int handle, KorundPlayer* out) const;
  // The player whom the focus follows while the puck is controlled.
  virtual int FocusPlayer() const;
  virtual int PlayState() const;
  // Byte 32 of team record 0 or 1.
  virtual int TeamRecordByte(int team) const;
  // The camera rows' target point (CM_GetTargetPosition); false, out
  // unchanged, for a code they do not answer.
  virtual bool TargetPosition(int code, Vector3* out) const;
  virtual void SetAimBone(const char* name) const;
  virtual void SetAimShift(float shift) const;
  virtual bool EndsFlag() const;
  virtual bool LargeRink() const;
  // The camera shot's zoom flag and the user's auto-zoom setting, both on.
  virtual bool ZoomCondition() const;
  virtual Vector3 ShotReference() const;
};

// The world in use; null puts the match's own back.
KorundWorld& KORUND_World();
void KORUND_SetWorld(KorundWorld* world);
