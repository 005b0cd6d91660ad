#pragma once
// The print-screen request: the sampler raises it, the input task serves it
// on the main thread by writing the back buffer to the next free numbered
// picture "ZYV%03d.TGA" of the user folder.

// Finds the first free picture number (match start).
void GMFindScreenshotNumber();
// Raised by the sampler on the input thread.
void GMRequestScreenshot();
bool GMScreenshotRequested();
// Writes the picture and clears the request; false when nothing was written.
bool GMServeScreenshotRequest();
// The path the next picture takes.
const char* GMNextScreenshotPath();
