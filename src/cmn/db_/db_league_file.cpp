/*
 * Saves and loads leagues as single files of table images, and lists, deletes and examines those
 * files. Save has BuildImage measure and copy the tables of a type's list into one block, writes
 * that to a temporary file and swaps it in. Load reads a file in pieces and gives it to
 * ApplyImage, which checks it before touching a table and undoes its puts when a table is refused.
 * Both hold the manager's slot and pause its stats indexes while they handle images. The open
 * file, the callbacks and the folder search are process-wide, so operations must not overlap.
 */
#include "cmn/db_/db_league_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileapi.h"
#include "platform/files/file_find.h"
#include "platform/files/fileloc.h"
#include "platform/files/rawfile.h"
#include "platform/runtime/print.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_image.h"

namespace {

constexpr TdbCode code(const char (&stored)[5]) { return TDB_StoredCode(stored); }

// The order of each list is part of the file format: ApplyImage compares directory entry i with
// list entry i, so adding, removing or moving a code makes existing files of that type refused.
constexpr TdbCode LIST_E[] = {code("CARE"), code("CGAI"), code("CPAI"), code("CPBT"), code("CTEA"),
                              code("AREN"), code("ETST"), code("FREE"), code("GMHF"), code("OPTS"),
                              code("PLAY"), code("ROST"), code("RULE"), code("STAT"), code("TEAM"),
                              code("TWKS"), code("UNLO"), code("DGAI"), code("DPAI"), code("DPBT")};
constexpr TdbCode LIST_L[] = {code("LARE"), code("LAWA"), code("LCAT"), code("LGAI"), code("LPAI"), code("LCPT"),
                              code("LCTT"), code("LFRE"), code("LGPS"), code("LGST"), code("LNWS"), code("LOPT"),
                              code("LPLA"), code("LPPS"), code("LPSS"), code("LROS"), code("LRUL"), code("LSCH"),
                              code("LSTA"), code("LTEA"), code("LTPS"), code("LTRA"), code("LTSK"), code("LTSS"),
                              code("LTST"), code("LTWK")};
// LIST_L without LPSS and LTSS.
constexpr TdbCode LIST_P[] = {code("LARE"), code("LAWA"), code("LCAT"), code("LGAI"), code("LPAI"), code("LCPT"),
                              code("LCTT"), code("LFRE"), code("LGPS"), code("LGST"), code("LNWS"), code("LOPT"),
                              code("LPLA"), code("LPPS"), code("LROS"), code("LRUL"), code("LSCH"), code("LSTA"),
                              code("LTEA"), code("LTPS"), code("LTRA"), code("LTSK"), code("LTST"), code("LTWK")};
// LIST_L with GMDA, LDP_, LPRA, LRBT, LRGA and LRPA added. Its 32 tables fill the directory, so
// one more would need more entries and a longer header.
constexpr TdbCode LIST_D[] = {code("GMDA"), code("LARE"), code("LAWA"), code("LCAT"), code("LGAI"), code("LPAI"),
                              code("LCPT"), code("LCTT"), code("LDP_"), code("LFRE"), code("LGPS"), code("LGST"),
                              code("LNWS"), code("LOPT"), code("LPLA"), code("LPPS"), code("LPSS"), code("LPRA"),
                              code("LRBT"), code("LRGA"), code("LRPA"), code("LROS"), code("LRUL"), code("LSCH"),
                              code("LSTA"), code("LTEA"), code("LTPS"), code("LTRA"), code("LTSK"), code("LTSS"),
                              code("LTST"), code("LTWK")};
// BuildImage writes entry i at i * 16 into a directory of fixed size without a bound check, so a
// list may not outgrow 32 codes.
static_assert(std::size(LIST_E) == 20 && std::size(LIST_L) == 26 && std::size(LIST_P) == 24 &&
              std::size(LIST_D) == 32);

// Indexed by league type. Each extension has four characters with its dot, and GetName relies on
// that when it cuts four characters off a found name.
constexpr const char* EXTENSIONS[DB_LEAGUE_FILE_TYPES] = {".exh", ".sea", ".pla", ".tou", ".int",
                                                           ".dyn", ".swd", ".fin", ".ger"};
constexpr uint32_t ENTRY_BYTES = 16;
constexpr uint32_t READ_PIECE = 1u << 16;
constexpr int PRIORITY = FILE_CALL_PRIORITY;
constexpr size_t NAME_LIMIT = 200;

// The default callbacks' one handle and position.
struct {
  int32_t handle = 0;
  uint32_t position = 0;
} file;

int fileExists(const char* name) { return FILE_existsqueued(name, PRIORITY) ? 0 : DB_LEAGUE_FILE_FAILED; }

int fileOpen(const char* name, int mode) {
  file.position = 0;
  return FILE_open(name, mode == 1 ? FILE_READONLY : FILE_SAVE_FLAGS, PRIORITY, &file.handle) ? 0
                                                                                             : DB_LEAGUE_FILE_FAILED;
}

// A short count is no failure here, because Load recognises the end of the file by it; only a
// negative result of FILE_read is.
int fileRead(void* buffer, uint32_t n, uint32_t* count) {
  const int32_t moved = FILE_read(file.handle, int32_t(file.position), buffer, int32_t(n), PRIORITY);
  *count = moved > 0 ? uint32_t(moved) : 0;
  file.position += *count;
  return moved < 0 ? DB_LEAGUE_FILE_FAILED : 0;
}

// Unlike a read, a write that moves fewer bytes than asked is a failure. The position still
// advances by what was moved.
int fileWrite(const void* buffer, uint32_t n, uint32_t* count) {
  const int32_t moved = FILE_write(file.handle, int32_t(file.position), buffer, int32_t(n), PRIORITY);
  *count = moved > 0 ? uint32_t(moved) : 0;
  file.position += *count;
  return *count == n ? 0 : DB_LEAGUE_FILE_FAILED;
}

int fileClose() {
  const bool closed = FILE_close(file.handle, PRIORITY);
  file.handle = 0;
  return closed ? 0 : DB_LEAGUE_FILE_FAILED;
}

int fileRemove(const char* name) { return FILE_deletequeued(name, PRIORITY) ? 0 : DB_LEAGUE_FILE_FAILED; }

int fileReplace(const char* temporary, const char* name) {
  return FILE_replace(temporary, name) ? 0 : DB_LEAGUE_FILE_FAILED;
}

constexpr dbLeagueFileOps DEFAULT_OPS = {fileExists, fileOpen, fileRead, fileWrite, fileClose, fileRemove, fileReplace};
// Save, Load, Delete and IsMissing go through this pointer. Stat, Modified, Created and the folder
// search call the file API directly, so installed callbacks do not reach them.
const dbLeagueFileOps* ops = &DEFAULT_OPS;

// Shared by Count, GetName and the public search functions: calling one of them inside another's
// search loop ends the outer search.
FileFindRecord search{};

// Puts the value together byte by byte, so alignment and the machine's byte order do not matter:
// 04 02 00 00 gives 4 + 2 * 256 = 516.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

// The sum wraps at 32 bits for large files; saving and loading wrap alike, so the comparison still
// holds. It does not depend on the order of the bytes.
uint32_t byteSum(const uint8_t* begin, const uint8_t* end) {
  uint32_t sum = 0;
  for (const uint8_t* p = begin; p < end; ++p) sum += *p;
  return sum;
}

std::string saveFolder() { return FILELOC_makepath(FILELOC_DB, false); }

// A league name is the user's text: it names a file in the save folder and
// nothing else, so separators, drive letters, wildcards and dot names are
// refused.
bool validName(const char* caller, const char* name) {
  const size_t length = name ? std::strlen(name) : 0;
  bool valid = length > 0 && length <= NAME_LIMIT && name[0] != '.';
  for (size_t i = 0; valid && i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    valid = c >= 0x20 && c != '/' && c != '\\' && c != ':' && c != '*' && c != '?';
  }
  if (!valid) PRINT_print(PRINT_DATABASE, "%s - refused league name \"%s\"\n", caller, name ? name : "(none)");
  return valid;
}

bool validType(const char* caller, int type) {
  if (type >= 0 && type < DB_LEAGUE_FILE_TYPES) return true;
  PRINT_print(PRINT_DATABASE, "%s - unknown league type %d\n", caller, type);
  return false;
}

// Type and name must have passed validType and validName: the type indexes EXTENSIONS unchecked
// and the name is joined to the folder as it stands.
std::string filePath(int type, const char* name) { return saveFolder() + name + EXTENSIONS[type]; }

// Needs a capacity of at least 1, as the last byte is kept for the zero: "Cup99" into 4 bytes
// becomes "Cup".
void copyName(const char* from, size_t length, char* out, size_t capacity) {
  const size_t n = std::min(length, capacity - 1);
  std::memcpy(out, from, n);
  out[n] = 0;
}

// Drops the manager's stats indexes while images are taken or put, and
// makes them again afterwards.
class StatsIndexPause {
 public:
  // Remembers whether indexes were in use, so that the destructor posts a begin only to match the
  // end posted here and the manager's use count comes out even.
  StatsIndexPause() : active(dbManager::StatsIndexCount() > 0) {
    if (active) EVMGR_post(DB_EVENT_END_STATS_INDEXES, true);
  }
  ~StatsIndexPause() {
    if (active) EVMGR_post(DB_EVENT_BEGIN_STATS_INDEXES, true);
  }
  StatsIndexPause(const StatsIndexPause&) = delete;
  StatsIndexPause& operator=(const StatsIndexPause&) = delete;

