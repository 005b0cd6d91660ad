/*
 * Chooses the audio system: an installed one wins, else a default built at first use and kept, so
 * the environment is read once and a later change to it has no effect.
 */
#include "host/audio/audio_output.h"

#include "host/audio/sdl_audio.h"
#include "host/audio/wav_sink.h"
#include "host/system/system.h"

namespace host {
namespace {

AudioSystem* installed = nullptr;

AudioSystem& defaultSystem() {
  static const std::unique_ptr<AudioSystem> system = [] {
    const char* wavPath = environment("GELVARO_AUDIO_WAV");
    return wavPath && *wavPath ? makeWavSink(wavPath) : makeSdlAudio();
  }();
  return *system;
}

}  // namespace

AudioSystem& audioSystem() { return installed ? *installed : defaultSystem(); }

void setAudioSystem(AudioSystem* replacement) { installed = replacement; }

}  // namespace host
