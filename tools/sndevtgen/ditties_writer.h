#pragma once
// Writes "DITTIES.DAT" (the 45 categories' song positions in the archive) and
// "DITTIES.NFO" (each song's group, title and album), as src/audio/music_cues.h
// describes them.

#include <cstdint>
#include <string>
#include <vector>

namespace sndevtgen {

struct DittyText {
  uint32_t key;  // the song's position in the archive
  std::string group, song, album;  // at most 63 characters each are kept
};

// lists: one list of positions per category (45 of them for a loadable file).
std::vector<uint8_t> WriteDittyList(const std::vector<std::vector<uint32_t>>& lists);
std::vector<uint8_t> WriteDittyTexts(const std::vector<DittyText>& texts);

}  // namespace sndevtgen
