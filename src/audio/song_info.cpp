#include "audio/song_info.h"

#include "platform/app/frontend.h"

namespace {
int songMode = 0;
}

void CSongInfo::SetSongMode(int mode) { songMode = mode; }

int CSongInfo::SongMode() { return songMode; }

void CSongInfo::Update(const char* album, const char* song, const char* band) {
  if (songMode == 0) FEHOST_songinfochanged(album, song, band);
}
