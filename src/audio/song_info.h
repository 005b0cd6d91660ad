#pragma once
// The group, song and album now playing. In the front end (song mode 0) the
// texts go to the front end's pages ("SongInfoChanged") and nothing is kept;
// during a match (mode 1) they are kept for the in-game now-playing tab.

class CSongInfo {
 public:
  static constexpr int kTextBytes = 64;  // 63 characters and the terminator

  static void SetSongMode(int mode);
  static int SongMode();
  // A missing text is kept as an empty one; longer texts are cut at 63 characters.
  static void Update(const char* group, const char* song, const char* album);
  static const char* GetGroup();
  static const char* GetSong();
  static const char* GetAlbum();
  // Back to "QXNONE" (a new run).
  static void Reset();
};
