#pragma once
// The faceoff: set up at a spot after every stoppage, started by the
// referee's drop (or the restart sequence while the clock is stopped), which
// hands the match to live play.

// Frames the referee waits in the faceoff set-up before the drop.
constexpr int FACEOFF_DROP_FRAMES = 30;
// Frames the restart sequence waits while the clock is stopped.
constexpr int FACEOFF_RESTART_FRAMES = 5;

// The opening faceoff at centre ice.
void FACEOFF_SetOpening();
// Prepares the faceoff record (state 1); 0 first moves the spot to centre ice.
void FACEOFF_Prepare(int keepSpot);
// Marks the faceoff active when the faceoff set-up begins.
void FACEOFF_SetActive();
// The drop: live play begins (GAMEFLOW_BeginPlay) and the faceoff is counted.
void FACEOFF_Start();
// 0 when no faceoff is on.
int FACEOFF_GetState();
int FACEOFF_Count();
// The referee's faceoff handling, each AI frame.
void FACEOFF_Update();
// Platform ticks (3 an AI frame) since the current faceoff's drop.
int FACEOFF_GetElapsed();
// The spot of the current faceoff (centre ice until the spots come with the faceoffs).
float FACEOFF_GetSpotX();
float FACEOFF_GetSpotZ();
// The puck still on the current spot, held for the drop and owned by no one.
void FACEOFF_PlacePuckAtSpot();
// A faceoff is set up and waits for its drop.
bool FACEOFF_IsActive();
// The referee stands ready at the faceoff (cleared at each set-up).
void FACEOFF_SetRefereeReady();
bool FACEOFF_IsRefereeReady();
