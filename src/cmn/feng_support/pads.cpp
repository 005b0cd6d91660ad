// Least pad table: one pad per controller of the device table, in table
// order; the pad models, the controller assignment and the sampler come with
// the in-game menus.
#include "cmn/feng_support/pads.h"

#include <cstring>

#include "platform/input.h"

namespace {

struct Pad {
  int device;
  char name[INPUT_NAME_CHARS];
};

Pad pads[GM_PADS];
int padCount = 0;

bool validPad(int pad) { return pad >= 0 && pad < padCount; }

}  // namespace

int GMInitPads() {
  padCount = 0;
  if (!INPUT_init()) return 0;
  int devices = static_cast<int>(INPUT_getstate(0, INPUT_STATE_COUNT));
  for (int index = 0; index < devices && padCount < GM_PADS; ++index) {
    auto* about = reinterpret_cast<const InputDescription*>(INPUT_getstate(index, INPUT_STATE_ABOUT));
    if (!about || (about->type & 0xFF) != 4) continue;
    pads[padCount].device = index;
    std::memcpy(pads[padCount].name, about->productName, INPUT_NAME_CHARS);
    ++padCount;
  }
  return padCount;
}

bool GMIsPadPresent(int pad) { return validPad(pad); }

const char* GMGetPadName(int pad) { return validPad(pad) ? pads[pad].name : ""; }

int GMGetPadLimit(int pad) { return validPad(pad) ? pads[pad].device : -1; }
