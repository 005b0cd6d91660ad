#pragma once
// The skater records in the state streams: each of the 41 records describes
// itself under the name "Skater" with 34 fields (mask 3): the two player links
// as skater handles (kind 14), the 21 ints from the counter to the six values,
// energy, the four-frame counter, the frames on the ice, the two flags, the
// float, the three rating arrays and the two bytes.

#include <cstddef>

#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/state_stream.h"

constexpr int SKATER_STATE_FIELDS = 38;
constexpr int32_t SKATER_HANDLE_KIND = 14;

// The records' field lists, built once (true when they are in place).
bool SKATER_CreateStateBlocks();
void SKATER_FreeStateBlocks();
// The record's state block; null for a record that is not one of the 41 or
// before the blocks are built.
CStateBlock* SKATER_StateBlock(const Skater* record);
// Writes, reads back or compares the record in the stream.
bool SKATER_DumpState(Skater* record, CDesyncChecker* stream);
// Reads only the energy field back from where the stream last wrote the record.
bool SKATER_RestoreEnergy(Skater* record, CDesyncChecker* stream);
