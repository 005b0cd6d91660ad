#pragma once
// Saved leagues and the user's exhibition data: one file per league in the
// user's save folder holding the images of a fixed list of tables, chosen by
// the league type (0 exhibition ".exh", 1 season ".sea", 2 ".pla", 3 ".tou",
// 4 ".int", 5 franchise ".dyn", 6 ".swd", 7 ".fin", 8 ".ger").
//
// File layout, little-endian; N is the length of the type's table list:
//   0    u32 checksum: the unsigned sum of every byte from offset 4 to the end
//        of the last image
//   4    32 directory entries of 16 bytes: u32 stored table code, u32 slot id
//        (the manager's), u32 offset of the image counted from byte 516, u32
//        size of the image; entries 0 .. N-1 describe the list in order, the
//        images standing one after the other; the others are zero
//   516  the table images (TDB_CopyTableImage)
//
// A save writes a temporary file beside the league's, flushes it and renames
// it over the old one, so a save that fails leaves the previous file whole. A
// load checks the whole file (checksum, every directory entry against the
// list, the manager's slot and the bytes read) and puts every image in, or
// puts back the tables as they were when one image is refused.

#include <cstdint>
#include <cstddef>

#include "tdb/code.h"

constexpr int DB_LEAGUE_FILE_TYPES = 9;
constexpr uint32_t DB_LEAGUE_FILE_HEADER = 516;
constexpr int DB_LEAGUE_FILE_ENTRIES = 32;
// The largest file a load reads: well above the franchise list's tables.
constexpr uint32_t DB_LEAGUE_FILE_MAX = 64u << 20;
// The file callbacks' failure.
constexpr int DB_LEAGUE_FILE_FAILED = 36;

// The database events of saves and loads, posted at once.
enum dbLeagueFileEvent : int {
  DB_EVENT_EXHIBITION_SAVED = 18,
  DB_EVENT_EXHIBITION_LOADED = 19,
  DB_EVENT_LEAGUE_SAVED = 20,
  DB_EVENT_LEAGUE_LOADED = 21,
};

// The file access of every operation: one process-wide handle and position;
// each callback answers 0 or DB_LEAGUE_FILE_FAILED. Tests install their own.
struct dbLeagueFileOps {
  int (*exists)(const char* name);
  // Mode 1 opens for reading, any other creates the file for writing; the
  // position becomes 0.
  int (*open)(const char* name, int mode);
  // n bytes at the position, which moves by the bytes moved.
  int (*read)(void* buffer, uint32_t n, uint32_t* count);
  int (*write)(const void* buffer, uint32_t n, uint32_t* count);
  int (*close)();
  int (*remove)(const char* name);
  // Makes the finished temporary file the file at name.
  int (*replace)(const char* temporary, const char* name);
};

// The callbacks over the file API.
const dbLeagueFileOps& dbLeagueFile_DefaultOps();
// Installs callbacks (null: the defaults again).
void dbLeagueFile_SetOps(const dbLeagueFileOps* ops);

// The stored codes of a type's table list and its length; null and 0 for a
// type outside 0 to 8.
const TdbCode* dbLeagueFile_Tables(int type, int* count);

class dbLeagueFile {
 public:
  virtual ~dbLeagueFile() = default;

  // 0 when the file is whole on the disk, 1 when it was refused or could not
  // be written (the previous file, if any, is then as it was).
  int Save(int type, const char* name);
  // 0 when the file was read and applied; 1 when it could not be read, is cut
  // short, or was refused (checksum, directory, an image): the tables are then
  // as they were.
  int Load(int type, const char* name);
  // 1 when the file could not be deleted, else 0.
  int Delete(int type, const char* name);
  // The files of the type in the save folder; 0 for a type outside 0 to 8.
  int Count(int type);
  // The name of the n-th file of the type without its extension, cut to fit
  // capacity bytes with its zero; out is left as it was when there is no such
  // file, the type is unknown, or out is null or capacity 0. Always 0.
  int GetName(int type, int n, char* out, size_t capacity);
  bool IsMissing(int type, const char* name);
  // The file's size; true when it exists.
  bool Stat(int type, const char* name, uint32_t* size);
  // The file's last modification in seconds since 1970; true when it could be examined.
  bool Modified(int type, const char* name, int64_t* seconds);
  // The file's creation in seconds since 1970; true when it could be examined.
  bool Created(int type, const char* name, int64_t* seconds);

  // The file image of a type built from the tables (a checksum and directory
  // over the images); false when a table of the list is missing or there is
  // no memory. The caller frees *image with delete[].
  bool BuildImage(int type, uint8_t** image, uint32_t* size);
  // Checks a whole file image against the type's list and applies it; false
  // (tables unchanged) when it is refused.
  bool ApplyImage(int type, const uint8_t* image, uint32_t size);

 private:
  int leagueType = 0;
  int tableCount = 0;
};

// The folder search over the save folder: one process-wide search record.
// Each copies the found name (cut to capacity); false, the search closed, at
// the end.
bool dbLeagueFile_FindFirst(const char* pattern, char* outName, size_t capacity);
bool dbLeagueFile_FindNext(char* outName, size_t capacity);
