/*
 * Binds the replay interface's members to its package's objects during construction and runs the
 * group's hide script last.
 */
#include "cmn/feng_support/overlay_replay_packages.h"

#include <cstring>

#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_types.h"

CReplayInterfacePackage::CReplayInterfacePackage(const char* packageName) : COverlayPackage(packageName) {
  group = Lookup("Overlay group");
  strategiesTitle = Lookup("STRATEGIES TITLE");
  time = Lookup("TIME");
  timeSlider = Lookup("TIME_SLIDER");
  replayLeft = Lookup("REPLAY L");
  replayRight = Lookup("REPLAY R");
  replayHide = Lookup("REPLAY HIDE");
  replayExit = Lookup("REPLAY EXIT");
  // Without a slider or its properties both arrays stay zero; otherwise they hold copies that
  // later slider moves leave unchanged.
  if (timeSlider && timeSlider->props) {
    std::memcpy(sliderPosition, timeSlider->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION]), sizeof sliderPosition);
    std::memcpy(sliderSize, timeSlider->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_SIZE]), sizeof sliderSize);
  }
  Script(group, "HIDE");
}
