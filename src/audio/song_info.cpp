#include "audio/song_info.h"

#include "platform/app/frontend.h"

namespace {
int songMode = 0;
}

void CSongInfo::SetSongMode(int mode) { songMode = mode; }

int CSongInfo::SongMode() { return songMode; }

void CSongInfo::Update(const char* artist, const char* title, const char* album) {
  if (songMode == 0) FEHOST_songinfochanged(artist, title, album);
}
