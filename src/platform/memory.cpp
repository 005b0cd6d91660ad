// Least memory categories: records which phases are taken; there is no game heap
// yet, so every allocation still comes from the C library.
#include "platform/memory.h"

#include "platform/print.h"

namespace {

bool started = false;
unsigned activePhases = 0;

bool validPhase(int phase) { return phase >= 0 && phase <= 2; }

}  // namespace

bool CNSMem::Init() {
  started = true;
  PRINT_print(PRINT_MEMORY, "CNSMem::Init\n");
  return true;
}

bool CNSMem::Get(int phase) {
  if (started && validPhase(phase)) activePhases |= 1u << phase;
  return false;
}

void CNSMem::Release(int phase) {
  if (validPhase(phase)) activePhases &= ~(1u << phase);
}

void CNSMem::Destroy() {
  activePhases = 0;
  started = false;
}

bool CNSMem::IsActive(int phase) { return validPhase(phase) && (activePhases & (1u << phase)); }
