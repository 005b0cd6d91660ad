// Least director scripts: no script bank is built yet, so none runs.
#include "cmn/ai/scripts/director_scripts.h"

namespace {
bool loaded = false;
// The selected script's id and index; -1 for none.
int selectedId = -1;
int selectedIndex = -1;
}  // namespace

void SCRIPTS_Load() { loaded = true; }

bool SCRIPTS_IsLoaded() { return loaded; }

void SCRIPTS_UpdateDisplay() {}

void SCRIPTS_Shutdown() {
  loaded = false;
  selectedId = selectedIndex = -1;
}

void DIR_SelectScript(int, int) { selectedId = selectedIndex = -1; }

bool DIR_HasNoScript() { return selectedIndex < 0 && selectedId < 0; }
