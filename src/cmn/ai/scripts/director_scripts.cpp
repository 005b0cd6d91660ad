// Least director scripts: no script bank is built yet, so none runs.
#include "cmn/ai/scripts/director_scripts.h"

namespace {
bool loaded = false;
}  // namespace

void SCRIPTS_Load() { loaded = true; }

bool SCRIPTS_IsLoaded() { return loaded; }

void SCRIPTS_UpdateDisplay() {}

void SCRIPTS_Shutdown() { loaded = false; }
