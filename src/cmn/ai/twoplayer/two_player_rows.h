#pragma once
// One row of the two-player tables as the data tool measures it on the
// animation set: lengths and speeds before the common scale, angles in
// degrees, a negative speed for any.

#include <cstdint>

struct TwoPlayerRow {
  int32_t initiator;
  int32_t receiver;
  float contact;
  float second;
  int32_t hands;
  int32_t mirror;
  int32_t checkClass;
  int32_t result;
  float boardFrame;
  int32_t followOnFrame;
  int32_t followOnAnimation;
  float initiatorSpeed;
  float receiverSpeed;
  float distance;
  float bearing;
  float facing;
  float tolerance;
  float boardGap;
  float boardDistance;
  float boardAngle;
  float boardFacing;
  int32_t boardKinds;
  int32_t sizeClass;
};
