#pragma once
// The hits CPuckReceive::OnHit took from the holder: how many, and the type of the last (-1 none).

#include <cstdint>

int32_t PUCK_GetHitCount();
int32_t PUCK_GetLastHitType();
