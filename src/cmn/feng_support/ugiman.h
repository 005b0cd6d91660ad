#pragma once
// The in-game user-interface manager: the front-end engine's packages used during a match.

void UGIMAN_Init();
bool UGIMAN_IsInitialised();
