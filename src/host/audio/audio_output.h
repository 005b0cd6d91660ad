#pragma once
// The audio output device: opened once, asked which sample formats it takes,
// and given one looping buffer of interleaved 16-bit frames that it plays
// round and round. The writer reads the play cursor and fills the bytes ahead
// of it between lock and unlock. Three systems provide it: SDL2 audio (SDL's
// "dummy" driver when there is no display), a WAV-file sink that plays into a
// file at the clock's pace but never ahead of the writer (`GELVARO_AUDIO_WAV`),
// and tests' scripted systems.

#include <cstdint>
#include <memory>

namespace host {

enum class AudioOpenResult {
  ok,
  noDriver,   // no sound driver or device at all
  allocated,  // another program holds the device
  failed,     // any other failure
};

// A looping buffer of interleaved 16-bit frames.
class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;

  // The buffer's length in bytes.
  virtual uint32_t bytes() const = 0;
  // True when the device lost the buffer's memory; restore gets it back
  // (its contents are then undefined until written again).
  virtual bool lost() = 0;
  virtual bool restore() = 0;
  // True while the buffer plays; play starts it looping.
  virtual bool playing() = 0;
  virtual bool play() = 0;
  // Byte offset of the next byte the device plays.
  virtual uint32_t playCursor() = 0;
  // The bytes [offset, offset + count) for writing, within the buffer (no
  // wrap); null when the range does not fit. Each lock is followed by unlock.
  virtual uint8_t* lock(uint32_t offset, uint32_t count) = 0;
  virtual void unlock() = 0;
};

// An opened output device.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Voices the device mixes in hardware (none here: every voice is mixed by the game).
  virtual int hardwareVoices() = 0;
  // The highest sample rate of a buffer; 0 when unknown.
  virtual int highestRate() = 0;
  // True when the device plays frames of that many channels at the rate.
  virtual bool acceptsFormat(int rate, int channels) = 0;
  // True when the device has its own reverb.
  virtual bool hasReverb() = 0;
  // A silent looping buffer of frames of channels x 16 bits at the rate, not
  // yet playing; null when the device cannot make it.
  virtual std::unique_ptr<AudioBuffer> createBuffer(int rate, int channels, uint32_t frames) = 0;
};

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;

  // Opens the default output device.
  virtual AudioOpenResult openDevice(std::unique_ptr<AudioDevice>* device) = 0;
};

// The installed system: a test's, else the WAV sink when `GELVARO_AUDIO_WAV`
// names a file, else SDL2 audio.
AudioSystem& audioSystem();
// Installs a system; null puts the default back.
void setAudioSystem(AudioSystem* replacement);

}  // namespace host
