#pragma once
// An output device without a sound card: the buffer plays into a 16-bit PCM
// WAV file at the pace of the audio clock (audio_clock.h: the monotonic clock,
// or the steps of a run without real time), so that the writer runs as
// against a device, but never ahead of the writer: the file holds every frame
// written, in order, however late the writer is.

#include <memory>
#include <string>

#include "host/audio/audio_output.h"

namespace host {

// A system whose buffers write the file at path: the first from the start,
// each later one of the same format appended to it, one of another format to
// a file of its own numbered by the start ("out-3.wav"). A file is complete
// when its buffer is destroyed.
std::unique_ptr<AudioSystem> makeWavSink(const std::string& path);

}  // namespace host
