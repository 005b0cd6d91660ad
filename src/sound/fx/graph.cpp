/*
 * Turns an effect description into a network of pulled units and runs it once per mix block.
 * Building picks the section for the channel count, creates its units, records which unit feeds
 * which output slot, links them, and refuses networks that are too large, unstable or circular.
 * Running points the input unit at the send buffer, pulls each occupied slot, mixes the result
 * into its channels and then clears the send buffer. All of this works on one file-wide graph, so
 * a new build discards the old one. The mixer reaches it through a post-mix hook, which is
 * installed after a successful build and removed before the units are freed.
 */
#include "sound/fx/graph.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/dsp/dsp.h"
#include "sound/fx/description.h"
#include "sound/fx/fxunits.h"
#include "sound/mixer/mixer.h"

namespace {

// A graph whose output leaves this range (or is not a number) has run away:
// far beyond the 16-bit scale, it would drown every channel it is added to.
constexpr float kOutputLimit = 1e9f;

// units and silence own their units. slots, input and the links between units only point at them,
// so they must be cleared whenever units is emptied.
struct Graph {
  bool active = false;
  bool runaway = false;  // its output ran out of range: silent until built again
  int channels = 0;
  int configuration = 0;  // j, 1..6
  std::vector<SndUnit*> units;
  SndUnit* slots[FX_SLOTS] = {};
  SndUnit* input = nullptr;
  SndUnit* silence = nullptr;  // feeds every unit left without input A
  float output[SND_BLOCKFRAMES];
  float scratch[SND_SCRATCHFLOATS];
};

Graph graph;

// Slot of codes 1..6 by configuration j and output channels n (index n - 1).
struct SlotRow {
  int j;
  int nFirst;
  int nLast;
  int slot[6];
};
// For j = 3 on 5 channels the row is {2, 1, 4}: code 1 goes to channel 1, code 2 to channel 0 and
// code 3 to channel 3. A 0 drops the code.
constexpr SlotRow slotRows[] = {
    {1, 1, 6, {1, 0, 0, 0, 0, 0}}, {2, 2, 2, {1, 2, 0, 0, 0, 0}}, {2, 3, 4, {1, 3, 0, 0, 0, 0}},
    {2, 5, 6, {1, 4, 0, 0, 0, 0}}, {3, 3, 3, {1, 2, 3, 0, 0, 0}}, {3, 4, 4, {1, 0, 3, 0, 0, 0}},
    {3, 5, 6, {2, 1, 4, 0, 0, 0}}, {4, 4, 4, {1, 2, 3, 4, 0, 0}}, {4, 5, 6, {1, 3, 4, 5, 0, 0}},
    {5, 5, 6, {1, 2, 3, 4, 5, 0}}, {6, 6, 6, {1, 2, 3, 4, 5, 6}},
};

struct CopyRow {
  int j;
  int nFirst;
  int nLast;
  int channel;
  uint32_t also;
};
// For j = 3 on 5 channels, channel 1 is also added to channel 2, and channel 3 to channel 4.
// Together with the slots, three outputs then cover all five channels.
constexpr CopyRow copyRows[] = {
    {1, 2, 2, 0, 0b10},   {1, 3, 3, 0, 0b110},  {1, 4, 4, 0, 0b1110}, {1, 5, 5, 0, 0b11110},
    {1, 6, 6, 0, 0b111110}, {2, 3, 3, 0, 0b10},   {2, 4, 4, 0, 0b10},   {2, 4, 4, 2, 0b1000},
    {2, 5, 6, 0, 0b110},  {2, 5, 6, 3, 0b10000}, {3, 4, 4, 0, 0b10},   {3, 4, 4, 2, 0b1000},
    {3, 5, 6, 1, 0b100},  {3, 5, 6, 3, 0b10000}, {4, 5, 6, 0, 0b10},
};

// Expresses a frequency as a fraction of half the rate: 12000 Hz at 48000 gives 0.5.
float fraction(int hz, int rate) { return 2.0f * static_cast<float>(hz) / static_cast<float>(rate); }

// Null means either that memory ran out or that the kind is unknown, and the caller treats both as
// a failed build.
SndUnit* makeUnit(const FxUnitRecord& record, int rate) {
  const int16_t* p = record.parameter;
  SndUnit* unit = nullptr;
  switch (record.kind) {
    case FXKIND_INPUT:
      return FX_makeinput();
    case FXKIND_ONEPOLE:
      if ((unit = SND_makelowpass())) SND_lowpassset(unit, p[1], rate, p[2]);
      return unit;
    case FXKIND_LOWPASS:
      if ((unit = SND_makeninetap())) SND_fir_lowpassset(unit, fraction(p[0], rate));
      return unit;
    case FXKIND_HIGHPASS:
      if ((unit = SND_makeninetap())) SND_highpassset(unit, fraction(p[0], rate));
      return unit;
    case FXKIND_BANDPASS:
      if ((unit = SND_makeninetap())) SND_bandpassset(unit, fraction(p[1], rate), fraction(p[2], rate));
      return unit;
    case FXKIND_RESONATOR:
      if ((unit = FX_makeresonator())) FX_resonatorset(unit, p[0], p[1], p[2], rate);
      return unit;
    case FXKIND_GAIN:
      return FX_makegain(static_cast<float>(p[0]) / 256.0f);
    case FXKIND_ALLPASS:
      // An all-pass without its delay line is freed here, so the caller sees one kind of failure
      // and never a half-made unit.
      if ((unit = FX_makeallpass()) && !FX_allpassset(unit, p[0], p[1], rate)) {
        SND_freeunit(unit);
        unit = nullptr;
      }
      return unit;
    case FXKIND_SUM:
      return FX_makesum();
    case FXKIND_SPLIT:
      return FX_makesplit();
    default:
      return nullptr;
  }
}

// True when a recursive unit's design keeps its state bounded: the one-pole's
// feedback below 1 in size (or no input reaching it), the resonator's poles
// inside the unit circle (or passing through). Other kinds hold no feedback
// above 1: the all-pass's code is masked to 0..255 (at most 1).
bool runsStable(const FxUnitRecord& record, const SndUnit* unit) {
  if (record.kind == FXKIND_ONEPOLE) {
    const auto* self = reinterpret_cast<const SndLowpass*>(unit);
    return self->b == 0.0f || std::fabs(self->a) < 1.0f;
  }
  if (record.kind == FXKIND_RESONATOR) {
    const auto* self = reinterpret_cast<const FxResonator*>(unit);
    // Both poles of y = b1 y1 - b2 y2 lie inside the unit circle exactly when b2 is below 1 in
    // size and b1 is below 1 + b2 in size. b2 is a square, so its lower bound needs no test. A NaN
    // fails the comparisons and is refused.
    return self->passThrough || (self->b2 < 1.0f && std::fabs(self->b1) < 1.0f + self->b2);
  }
  return true;
}

bool inRange(const float* samples, int count) {
  for (int i = 0; i < count; ++i)
    if (!(std::fabs(samples[i]) <= kOutputLimit)) return false;
  return true;
}

// True when following inputs from some unit comes back to it (a pull would never end).
bool hasCycle(const std::vector<SndUnit*>& units) {
  std::unordered_map<const SndUnit*, int> state;  // 1 on the path, 2 done
  std::vector<std::pair<const SndUnit*, int>> stack;
  for (const SndUnit* root : units) {
    if (state[root] == 2) continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      auto& [unit, next] = stack.back();
      const SndUnit* input = next == 0 ? unit->inputA : next == 1 ? unit->inputB : nullptr;
      // next counts the inputs already tried: 0 for A, 1 for B, 2 for done. It must advance before
      // the push below, because push_back may move the stack and leave unit and next dangling.
      if (next++ >= 2) {
        // Marked before the pop, since unit refers to the entry being removed.
        state[unit] = 2;
        stack.pop_back();
        continue;
      }
      if (!input) continue;
      int& seen = state[input];
      if (seen == 1) return true;
      if (seen == 0) {
        seen = 1;
        stack.push_back({input, 0});
      }
    }
  }
  return false;
}

}  // namespace