 private:
  bool active;
};

// Holds the manager's slot current for one operation.
struct ManagerHold {
  ManagerHold() { dbManager::Acquire(); }
  ~ManagerHold() { dbManager::Release(); }
};

// A table's image as the slot holds it now; empty when it has none.
std::vector<uint8_t> currentImage(int32_t slot, TdbCode table) {
  // The first copy call has no buffer and only asks for the size; the second fills the image. If
  // either fails the vector is empty, which ApplyImage takes as a table that was not there.
  uint32_t size = 0;
  std::vector<uint8_t> image;
  if (TDB_CopyTableImage(slot, table, nullptr, 0, &size) != TDB_OK || size == 0) return image;
  image.resize(size);
  if (TDB_CopyTableImage(slot, table, image.data(), image.size(), &size) != TDB_OK) image.clear();
  return image;
}

}  // namespace

const dbLeagueFileOps& dbLeagueFile_DefaultOps() { return DEFAULT_OPS; }

void dbLeagueFile_SetOps(const dbLeagueFileOps* replacement) { ops = replacement ? replacement : &DEFAULT_OPS; }

const TdbCode* dbLeagueFile_Tables(int type, int* count) {
  const TdbCode* list = nullptr;
  size_t n = 0;
  switch (type) {
    case 0: list = LIST_E, n = std::size(LIST_E); break;
    case 2: list = LIST_P, n = std::size(LIST_P); break;
    case 5: list = LIST_D, n = std::size(LIST_D); break;
    // These types share a list, so their files have the same layout and differ only in extension
    // and in the type passed by the caller.
    case 1: case 3: case 4: case 6: case 7: case 8: list = LIST_L, n = std::size(LIST_L); break;
    default: break;
  }
  if (count) *count = int(n);
  return list;
}

