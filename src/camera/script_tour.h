#pragma once
// Game-flow state 11: the director's scripts played one after another. While
// the state runs, the match's tacticians are held, the director's frame
// updates the playing script and its panel is shown. Each script plays its
// steps (as many as its entry value, at least one) with the line-up built for
// it; then the next script number follows, 96 wrapping to 0.

#include <cstdint>

constexpr int GF11_SCRIPTS = 97;

struct ScriptTourState {
  int32_t index = 0;      // the script number, 0..96
  int32_t parameter = 0;  // every parameter word of the request
  int32_t step = 0;       // the argument of the last start
  int32_t slot = -1;      // the director script slot holding the request, -1 none
  int32_t started = 0;    // scripts loaded into a slot since the state was entered
};

void GF11_Enter();
bool GF11_Update();
void GF11_Exit();
const ScriptTourState& GF11_GetState();
// Registers the three steps with the game flow (the camera's match start).
void GF11_Install();
void GF11_Uninstall();
