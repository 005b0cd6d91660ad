#pragma once
// The actions the user controls start, reached through one table so that
// tests can watch what a pad asks for; the defaults are the actions
// themselves (shots and passes, dekes, checks, the faceoff draw, fights, the
// user's switches).

#include <cstdint>
#include <optional>

#include "platform/math/angle.h"

class CAIObject;
struct UserController;

struct UserActionTable {
  void (*machineShot)(CAIObject* player);
  void (*abortShot)(CAIObject* player);
  void (*oneTimer)(CAIObject* player, int octant);
  void (*oneTimerReceiver)(int team, int controller);
  bool (*passTo)(CAIObject* passer, CAIObject* receiver);
  bool (*releasePuck)(CAIObject* player, CAngle heading, int distanceValue, int passType, CAIObject* receiver);
  bool (*sideDeke)(CAIObject* player, int side);
  bool (*stickDeke)(CAIObject* player);
  bool (*setDekeMove)(CAIObject* player, int32_t move);
  bool (*interruptDeke)(CAIObject* player);
  bool (*shootOrDeke)(CAIObject* carrier);
  void (*sweep)(CAIObject* player, int octant);
  void (*stickRelease)(CAIObject* player);
  int (*stickRequest)(CAIObject* player, CAIObject* target, int kind, std::optional<CAngle> direction);
  void (*brace)(CAIObject* player, int octant);
  bool (*checkStart)(CAIObject* checker, CAngle direction, float value);
  void (*faceoffDraw)(CAIObject* player, int direction);
  void (*fightInput)(CAIObject* player, int move);
  void (*skateStep)(CAIObject* player, int band, CAngle angle, int facingCode, int kind, CAIObject* faceObject);
  void (*switchNext)(UserController* controller);
  void (*switchToFirst)(UserController* controller);
  void (*switchToMarked)(UserController* controller);
};

// The table in use; tests change entries and put the defaults back.
UserActionTable& USERCTL_Actions();
void USERCTL_ResetActions();
