#pragma once
// User-to-player assignment as the controller commands reach it.

#include <cstdint>

constexpr int USERASS_COMMAND_BYTES = 204;

// Takes a user-assignment command record of size bytes; false for an empty
// or oversized record.
bool USERASS_HandleCommand(const uint8_t* record, int size);
// The last record taken (its size in *size) and the number taken.
const uint8_t* USERASS_LastCommand(int* size);
int USERASS_CommandCount();
void USERASS_Reset();

constexpr int USERASS_CONTROLLER_SLOTS = 12;

// The match start: no commands taken, every controller slot's word cleared.
void USERASS_Init();
// Each AI frame before the clock: the slot bookkeeping, then the control hand-over.
void USERASS_UpdateSlots();
// Each AI frame after the players' step.
void USERASS_Update();
// Clears the one 32-bit word of each of the 12 controller slots.
void USERASS_ClearControllerWords();
int32_t USERASS_ControllerWord(int slot);
void USERASS_SetControllerWord(int slot, int32_t value);
