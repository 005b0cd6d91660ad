#pragma once
// Scripted pads for headless runs and tests: the setting GELVARO_PAD_SCRIPT
// names a pad script file (host::PadScript) whose controller states the
// sampler writes into the controllers' part of each input frame, one script
// step per frame the pacing keeps. A malformed script is refused with an
// error and plays nothing.

#include <cstdint>
#include <string>

// Takes the script of the setting (read once per process); nothing without it.
void GMStartScriptedPads();
// Takes a script text instead (tests); false when malformed (nothing plays).
bool GMStartScriptedPads(const std::string& text);
void GMStopScriptedPads();
bool GMScriptedPadsActive();
// Writes the current step's mask and words into the frame; the step moves on
// when advance is set.
void GMFillScriptedPads(uint8_t* frame, bool advance);
