// Feeds saved league files to the league file reader: the first byte picks
// the league type (its low bits) and whether the checksum is mended first (its
// top bit), so most mutations get past the checksum to the directory and the
// table images. Every table a file puts in is read back as an image, then the
// slot is emptied for the next input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/db_/db_league_file.h"
#include "cmn/db_/db_manager.h"
#include "tdb/engine.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_image.h"

namespace {

void mendChecksum(std::vector<uint8_t>& file) {
  if (file.size() < 4) return;
  uint32_t sum = 0;
  for (size_t i = 4; i < file.size(); ++i) sum += file[i];
  for (int i = 0; i < 4; ++i) file[i] = uint8_t(sum >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] { return TDB_Init(nullptr) == TDB_OK; }();
  if (!started || size < 1) return 0;
  TDB_OpenSlot(DB_SLOT_ID, 0);
  dbManager::Acquire();
  const int type = data[0] % DB_LEAGUE_FILE_TYPES;
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 0x80) mendChecksum(file);
  dbLeagueFile reader;
  if (reader.ApplyImage(type, file.data(), uint32_t(file.size()))) {
    int count = 0;
    const TdbCode* list = dbLeagueFile_Tables(type, &count);
    std::vector<uint8_t> copy;
    for (int i = 0; i < count; ++i) {
      uint32_t bytes = 0;
      if (TDB_CopyTableImage(DB_SLOT_ID, list[i], nullptr, 0, &bytes) != TDB_OK) continue;
      copy.resize(bytes);
      TDB_CopyTableImage(DB_SLOT_ID, list[i], copy.data(), copy.size(), &bytes);
    }
  }
  dbManager::Release();
  TDB_CloseSlot(DB_SLOT_ID);
  return 0;
}
