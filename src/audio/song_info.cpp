/*
 * Update either passes the texts straight on (mode 0) or stores them in static buffers, whose
 * addresses the getters return, so the text behind a getter's pointer changes with the next stored
 * Update or Reset.
 */
#include "audio/song_info.h"

#include <cstring>

#include "platform/app/frontend.h"

namespace {

constexpr const char* kNone = "QXNONE";

int songMode = 0;
char texts[3][CSongInfo::kTextBytes] = {"QXNONE", "QXNONE", "QXNONE"};

void keep(char (&out)[CSongInfo::kTextBytes], const char* text) {
  // Emptied first so that strncat acts as a bounded copy that is always terminated.
  out[0] = 0;
  if (text) std::strncat(out, text, CSongInfo::kTextBytes - 1);
}

}  // namespace

void CSongInfo::SetSongMode(int mode) { songMode = mode; }

int CSongInfo::SongMode() { return songMode; }

void CSongInfo::Update(const char* group, const char* song, const char* album) {
  if (songMode == 0) {
    FEHOST_songinfochanged(group ? group : "", song ? song : "", album ? album : "");
    return;
  }
  keep(texts[0], group);
  keep(texts[1], song);
  keep(texts[2], album);
}

const char* CSongInfo::GetGroup() { return texts[0]; }
const char* CSongInfo::GetSong() { return texts[1]; }
const char* CSongInfo::GetAlbum() { return texts[2]; }

void CSongInfo::Reset() {
  for (char(&text)[kTextBytes] : texts) keep(text, kNone);
  songMode = 0;
}