// Works in two passes: the first measures the tables and writes the directory, the second copies
// the images to the offsets it gave. The outputs are set only at the very end, so a caller sees
// null and 0 after a failure and has nothing to free.
bool dbLeagueFile::BuildImage(int type, uint8_t** image, uint32_t* size) {
  *image = nullptr;
  *size = 0;
  const TdbCode* list = dbLeagueFile_Tables(type, &tableCount);
  if (!list) return false;
  leagueType = type;
  // Declared before the pause and so destroyed after it: on each return path the indexes come back
  // while the slot is still held.
  ManagerHold hold;
  StatsIndexPause pause;
  uint8_t directory[DB_LEAGUE_FILE_ENTRIES * ENTRY_BYTES] = {};
  // Kept in 64 bits so that the sum of many 32-bit sizes cannot wrap round and slip under the
  // limit below.
  uint64_t total = 0;
  for (int i = 0; i < tableCount; ++i) {
    const dbTable* table = dbTable_FindStored(list[i]);
    uint32_t imageSize = 0;
    if (!table || TDB_CopyTableImage(table->GetSlot(), list[i], nullptr, 0, &imageSize) != TDB_OK) {
      PRINT_print(PRINT_DATABASE, "dbLeagueFile::BuildImage - no table %s\n", TDB_CodeText(list[i]).text);
      return false;
    }
    uint8_t* entry = directory + i * ENTRY_BYTES;
    putLe32(entry, list[i]);
    putLe32(entry + 4, uint32_t(table->GetSlot()));
    // Offsets count from the end of the header. Images of 100 and 60 bytes get offsets 0 and 100,
    // land at file bytes 516 and 616, and make a file of 676 bytes.
    putLe32(entry + 8, uint32_t(total));
    putLe32(entry + 12, imageSize);
    total += imageSize;
  }
  total += DB_LEAGUE_FILE_HEADER;
  if (total > DB_LEAGUE_FILE_MAX) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::BuildImage - %llu bytes is too large\n", (unsigned long long)total);
    return false;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total]());
  if (!bytes) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::BuildImage - no room for %u bytes\n", uint32_t(total));
    return false;
  }
  // Posted after the sizes were measured but before the images are copied, so changes made by
  // handlers are saved. A handler that changes the size of a listed table makes the comparison in
  // the loop below fail, and no image is returned.
  EVMGR_post(type == 0 ? DB_EVENT_EXHIBITION_SAVED : DB_EVENT_LEAGUE_SAVED, true);
  std::memcpy(bytes.get() + 4, directory, sizeof directory);
  for (int i = 0; i < tableCount; ++i) {
    const uint8_t* entry = directory + i * ENTRY_BYTES;
    const uint32_t offset = DB_LEAGUE_FILE_HEADER + le32(entry + 8);
    uint32_t written = 0;
    if (TDB_CopyTableImage(int32_t(le32(entry + 4)), list[i], bytes.get() + offset, le32(entry + 12), &written) !=
            TDB_OK ||
        written != le32(entry + 12)) {
      PRINT_print(PRINT_DATABASE, "dbLeagueFile::BuildImage - table %s changed size\n", TDB_CodeText(list[i]).text);
      return false;
    }
  }
  // Comes last because the sum covers the directory and the images; only its own four bytes are
  // left out.
  putLe32(bytes.get(), byteSum(bytes.get() + 4, bytes.get() + total));
  *image = bytes.release();
  *size = uint32_t(total);
  return true;
}

