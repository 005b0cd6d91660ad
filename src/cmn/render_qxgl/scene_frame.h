#pragma once
// The least hockey render scene's frame: one screen viewport over a scene of
// the rink seen from above centre ice.

// Draws one frame (begun and ended through the render facade); the first
// call builds the camera, the viewport and the scene. Nothing before the
// render facade is up. With GELVARO_SCREENSHOT=<frame>:<file> the back
// buffer of that frame (counted from 1) is written as a TGA picture.
void RENDER_SceneFrame();
// Frees what the first frame built (the match ends); the next frame builds it again.
void RENDER_SceneRelease();
// Frames drawn since the scene was built, for tests.
int RENDER_SceneFrameCount();
