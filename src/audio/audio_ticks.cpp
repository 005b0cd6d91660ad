/*
 * Gives the game audio its tick through a replaceable function pointer, TIMER_getticks by default,
 * and the mixer's output frame cut to 32 bits.
 */
#include "audio/audio_ticks.h"

#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"
#include "sound/output/output.h"

namespace {

uint32_t (*tickSource)() = TIMER_getticks;

}  // namespace

uint32_t AUDIO_Ticks() { return tickSource(); }

void AUDIO_SetTickSource(uint32_t (*source)()) { tickSource = source ? source : TIMER_getticks; }

void AUDIO_NamePrintChannel() { PRINT_namechannel(PRINT_AUDIO, "audio"); }

uint32_t AUDIO_OutputFrame() { return static_cast<uint32_t>(SND_outputstate().outputFrame); }
