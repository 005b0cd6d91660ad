#pragma once
// The teams' momentum values.

void MOMENTUM_Clear();
// The momentum update, each AI frame.
void MOMENTUM_Update();
float MOMENTUM_Get(int team);