// Runs in three stages: check the directory and checksum, keep a copy of the present tables, then
// put the new ones in. Until the third stage no table has been changed, so the early returns need
// no undoing.
bool dbLeagueFile::ApplyImage(int type, const uint8_t* image, uint32_t size) {
  const TdbCode* list = dbLeagueFile_Tables(type, &tableCount);
  if (!list || !image) return false;
  leagueType = type;
  // Has to precede the loop: it lets the directory be read, and it keeps size -
  // DB_LEAGUE_FILE_HEADER from wrapping below zero.
  if (size < DB_LEAGUE_FILE_HEADER) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::ApplyImage - %u bytes is shorter than the directory\n", size);
    return false;
  }
  uint64_t extent = 0;
  for (int i = 0; i < tableCount; ++i) {
    const uint8_t* entry = image + 4 + i * ENTRY_BYTES;
    // The offset must equal the sum of the sizes before it, so images can neither overlap nor
    // leave gaps. The slot must be the manager's own, since the images are put there.
    if (le32(entry) != list[i] || int32_t(le32(entry + 4)) != dbManager::SlotId() || le32(entry + 8) != extent) {
      PRINT_print(PRINT_DATABASE, "dbLeagueFile::ApplyImage - directory entry %d does not describe table %s\n", i,
                  TDB_CodeText(list[i]).text);
      return false;
    }
    extent += le32(entry + 12);
    // Tested after each entry, so no later step uses an offset or size that leads outside the
    // bytes read.
    if (extent > size - DB_LEAGUE_FILE_HEADER) {
      PRINT_print(PRINT_DATABASE, "dbLeagueFile::ApplyImage - table %s runs past the %u bytes read\n",
                  TDB_CodeText(list[i]).text, size);
      return false;
    }
  }
  // The sum ends with the last listed image; bytes that follow it are neither checked nor used.
  const uint8_t* end = image + DB_LEAGUE_FILE_HEADER + extent;
  if (byteSum(image + 4, end) != le32(image)) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::ApplyImage - checksum does not match\n");
    return false;
  }
  ManagerHold hold;
  bool applied = true;
  {
    StatsIndexPause pause;
    std::vector<std::vector<uint8_t>> previous(tableCount);
    // The copies are all taken before the first put, at the price of holding both the old and the
    // new league in memory for a while.
    for (int i = 0; i < tableCount; ++i) previous[i] = currentImage(dbManager::SlotId(), list[i]);
    int put = 0;
    for (; put < tableCount; ++put) {
      const uint8_t* entry = image + 4 + put * ENTRY_BYTES;
      const int status = TDB_PutTableImage(dbManager::SlotId(), list[put], image + DB_LEAGUE_FILE_HEADER + le32(entry + 8),
                                           le32(entry + 12), true);
      if (status != TDB_OK) {
        PRINT_print(PRINT_DATABASE, "dbLeagueFile::ApplyImage - table %s refused (%d); tables put back\n",
                    TDB_CodeText(list[put]).text, status);
        applied = false;
        break;
      }
    }
    // Only the tables put before the refused one are undone. One that had no image before is
    // dropped rather than refilled, so a failed load adds no table.
    if (!applied)
      for (int i = 0; i < put; ++i) {
        if (previous[i].empty())
          TDB_DropTable(dbManager::SlotId(), list[i]);
        else
          TDB_PutTableImage(dbManager::SlotId(), list[i], previous[i].data(), previous[i].size(), true);
      }
    // Runs after success and after a rollback alike, since tables were replaced in both cases.
    dbTable_RearmAll();
    // Posted inside the scope, so it goes out before the pause's destructor asks for the stats
    // indexes again.
    if (applied) EVMGR_post(type == 0 ? DB_EVENT_EXHIBITION_LOADED : DB_EVENT_LEAGUE_LOADED, true);
  }
  return applied;
}

