#pragma once
// Inside the mixer: the records and slots by voice, shared by its files.

#include "sound/mixer/mixer.h"

MixDriverRecord* MIX_record(int voice);
MixSlot* MIX_slotof(int voice);
// The voice of channel c of the sound of master voice (the master for c = 0
// or a one-channel sound).
int MIX_channelvoice(int voice, int channel);
// Stops a playing or built slot with click removal and frees its units.
void MIX_stopslot(int voice);
// The processor features the kernels were chosen from at the mixer's open.
uint32_t MIX_kernelfeatures();
