#pragma once
// What the settings hand to a match at its start: the engine preferences, the
// render options, and the camera hot keys.

// Fills the engine preferences and the render options from the settings and
// the match set-up.
void ENGINE_GetGamePrefs();
// Installs the camera hot keys in the in-game menus' key table: Ctrl+F1 to
// Ctrl+F6 choose a camera, Tab reverses camera 0.
void APP_registercamerakeys();
