#pragma once
// The environment effect graph: units and connections built from an effect
// description for the output's channel count, run once per mix block over
// the send buffer, each output unit's signal added to its channel and to the
// channels that copy it.
#include <cstddef>
#include <cstdint>

constexpr int FX_IDLEBLOCKS = 3000;
constexpr int FX_SLOTS = 7;
// The delay lines of one graph together take at most this many bytes (over
// 20 seconds of delay at 48 kHz); a description asking for more is refused.
constexpr uint32_t FX_MAXDELAYBYTES = 4u << 20;

// The slot (0: dropped; k: output channel k - 1) of output code c (1..6) for
// a configuration of j channels on an output of n channels.
int FX_slot(int j, int n, int c);
// The channels (bit k: channel k) that also take channel i's signal.
uint32_t FX_copies(int j, int n, int i);

// Builds the graph for an output of channels at rate (any previous graph is
// stopped first); false, with nothing active, when the description is refused
// (its delay lines beyond FX_MAXDELAYBYTES included) or memory ran out.
bool FX_graphbuild(int rate, int channels, const uint8_t* description, size_t size);
// Runs one block: adds the graph's output of count samples (at most 256)
// from send to planes[0..channels-1], then clears the first count floats of
// send. Counts the idle blocks in *idle.
void FX_graphprocess(int count, float* send, float* const* planes, uint32_t* idle);
void FX_graphfree();
bool FX_graphactive();
// The chosen configuration (channels of its section), 0 when inactive.
int FX_graphconfiguration();

// The mixer's effect stage: builds and installs on the running mixer, runs on
// its send buffer, planes and idle counter, removes and frees.
bool SND_graphbuild(int rate, const uint8_t* description, size_t size);
void SND_graphrun(int count);
void SND_graphstop();
void SND_graphfree();
// Applies the stored effect bus record of a class (SNDFX_SOFTWARE builds the
// graph from its description at the output rate when enabled and stops it
// otherwise; the hardware class has no voices here). 0, or -5 when the
// description was refused. The caller holds the library lock.
int SND_effectupdate(int effectClass);
