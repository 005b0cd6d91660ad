// The one-time device probe: opens the default output device, tries the
// layouts of 1, 2, 4 and 6 channels and asks for reverb, then writes the
// configuration's defaults for what it found.
#include <memory>

#include "host/audio/audio_output.h"
#include "host/system/system.h"
#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/output/output.h"

namespace {

// Finds out once what the default output device can do and writes the device limits and starting
// settings. SND_probe opens the device, tries the channel layouts and passes hardware voices,
// speaker limit and reverb to writeDefaults. Its results stay in snd: a negative probeResult stops
// SND_init, and layoutPassed tells which layouts can be selected. Without a device the defaults
// are written all the same.
constexpr int kLayoutChannels[SND_LAYOUTS] = {1, 2, 4, 6};
constexpr uint8_t kLayoutSpeakers[SND_LAYOUTS] = {1, 2, 4, 5};

// Row i holds the angles for i + 1 speakers; the entries after them stay zero.
constexpr uint16_t kSpeakerAngles[6][6] = {
    {0},
    {0x4000, 0xC000},
    {0x2AAA, 0x8000, 0xD555},
    {0x2000, 0x6000, 0xA000, 0xE000},
    {0, 0x2000, 0x6000, 0xA000, 0xE000},
    {0, 0x2000, 0x6000, 0xA000, 0xE000, 0},
};

void writeDefaults(int hardwareVoices, uint8_t mostSpeakers, bool reverb) {
  SndDeviceConfig& device = snd.config.device;
  device = {};
  device.lowestRate = 11025;
  device.highestRate = 48000;
  device.fewestSpeakers = 1;
  device.mostSpeakers = mostSpeakers;
  device.mostSoftwareVoices = 128;
  device.mostHardwareVoices = static_cast<uint8_t>(hardwareVoices);
  device.reverbAvailable = reverb ? 1 : 0;
  if (hardwareVoices > 0) {
    device.driverKindCount = 3;
    device.driverKinds[0] = SNDDRV_SOFTWAREVOICE;
    device.driverKinds[1] = 0x91;
    device.driverKinds[2] = 0x92;
  } else {
    device.driverKindCount = 1;
    device.driverKinds[0] = SNDDRV_SOFTWAREVOICE;
  }

  SndSettings& settings = snd.config.settings;
  settings = {};
  settings.bankSlots = 16;
  settings.outputRate = 44100;
  settings.softwareVoices = 32;
  // SND_validateconfig turns -1 into 20 ms.
  settings.controlPeriodMs = -1;
  settings.stealAtEqualPriority = 1;
  settings.useSse = 1;
  settings.reverbWanted = device.reverbAvailable;
  settings.filterQuality = 25;
  settings.streamChannels = 16;
  settings.speakers = 2;
  settings.driverEntryCount = 1;
  settings.driverEntries[0] = SNDDRV_SOFTWAREVOICE;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) settings.speakerAngles[i][j] = kSpeakerAngles[i][j];
}

}  // namespace

void SND_probe() {
  if (snd.probeDone) return;
  // Set before the attempt, so a failed probe is not repeated either.
  snd.probeDone = true;
  std::unique_ptr<host::AudioDevice> device;
  int result = SNDERR_NOTRUNNING;
  if (host::system().audioOutputAvailable()) result = SND_devicecode(host::audioSystem().openDevice(&device));
  int hardwareVoices = 0;
  uint8_t mostSpeakers = 2;
  bool reverb = false;
  if (result == 0) {
    hardwareVoices = device->hardwareVoices();
    int rate = device->highestRate();
    // Layouts are tried at the device's highest rate, capped at 44100, or at 11025 when it reports
    // 0: 96000 becomes 44100, while 22050 stays.
    if (rate > 44100) rate = 44100;
    if (rate == 0) rate = 11025;
    for (int slot = 0; slot < SND_LAYOUTS; ++slot) {
      if (!device->acceptsFormat(rate, kLayoutChannels[slot])) continue;
      snd.layoutPassed[slot] = 1;
      // Layouts go up in size, so the last accepted one sets the limit: if 1, 2 and 6 channels
      // pass but 4 does not, it is 5. If none passes, it stays 2.
      mostSpeakers = kLayoutSpeakers[slot];
    }
    reverb = device->hasReverb();
  } else {
    PRINT_print(SND_PRINT, "SND_probe - no output device (%d)\n", result);
  }
  snd.probeResult = result;
  writeDefaults(hardwareVoices, mostSpeakers, reverb);
}
