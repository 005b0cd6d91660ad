#pragma once
// Game file locations: the folders of the game, the install source and the user.

#include <string>

constexpr int FILELOC_USER = 3;

// File-system start-up: the user folder and its sub-folders.
void FILELOC_start();
// The user folder, ending in '/'.
std::string FILELOC_userdir();
// The folder of a location code, ending in '/'.
std::string FILELOC_makepath(int code, bool installSource);
