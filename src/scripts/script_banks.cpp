// Least scripted-scene banks: the animations a script's members hold are not
// read yet, so every name finds nothing.
#include "scripts/script_banks.h"

#include "scripts/script_bank.h"

void SCRIPT_FormatBankName(char* out, uint32_t number) {
  SCRIPT_FormatMemberName(out, static_cast<int32_t>(number % 100000000u));
}

const void* SCRIPT_FindBankAnimation(const char*, int32_t) { return nullptr; }
