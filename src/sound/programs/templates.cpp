// Least program layer: banks carry no program templates yet; a bank that
// lists any is refused, and the runner has nothing to run.
#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/state.h"
#include "sound/programs/programs.h"

bool SND_programscheck(const uint8_t* image, uint32_t) {
  const auto* bank = reinterpret_cast<const SndBank*>(image);
  if (bank->templateCount == 0) return true;
  PRINT_print(SND_PRINT, "SND_programscheck - programs are not run yet\n");
  return false;
}

void SND_programsprepare(SndBank*) {}

void SND_programsrelease(SndBank*) {}

void SND_programsstartrunner() {}

void SND_programsstoprunner() {}