int FX_slot(int j, int n, int c) {
  if (c < 1 || c > 6) return 0;
  for (const SlotRow& row : slotRows)
    if (row.j == j && n >= row.nFirst && n <= row.nLast) return row.slot[c - 1];
  return 0;
}

uint32_t FX_copies(int j, int n, int i) {
  for (const CopyRow& row : copyRows)
    if (row.j == j && n >= row.nFirst && n <= row.nLast && row.channel == i) return row.also;
  return 0;
}

// Also the way out of a failed build: it resets every field that a partial build may have set,
// except the audio buffers, which are rewritten before they are read.
void FX_graphfree() {
  for (SndUnit* unit : graph.units) SND_freeunit(unit);
  graph.units.clear();
  SND_freeunit(graph.silence);
  graph.silence = nullptr;
  std::memset(graph.slots, 0, sizeof(graph.slots));
  graph.input = nullptr;
  graph.active = false;
  graph.runaway = false;
  graph.configuration = 0;
  graph.channels = 0;
}

bool FX_graphactive() { return graph.active; }
int FX_graphconfiguration() { return graph.active ? graph.configuration : 0; }

bool FX_graphbuild(int rate, int channels, const uint8_t* data, size_t size) {
  FX_graphfree();
  if (rate <= 0 || channels < 1 || channels > FX_CONFIGURATIONS) {
    PRINT_print(SND_PRINT, "FX_graphbuild - rate %d, %d channels\n", rate, channels);
    return false;
  }
  FxDescription description;
  if (!FX_read(data, size, &description)) return false;
  // Falls back to the largest filled section that is not above the channel count: on 6 channels
  // with only sections 4 and 2 filled, j becomes 4. If no section has units, j ends at 1 and the
  // graph is active but adds nothing.
  int j = channels;
  while (j > 1 && description.sections[j - 1].units.empty()) --j;
  // Set before any unit exists, so every failure from here on has to go through FX_graphfree.
  graph.active = true;
  graph.channels = channels;
  graph.configuration = j;
  const FxSection& section = description.sections[j - 1];
  // Summed before anything is allocated. An all-pass of 1000 ms at 48000 takes 47984 samples, or
  // 191936 bytes, so 21 of them fit the limit and a 22nd is refused.
  uint64_t delayBytes = 0;
  for (const FxUnitRecord& record : section.units)
    if (record.kind == FXKIND_ALLPASS) delayBytes += sizeof(float) * uint64_t(FX_allpasslength(record.parameter[1], rate));
  if (delayBytes > FX_MAXDELAYBYTES) {
    PRINT_print(SND_PRINT, "FX_graphbuild - delay lines of %llu bytes in configuration %d, more than %u\n",
                static_cast<unsigned long long>(delayBytes), j, FX_MAXDELAYBYTES);
    FX_graphfree();
    return false;
  }
  for (const FxUnitRecord& record : section.units) {
    SndUnit* unit = makeUnit(record, rate);
    if (!unit) {
      PRINT_print(SND_PRINT, "FX_graphbuild - no memory for a unit of kind %d\n", record.kind);
      FX_graphfree();
      return false;
    }
    // Stored before the stability check so that FX_graphfree can release it. Units keep the order
    // of section.units, and the connections and the silence pass index both lists alike.
    graph.units.push_back(unit);
    if (!runsStable(record, unit)) {
      PRINT_print(SND_PRINT, "FX_graphbuild - configuration %d: unit %zu (kind %d, parameters %d %d %d) is unstable\n", j,
                  graph.units.size() - 1, record.kind, record.parameter[0], record.parameter[1], record.parameter[2]);
      FX_graphfree();
      return false;
    }
    int first;
    int second;
    FX_outputcodes(record, description.version, &first, &second);
    for (int code : {first, second})
      if (code != 0) {
        // When two units claim the same slot, the later one takes it.
        const int slot = FX_slot(j, channels, code);
        if (slot != 0) graph.slots[slot] = unit;
      }
    // Only the first input unit receives the send signal. Further ones keep a null source and give
    // silence.
    if (record.kind == FXKIND_INPUT && !graph.input) graph.input = unit;
  }
  // A connection to an input already taken is ignored.
  for (const FxConnection& link : section.connections)
    SND_connectunits(graph.units[link.source], link.sourceOutput, graph.units[link.destination],
                     link.destinationInput);
  if (hasCycle(graph.units)) {
    PRINT_print(SND_PRINT, "FX_graphbuild - the connections form a loop\n");
    FX_graphfree();
    return false;
  }
  // A unit left without input A pulls silence rather than nothing.
  for (size_t u = 0; u < graph.units.size(); ++u) {
    if (section.units[u].kind == FXKIND_INPUT || graph.units[u]->inputA) continue;
    // One silent input can serve many units, because it holds no source and its state never
    // changes.
    if (!graph.silence && !(graph.silence = FX_makeinput())) {
      PRINT_print(SND_PRINT, "FX_graphbuild - no memory for a silent input\n");
      FX_graphfree();
      return false;
    }
    graph.units[u]->inputA = graph.silence;
  }
  return true;
}