// The league's own file is not touched until the temporary one has been written and closed. For
// type 1 and the name "Cup", the bytes go to "Cup.sea.tmp", which then replaces "Cup.sea".
int dbLeagueFile::Save(int type, const char* name) {
  if (!validType("dbLeagueFile::Save", type) || !validName("dbLeagueFile::Save", name)) return 1;
  uint8_t* built = nullptr;
  uint32_t size = 0;
  if (!BuildImage(type, &built, &size)) return 1;
  const std::unique_ptr<uint8_t[]> image(built);
  const std::string path = filePath(type, name);
  const std::string temporary = path + ".tmp";
  uint32_t written = 0;
  bool whole = ops->open(temporary.c_str(), 6) == 0;
  if (whole) {
    whole = ops->write(image.get(), size, &written) == 0 && written == size;
    // The close stands first in the condition so that it runs even after a failed write; an error
    // reported only on closing also counts.
    whole = ops->close() == 0 && whole;
  }
  if (whole) whole = ops->replace(temporary.c_str(), path.c_str()) == 0;
  if (!whole) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::Save - %s not saved (%u of %u bytes written)\n", path.c_str(), written,
                size);
    // Runs for any failed step, including an open that failed, so no partial temporary file is
    // left behind if it can be removed.
    ops->remove(temporary.c_str());
    return 1;
  }
  return 0;
}

int dbLeagueFile::Load(int type, const char* name) {
  if (!validType("dbLeagueFile::Load", type) || !validName("dbLeagueFile::Load", name)) return 1;
  const std::string path = filePath(type, name);
  if (ops->open(path.c_str(), 1) != 0) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::Load - %s cannot be opened\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  bool read = true;
  // Reads until a piece comes back short, so the size need not be known beforehand. A file of
  // 150000 bytes arrives as 65536, 65536 and 18928 bytes, and the last one ends the loop.
  for (;;) {
    const size_t at = bytes.size();
    if (at >= DB_LEAGUE_FILE_MAX) {
      PRINT_print(PRINT_DATABASE, "dbLeagueFile::Load - %s is larger than %u bytes\n", path.c_str(),
                  DB_LEAGUE_FILE_MAX);
      read = false;
      break;
    }
    bytes.resize(at + READ_PIECE);
    uint32_t count = 0;
    if (ops->read(bytes.data() + at, READ_PIECE, &count) != 0) read = false;
    // Cuts the buffer back to what was really read; ApplyImage measures its limits by this size,
    // so leftover zero bytes must not count.
    bytes.resize(at + std::min(count, READ_PIECE));
    if (!read || count < READ_PIECE) break;
  }
  ops->close();
  if (!read) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::Load - %s could not be read\n", path.c_str());
    return 1;
  }
  // The file is closed by now, and a refusal leaves the tables as ApplyImage found them.
  if (!ApplyImage(type, bytes.data(), uint32_t(bytes.size()))) {
    PRINT_print(PRINT_DATABASE, "dbLeagueFile::Load - %s refused; the league is as it was\n", path.c_str());
    return 1;
  }
  return 0;
}

