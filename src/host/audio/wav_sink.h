#pragma once
// An output device without a sound card: the buffer plays in real time (a
// thread takes the frames due by the monotonic clock every 10 ms) into a
// 16-bit PCM WAV file, so that the writer runs exactly as against a device.

#include <memory>
#include <string>

#include "host/audio/audio_output.h"

namespace host {

// A system whose every buffer writes the file at path, from the start (the
// file is complete when the buffer is destroyed).
std::unique_ptr<AudioSystem> makeWavSink(const std::string& path);

}  // namespace host