void FX_graphprocess(int count, float* send, float* const* planes, uint32_t* idle) {
  if (!graph.active || count <= 0) return;
  if (count > SND_BLOCKFRAMES) count = SND_BLOCKFRAMES;
  // Stops at the limit, so the counter cannot wrap. With blocks of 256 samples at 48 kHz, 3000
  // blocks are 16 seconds.
  if (*idle < FX_IDLEBLOCKS) ++*idle;
  // The send buffer is cleared even when the graph does not run, or the sends of later blocks
  // would pile up on old ones.
  if (*idle >= FX_IDLEBLOCKS || graph.units.empty() || graph.runaway) {
    std::memset(send, 0, sizeof(float) * count);
    return;
  }
  // The input unit reads straight from send, so send must not be cleared until all slots have been
  // pulled.
  if (graph.input) FX_inputfrom(graph.input, send, count);
  uint32_t served = 0;
  for (int i = 0; i < graph.channels; ++i) {
    // Channels already filled as copies of an earlier one are passed over, so they do not receive
    // a second signal.
    if (served & (1u << i)) continue;
    SndUnit* unit = graph.slots[i + 1];
    const uint32_t targets = (1u << i) | FX_copies(graph.configuration, graph.channels, i);
    served |= targets;
    if (!unit || unit->process(unit, count, graph.scratch, graph.output, i + 1) <= 0) continue;
    // The bad block is dropped for this channel, while channels mixed earlier in the loop keep
    // theirs. The break still reaches the clearing of send.
    if (!inRange(graph.output, count)) {
      PRINT_print(SND_PRINT, "FX_graphprocess - the graph's output for channel %d ran out of range; "
                  "the effect is silent until it is built again\n", i);
      graph.runaway = true;
      break;
    }
    for (int k = 0; k < graph.channels; ++k)
      if (targets & (1u << k)) SND_mixadd(count, 1.0f, graph.output, planes[k]);
  }
  std::memset(send, 0, sizeof(float) * count);
}

