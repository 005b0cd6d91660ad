#pragma once
// The replay overlays "Replay_Interface.fng" and "replay01.fng": both are
// driven by their packages' own scripts and responses; the interface's code
// finds its objects, keeps the time slider's loaded place and size, and
// starts with its group hidden.

#include "cmn/feng_support/overlay_packages.h"

class CReplayInterfacePackage : public COverlayPackage {
 public:
  explicit CReplayInterfacePackage(const char* packageName);

  FEObject *group, *strategiesTitle, *time, *timeSlider, *replayLeft, *replayRight, *replayHide, *replayExit;
  float sliderPosition[3] = {};
  float sliderSize[3] = {};
};

class CReplayPackage : public COverlayPackage {
 public:
  using COverlayPackage::COverlayPackage;
};

// The big-hit banners of both sides: their packages' scripts do everything.
class CBigHitPackage : public COverlayPackage {
 public:
  using COverlayPackage::COverlayPackage;
};