int dbLeagueFile::Delete(int type, const char* name) {
  if (!validType("dbLeagueFile::Delete", type) || !validName("dbLeagueFile::Delete", name)) return 1;
  return ops->remove(filePath(type, name).c_str()) == 0 ? 0 : 1;
}

int dbLeagueFile::Count(int type) {
  if (type < 0 || type >= DB_LEAGUE_FILE_TYPES) return 0;
  const std::string pattern = saveFolder() + "*" + EXTENSIONS[type];
  char name[FILE_FIND_NAME];
  int count = 0;
  for (bool found = dbLeagueFile_FindFirst(pattern.c_str(), name, sizeof name); found;
       found = dbLeagueFile_FindNext(name, sizeof name))
    ++count;
  return count;
}

// Walks the folder from the start on each call, so n follows the order of the search and may name
// another file once files are added or removed.
int dbLeagueFile::GetName(int type, int n, char* out, size_t capacity) {
  if (type < 0 || type >= DB_LEAGUE_FILE_TYPES || !out || capacity == 0 || n < 0) return 0;
  const std::string pattern = saveFolder() + "*" + EXTENSIONS[type];
  char name[FILE_FIND_NAME];
  int at = 0;
  for (bool found = dbLeagueFile_FindFirst(pattern.c_str(), name, sizeof name); found;
       found = dbLeagueFile_FindNext(name, sizeof name), ++at)
    if (at == n) {
      const size_t length = std::strlen(name);
      copyName(name, length >= 4 ? length - 4 : 0, out, capacity);
      // Leaving the loop early skips the close that dbLeagueFile_FindNext does at the end, so it
      // is done here.
      FILE_findclose(&search);
      break;
    }
  return 0;
}

bool dbLeagueFile::IsMissing(int type, const char* name) {
  // A refused type or name is reported as missing, so true does not prove that the disk was looked
  // at.
  if (!validType("dbLeagueFile::IsMissing", type) || !validName("dbLeagueFile::IsMissing", name)) return true;
  return ops->exists(filePath(type, name).c_str()) != 0;
}

bool dbLeagueFile::Stat(int type, const char* name, uint32_t* size) {
  if (!validType("dbLeagueFile::Stat", type) || !validName("dbLeagueFile::Stat", name)) return false;
  // Uses a record of its own, so a search in progress over the shared one is not disturbed.
  FileFindRecord record{};
  if (!FILE_findfirst(filePath(type, name).c_str(), &record)) return false;
  FILE_findclose(&record);
  if (size) *size = record.size;
  return true;
}

bool dbLeagueFile::Modified(int type, const char* name, int64_t* seconds) {
  if (!validType("dbLeagueFile::Modified", type) || !validName("dbLeagueFile::Modified", name)) return false;
  return FILE_modifiedtime(filePath(type, name).c_str(), seconds);
}

bool dbLeagueFile::Created(int type, const char* name, int64_t* seconds) {
  if (!validType("dbLeagueFile::Created", type) || !validName("dbLeagueFile::Created", name)) return false;
  return FILE_createdtime(filePath(type, name).c_str(), seconds);
}

bool dbLeagueFile_FindFirst(const char* pattern, char* outName, size_t capacity) {
  // Ends an earlier search that was left half way before its record is overwritten, as its handle
  // would be lost.
  FILE_findclose(&search);
  search = FileFindRecord{};
  if (!pattern || !FILE_findfirst(pattern, &search)) return false;
  if (outName && capacity) copyName(search.name, std::strlen(search.name), outName, capacity);
  return true;
}

bool dbLeagueFile_FindNext(char* outName, size_t capacity) {
  // Without an open search this also answers false, so it may be called again after the end.
  if (!search.handle || !FILE_findnext(&search)) {
    FILE_findclose(&search);
    return false;
  }
  if (outName && capacity) copyName(search.name, std::strlen(search.name), outName, capacity);
  return true;
}
