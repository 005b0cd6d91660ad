// Least scripted-scene banks: no scripted-scene bank is loaded yet, so every name finds nothing.
#include "scripts/script_banks.h"

#include <cstdio>

void SCRIPT_FormatBankName(char* out, uint32_t number) { std::snprintf(out, 9, "%08u", number % 100000000u); }

const void* SCRIPT_FindBankAnimation(const char*, int32_t) { return nullptr; }