bool SND_graphbuild(int rate, const uint8_t* description, size_t size) {
  // Takes the old graph off the mixer first, so the hook never runs on units that are being
  // replaced.
  SND_graphstop();
  if (!FX_graphbuild(rate, MIX_planecount(), description, size)) return false;
  // Starts at the idle limit, so the new graph does no work until the counter has been lowered.
  MIX_effectidle = FX_IDLEBLOCKS;
  MIX_setpostmix(SND_graphrun);
  return true;
}

void SND_graphrun(int count) {
  float* planes[FX_CONFIGURATIONS] = {};
  for (int i = 0; i < graph.channels; ++i) planes[i] = MIX_planebuffer(i);
  float* send = MIX_sendbuffer();
  if (!send) return;
  // All planes are checked before the graph runs, since FX_graphprocess mixes into them without a
  // test.
  for (int i = 0; i < graph.channels; ++i)
    if (!planes[i]) return;
  FX_graphprocess(count, send, planes, &MIX_effectidle);
}

void SND_graphstop() {
  if (!graph.active) return;
  // The hook goes before the units, so the mixer cannot call into freed ones.
  MIX_setpostmix(nullptr);
  SND_graphfree();
}

void SND_graphfree() { FX_graphfree(); }

int SND_effectupdate(int effectClass) {
  const MixEffectBus* bus = MIX_effectbus(effectClass);
  // Hardware voices are not configured: their reverb presets have nothing to set.
  if (!bus || effectClass != SNDFX_SOFTWARE) return 0;
  if (!bus->enable) {
    SND_graphstop();
    return 0;
  }
  if (!SND_graphbuild(MIX_outputrate(), static_cast<const uint8_t*>(bus->description), bus->descriptionSize)) {
    // SND_graphbuild has already stopped the previous graph, so a refused description leaves no
    // effect running rather than the old one.
    PRINT_print(SND_PRINT, "SND_effectupdate - the effect description was refused; no environment effect runs\n");
    return SNDERR_NOTAVAILABLE;
  }
  return 0;
}
