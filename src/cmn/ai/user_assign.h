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
