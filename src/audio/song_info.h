#pragma once
// The artist, title and album now playing, handed to the front end's pages
// (in the order of the audio object's getters) unless the match shows the
// song itself.

class CSongInfo {
 public:
  // Mode 0: the front end shows the song; 1: the match does.
  static void SetSongMode(int mode);
  static int SongMode();
  static void Update(const char* artist, const char* title, const char* album);
};
