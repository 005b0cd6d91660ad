#pragma once
// The host's video and input library (SDL2), started once per process and
// shared by the window, the display modes and the input devices. Without a
// display (DISPLAY and WAYLAND_DISPLAY unset) the off-screen video driver is
// used, so a headless run never fails for want of a display; when a display
// is named but cannot be opened, SDL falls back to that driver and the start
// says so on stderr.

namespace host {

// Starts the video subsystem; false when it cannot start.
bool startVideo();
// Starts the joystick and game-controller subsystems; false when they cannot start.
bool startInputDevices();
// True when the video runs on the off-screen driver.
bool videoIsHeadless();
// Ends what the two starts began.
void stopVideo();

}  // namespace host
