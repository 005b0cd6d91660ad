#pragma once
// The main window and the display modes around the front end and the match.

// Creates and registers the main window and its message pump; returns 1.
int APP_startdisplay();
// Switches to the match display; returns 1.
int APP_setdisplaymode(int width, int height);
// Back to the front end's 800 x 600; returns 1.
int APP_restoredisplay();
// Installs the shell's activation and close handlers.
void APP_setwindowhandlers();
// True while the game is in the foreground with its main window registered.
bool hasmainwindow();
// The periodic task that pumps window messages; returns 0.
int APP_pumpmessages(int argument, int ticksLate);

struct DisplayState {
  int width;
  int height;
  bool matchDisplay;
};
DisplayState APP_displaystate();
