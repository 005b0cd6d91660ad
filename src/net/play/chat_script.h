#pragma once
// A chat typed by script in a network match, for runs without a keyboard:
// with the run setting GELVARO_NET_CHAT=TEXT, the chat window opens over the
// match on page 0 (the network pause screen's two panels), TEXT is typed one
// key a frame through the in-game key ring and confirmed with Enter, and
// every change of the window's message list is printed on the "net" channel
// ("chat: NAME: TEXT"). The window closes after NETCHAT_SCRIPT_FRAMES frames.
// As with a keyboard, only a letter or digit starts a line.

#include <cstdint>

constexpr const char* NETCHAT_SETTING = "GELVARO_NET_CHAT";
// The frame of the menu toolkit at which the window opens, and how long it stays.
constexpr int NETCHAT_OPEN_FRAME = 30;
constexpr int NETCHAT_SCRIPT_FRAMES = 900;
// The longest scripted line (the window's own limit).
constexpr int NETCHAT_MOST_CHARS = 50;

// Starts the script with text (null or empty: the run setting's); false when
// there is nothing to type. Runs from page 0's callbacks.
bool NETCHAT_StartScript(const char* text);
// Closes the window and stops the script (the match end).
void NETCHAT_StopScript();
bool NETCHAT_ScriptRunning();
