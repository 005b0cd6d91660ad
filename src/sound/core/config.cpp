// The configuration record: the copy out, the copy in and its validation.
#include <algorithm>

#include "host/system/processor.h"
#include "sound/core/state.h"

namespace {

// Hands out a copy of the sound configuration and takes settings back, fitting them to the limits
// the device probe wrote. The first SND_getconfig probes and fills in defaults. SND_setconfig
// copies the caller's settings in, and SND_validateconfig corrects them in place and derives the
// voice count, control step and processor flags kept in snd. Once the library runs, filterQuality
// is the one setting still taken.
constexpr int kMaxStreamChannels = 32;
constexpr uint32_t kSseBit = 1u << 25;
constexpr uint32_t k3DNowBit = 1u << 31;

bool processorHasSse() {
  host::Processor& cpu = host::processor();
  return cpu.hasCpuid() && (cpu.cpuid(1).edx & kSseBit) != 0;
}

bool processorHas3DNow() {
  host::Processor& cpu = host::processor();
  // Leaf 0x80000000 returns the highest extended leaf in eax, so 0x80000001 is asked only where it
  // exists.
  return cpu.hasCpuid() && cpu.cpuid(0x80000000).eax >= 0x80000001 && (cpu.cpuid(0x80000001).edx & k3DNowBit) != 0;
}

// Drops hardware entries while there are no hardware voices; an entry with
// the hardware bit marks hardware in use.
void validateDriverEntries(SndSettings& s) {
  int kept = 0;
  bool hardware = false;
  for (int i = 0; i < s.driverEntryCount && i < SND_MAXDRIVERENTRIES; ++i) {
    const uint16_t entry = s.driverEntries[i];
    if (entry & SNDDRV_HARDWARE3D) {
      if (s.hardwareVoices == 0) continue;
      hardware = true;
    }
    // Kept entries move down in place; kept never passes i, so no unread entry is overwritten.
    s.driverEntries[kept++] = entry;
  }
  for (int i = kept; i < SND_MAXDRIVERENTRIES; ++i) s.driverEntries[i] = 0;
  s.driverEntryCount = static_cast<uint8_t>(kept);
  if (!hardware) s.hardwareVoices = 0;
  snd.hardwareInUse = hardware;
}

}  // namespace

void SND_validateconfig(SndConfig* config) {
  const SndDeviceConfig& d = config->device;
  SndSettings& s = config->settings;
  s.outputRate = std::max(d.lowestRate, std::min(s.outputRate, d.highestRate));
  // Six speakers become five plus the low-frequency channel before the clamp. With mostSpeakers 2,
  // a request for 6 goes to 5, then 2, and the next step clears lowFrequency again.
  if (s.speakers == 6) {
    s.speakers = 5;
    s.lowFrequency = 1;
  }
  s.speakers = std::max(d.fewestSpeakers, std::min(s.speakers, d.mostSpeakers));
  if (s.speakers == 2 || s.speakers == 4) s.lowFrequency = 0;
  s.softwareVoices = std::min(s.softwareVoices, d.mostSoftwareVoices);
  s.hardwareVoices = std::min(s.hardwareVoices, d.mostHardwareVoices);
  if (s.softwareVoices + s.hardwareVoices > SND_MAXVOICES)
    s.hardwareVoices = static_cast<uint8_t>(SND_MAXVOICES - s.softwareVoices);
  s.streamChannels = static_cast<uint8_t>(std::min<int>(s.streamChannels, kMaxStreamChannels));
  if (!d.reverbAvailable) s.reverbWanted = 0;
  validateDriverEntries(s);
  // Counted after the driver entries, since that step zeroes hardwareVoices when no hardware entry
  // is left.
  snd.voiceCount = s.softwareVoices + s.hardwareVoices;
  if (s.controlPeriodMs == -1)
    s.controlPeriodMs = 20;
  else
    s.controlPeriodMs = std::clamp(s.controlPeriodMs, 10.0f, 100.0f);
  // A period of -1 gives 20 ms and a step of 0.5; the clamp keeps other steps between 0.1 and 1.
  snd.controlStep = 10.0f / s.controlPeriodMs;
  if (!processorHasSse()) s.useSse = 0;
  snd.processor3DNow = processorHas3DNow();
}

int SND_getconfig(SndConfig* out) {
  if (!snd.configTaken) {
    snd.configTaken = true;
    SND_probe();
    snd.config.settings.bankSlots = 16;
    snd.config.settings.stealAtEqualPriority = 1;
    snd.config.settings.controlPeriodMs = -1;
    snd.savedSettings = snd.config.settings;
  }
  *out = snd.config;
  return snd.probeResult;
}

int SND_setconfig(const SndConfig* in) {
  if (snd.running) {
    snd.config.settings = snd.savedSettings;
    snd.config.settings.filterQuality = in->settings.filterQuality;
    snd.savedSettings = snd.config.settings;
    return 0;
  }
  snd.config.settings = in->settings;
  SND_validateconfig(&snd.config);
  snd.savedSettings = snd.config.settings;
  return 0;
}
