#pragma once
// The album, song and band now playing, handed to the front end's pages
// unless the match shows the song itself.

class CSongInfo {
 public:
  // Mode 0: the front end shows the song; 1: the match does.
  static void SetSongMode(int mode);
  static int SongMode();
  static void Update(const char* album, const char* song, const char* band);
};
