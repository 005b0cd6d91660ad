#pragma once
// Input devices: keyboard, mouse and joysticks.

// Creates the devices.
void INPUT_start();
// Calls the installed poll function; 0 when there is nothing left to poll.
int INPUT_poll();
