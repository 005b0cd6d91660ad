// Least screen transitions: the calls are kept, but nothing is loaded or drawn and no transition ever runs.
#include "camera/screen_transitions.h"

namespace {

struct Transitions {
  HockeyRenderScene* scene = nullptr;
  int preloadKind = 0;
  int type = 0;
};
Transitions t;

}  // namespace

void TRANS_Init(HockeyRenderScene* scene) { t = Transitions{scene, 0, 0}; }

void TRANS_Shutdown() { t = Transitions{}; }

void TRANS_SetPreload(int kind) { t.preloadKind = kind; }

int TRANS_GetPreload() { return t.preloadKind; }

bool TRANS_Load(int, bool) { return false; }

void TRANS_Start(int) {}

void TRANS_Stop() { t.type = 0; }

int TRANS_GetType() { return t.type; }

void TRANS_OnAnimEnd(int) {}

void TRANS_OnEvent(intptr_t, intptr_t, intptr_t, intptr_t) {}

void TRANS_Update() {}
