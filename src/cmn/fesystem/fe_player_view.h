#pragma once
// One frame of the front end's player as the create-player screen frames
// it: a camera in front of the player (who faces +x, y up), a little above
// his waist and looking slightly down, over a dark blue-grey background.

class FEPlayerManager;

// Draws the manager's player into a width x height viewport of the render
// device's back buffer; present shows the frame, as a running screen does
// (the device's per-frame buffers start afresh); the last frame of a picture
// is left unshown, so the back buffer keeps it to be read.
void FEPLAYER_DrawFrame(FEPlayerManager& manager, int width, int height, bool present);
// The same frame with nothing in it (the screen before its player arrives).
void FEPLAYER_DrawEmptyFrame(int width, int height, bool present);

// What the front end's player needs around it, headless: the game heap, the
// settings' game folder (gameFolder, its last slash added), file locations,
// the asynchronous loader, the render device at width x height, the
// animation heap and the event manager. False when the device cannot start.
bool FEPLAYER_StartHeadless(const char* gameFolder, int width, int height);
// Takes down what FEPLAYER_StartHeadless started, the manager first.
void FEPLAYER_StopHeadless();
