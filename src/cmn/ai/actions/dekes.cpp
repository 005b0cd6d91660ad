// Least deke tree: held as loaded until the deke tree file has a writer.
#include "cmn/ai/actions/dekes.h"

namespace {
bool loaded = false;
}  // namespace

bool DEKETREE_Load(int) {
  loaded = true;
  return true;
}

bool DEKETREE_IsLoaded() { return loaded; }

void DEKETREE_Free() { loaded = false; }
