#pragma once
// The heading prediction every AI object carries: where it wants to go (the
// heading to its tactician's target), where it moves, and the copy the
// decision code reads. Refreshed once per AI frame by the skater upkeep.

#include <cstdint>

#include "cmn/ai/state/state_stream.h"
#include "platform/math/angle.h"

class CAIObject;

struct AIPredictionFields {
  uint8_t valid;  // after Set with mode 0 or 2
  uint8_t reserved[3];
  CAngle predictedHeading;
  CAngle targetHeading;
  CAngle travelHeading;
};

class CAIPrediction {
 public:
  enum Mode { kModeObject = 0, kModeOff = 1, kModePuck = 2, kModeCleared = 3 };

  // No owner, nothing valid; the block is registered with the desync checker.
  CAIPrediction();
  ~CAIPrediction();
  CAIPrediction(const CAIPrediction&) = delete;
  CAIPrediction& operator=(const CAIPrediction&) = delete;

  // Binds the owner and clears the three angles.
  void Init(CAIObject* owner);
  // Mode 0: Update; mode 2: every angle the carrier's heading (the puck's own
  // when loose); any other mode clears the angles.
  void Set(int mode);
  // The target and travel headings from the owner's tactician and trajectory.
  void Update();
  bool DumpState(CDesyncChecker* stream);
  void RegisterState();
  void UnregisterState();

  CAIObject* owner = nullptr;
  AIPredictionFields fields{};

 private:
  CStateBlock block_;
};

// The per-frame refresh of handles 0-46: players by whether their Skater
// record is on the ice, cleared for the referee, crowd figure, coaches and
// nets, the puck's by its carrier.
void AIPRED_UpdateAll();
