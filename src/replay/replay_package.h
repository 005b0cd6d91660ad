#pragma once
// The replay overlay package as the automatic replays use it: the banner
// shown ends when a replay starts, and the package's message text ("replay")
// shows while the replay plays.

// Ends the banner shown.
void REPLAYPKG_ExpireBanner();
void REPLAYPKG_ShowMessageText();
void REPLAYPKG_HideMessageText();
// Whether the message text shows.
bool REPLAYPKG_MessageShown();
