#pragma once
// Output through SDL2 audio: the device's callback takes the frames at the
// play cursor. Without a display SDL's "dummy" driver plays them in real time
// into nothing.

#include <memory>

#include "host/audio/audio_output.h"

namespace host {

std::unique_ptr<AudioSystem> makeSdlAudio();

}  // namespace host
