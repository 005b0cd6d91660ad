// The speaker gain table and the panning of a sound over the output planes.
#include <cmath>
#include <cstring>

#include "sound/core/state.h"
#include "sound/dsp/dsp.h"
#include "sound/mixer/mixer_state.h"

namespace {

// Builds a table of 8-bit gains for each speaker over 256 directions and uses it to set the plane
// gains in the driver records. The table must be built before MIX_setdirection runs, since
// SND_speakergain gives 0 without it. MIX_setdirection and MIX_setgains write the same
// speakerGains and then call MIX_applygain, so the later call wins.
uint8_t* speakerTable = nullptr;  // 256 bytes per speaker
int speakerCount = 0;

constexpr float kHalfPi = 1.5707964f;

// Scales to 16 bits and keeps the high byte: 1.0 gives 255 and 0.7071 gives 181.
uint8_t stored(float g) { return static_cast<uint8_t>(static_cast<int>(std::lround(g * 65535.0f)) / 256); }

// The down-mix case of a sound of channels on this output.
int downmixCase(int channels) {
  // The result indexes SND_layouts. Six channels on two speakers give 3; a combination not listed
  // gives 0.
  const SndSettings& s = snd.config.settings;
  if (s.speakers == 5 && !s.lowFrequency && channels == 6) return 1;
  if (s.speakers == 4 && (channels == 5 || channels == 6)) return 2;
  if (s.speakers == 2 && (channels == 5 || channels == 6)) return 3;
  if (s.speakers == 2 && channels == 4) return 5;
  return 0;
}

}  // namespace

void SND_buildspeakergains() {
  SND_freespeakergains();
  const SndSettings& s = snd.config.settings;
  const int n = s.speakers < 1 ? 1 : (s.speakers > 6 ? 6 : s.speakers);
  speakerTable = static_cast<uint8_t*>(SND_alloc(256u * n));
  if (!speakerTable) {
    PRINT_print(SND_PRINT, "SND_buildspeakergains - no memory for %d speakers\n", n);
    return;
  }
  speakerCount = n;
  std::memset(speakerTable, 0, 256u * n);
  if (n == 1) {
    // One speaker gets the same gain from every direction, 127 / 255 or about 0.5.
    std::memset(speakerTable, 127, 256);
    return;
  }
  const uint16_t* angle = s.speakerAngles[n - 1];
  const int first = angle[0], last = angle[n - 1];
  for (int i = 0; i < 256; ++i) {
    const int d = i * 256;
    int a = -1, b = -1;  // a gets sin m, b cos m
    float m = 0;
    if (d > first && d < last) {
      for (int j = 0; j + 1 < n; ++j) {
        if (angle[j] <= d && d <= angle[j + 1]) {
          // The angle runs from a quarter turn at speaker j down to 0 at speaker j + 1. Halfway
          // between them sine and cosine are both 0.7071, so each stores 181 and the summed power
          // stays constant.
          m = static_cast<float>(d - angle[j + 1]) / static_cast<float>(angle[j] - angle[j + 1]) * kHalfPi;
          a = j;
          b = j + 1;
          break;
        }
      }
    } else if (d >= last) {
      // Past the last speaker the pan wraps round to the first one. h is the last speaker's angle
      // one turn lower, so d equal to last gives m = 0 and the last speaker alone.
      const int h = last - 0xFFFF;
      m = static_cast<float>((d - 0xFFFF) - h) / static_cast<float>(first - h) * kHalfPi;
      a = 0;
      b = n - 1;
    } else if (n < 5) {
      // The same wrap seen from below the first speaker. With first 8192 and last 57344, h is
      // -8191 and direction 0 falls halfway, 181 for each.
      const int h = last - 0xFFFF;
      m = static_cast<float>(d - h) / static_cast<float>(first - h) * kHalfPi;
      a = 0;
      b = n - 1;
    } else {
      m = static_cast<float>(d - angle[1]) / static_cast<float>(first - angle[1]) * kHalfPi;
      a = 0;
      b = 1;
    }
    if (a < 0) continue;
    speakerTable[a * 256 + i] = stored(SND_sinseries(m));
    speakerTable[b * 256 + i] = stored(SND_cosseries(m));
  }
}

void SND_freespeakergains() {
  SND_free(speakerTable);
  speakerTable = nullptr;
  speakerCount = 0;
}

int SND_speakergain(int speaker, int index) {
  if (!speakerTable || speaker < 0 || speaker >= speakerCount) return 0;
  return speakerTable[speaker * 256 + (index & 255)];
}

void MIX_setdirection(int voice) {
  MixDriverRecord* master = MIX_record(voice);
  if (!master) return;
  const SndVoice& v = snd.voices[voice];
  master->azimuth = v.azimuth;
  master->elevation = v.elevation;
  const int channels = v.channelCount < 1 ? 1 : v.channelCount;
  const int speakers = snd.config.settings.speakers;
  const bool lowFrequency = snd.config.settings.lowFrequency != 0;
  const int layout = downmixCase(channels);
  for (int c = 0; c < channels; ++c) {
    MixDriverRecord* record = MIX_record(MIX_channelvoice(voice, c));
    if (!record) continue;
    float* g = record->speakerGains;
    for (int j = 0; j < SND_MAXCHANNELS; ++j) g[j] = 0;
    if (channels == 1) {
      for (int j = 0; j < speakers; ++j) g[j] = SND_speakergain(j, v.azimuth >> 8) / 255.0f;
    } else if (lowFrequency && channels == 6 && c == 5) {
      // The sixth channel goes only to the plane after the speakers, at full gain and whatever the
      // direction.
      g[speakers] = 1.0f;
    } else {
      const SndLayoutChannel& l = SND_layouts[layout][c];
      // The cast wraps the sum within one turn: 60000 + 10000 becomes 4464, which is table index
      // 17.
      const uint16_t angle = static_cast<uint16_t>(v.channelDirections[c] + l.angle);
      for (int j = 0; j < speakers; ++j)
        g[j] = SND_speakergain(j, angle >> 8) / 255.0f * (static_cast<float>(l.weight) / 32767.0f);
    }
  }
  MIX_applygain(voice);
}

void MIX_setgains(int voice, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]) {
  if (!MIX_record(voice)) return;
  const int channels = snd.voices[voice].channelCount < 1 ? 1 : snd.voices[voice].channelCount;
  // Row c holds the gains of channel c for each plane; 127 becomes 1.0, and a negative value
  // inverts the signal.
  for (int c = 0; c < channels; ++c)
    if (MixDriverRecord* record = MIX_record(MIX_channelvoice(voice, c)))
      for (int plane = 0; plane < SND_MAXCHANNELS; ++plane) record->speakerGains[plane] = gains[c][plane] / 127.0f;
  MIX_applygain(voice);
}
