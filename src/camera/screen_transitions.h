#pragma once
// Screen transitions between camera shots, as the camera manager and the
// hockey scene drive them.

#include <cstdint>

class HockeyRenderScene;

// With the scene the transitions draw in (null: none).
void TRANS_Init(HockeyRenderScene* scene);
void TRANS_Shutdown();
// The kind the next freeze preloads (0 none).
void TRANS_SetPreload(int kind);
int TRANS_GetPreload();
// Loads a kind, making it current when asked; true when it is ready.
bool TRANS_Load(int kind, bool makeCurrent);
void TRANS_Start(int kind);
// The running transition stops drawing at once.
void TRANS_Stop();
// The running transition's kind, 0 when none runs.
int TRANS_GetType();
void TRANS_OnAnimEnd(int kind);
void TRANS_OnEvent(intptr_t contextValue, intptr_t contextPointer, intptr_t kind, intptr_t argument);
// The running transition's per-frame step, while the main viewport is drawn.
void TRANS_Update();
