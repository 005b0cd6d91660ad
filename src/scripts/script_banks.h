#pragma once
// The scripted-scene player's animation banks, as the face animations of the
// body animations name them.

#include <cstdint>

// The bank name of a number: its flat-index member name, 8 decimal digits with
// leading zeros (out holds 9 bytes).
void SCRIPT_FormatBankName(char* out, uint32_t number);
// The resolved animation of entry of the named bank; null when no bank has the name.
const void* SCRIPT_FindBankAnimation(const char* name, int32_t entry);
