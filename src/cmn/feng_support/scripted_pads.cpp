/*
 * Feeds controller states from a pad script into input frames, one step at a time. Starting loads
 * a script and rewinds step, GMFillScriptedPads copies the current step into a frame, and stopping
 * empties the script. One lock covers both script and step, so a frame is never filled from a
 * half-replaced script.
 */
#include "cmn/feng_support/scripted_pads.h"

#include <mutex>

#include "host/input/scripted_input.h"
#include "host/system/system.h"
#include "platform/input/input_frame.h"
#include "platform/runtime/print.h"

namespace {

std::mutex lock;
host::PadScript script;
int step = 0;

}  // namespace

bool GMStartScriptedPads(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock);
  step = 0;
  std::string error;
  if (script.parse(text, &error)) return true;
  PRINT_print(PRINT_ALERT, "GMStartScriptedPads - pad script refused, %s\n", error.c_str());
  return false;
}

void GMStartScriptedPads() {
  static const char* const setting = host::environment("GELVARO_PAD_SCRIPT");
  if (!setting) return;
  std::lock_guard<std::mutex> hold(lock);
  step = 0;
  std::string error;
  if (script.load(setting, &error))
    PRINT_print(PRINT_INPUT, "GMStartScriptedPads - pad script \"%s\" to step %d\n", setting, script.lastStep());
  else
    PRINT_print(PRINT_ALERT, "GMStartScriptedPads - pad script \"%s\" refused, %s\n", setting, error.c_str());
}

void GMStopScriptedPads() {
  std::lock_guard<std::mutex> hold(lock);
  script.parse("", nullptr);
  step = 0;
}

bool GMScriptedPadsActive() {
  std::lock_guard<std::mutex> hold(lock);
  return !script.empty();
}

void GMFillScriptedPads(uint8_t* frame, bool advance) {
  std::lock_guard<std::mutex> hold(lock);
  // With no script the frame keeps what it already holds and the step does not move.
  if (script.empty()) return;
  INPUTFRAME_SetMask(frame, script.mask());
  for (int slot = 0; slot < INPUTFRAME_SLOTS; ++slot) {
    const host::PadScript::Words words = script.words(step, slot);
    INPUTFRAME_SetWords(frame, slot, words.word0, words.word1);
  }
  // Without advance the next call writes the same step again: calls with false, true, true write
  // steps 0, 0 and 1.
  if (advance) ++step;
}
