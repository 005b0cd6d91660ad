#pragma once
// The league file manager: lists, deletes, loads and saves league save files
// by file league type (a season's league type minus one; 0 or 9 for the
// exhibition files), mapping each type to a save-file kind and extension.

#include <cstddef>
#include <cstdint>

constexpr size_t LEAGUE_FILE_NAME = 256;

// What GetLeagueInfo reports of a save file.
struct LeagueFileInfo {
  char name[LEAGUE_FILE_NAME];
  uint32_t size;
  int64_t modified;  // seconds since 1970
  int64_t created;   // seconds since 1970
};

class LeagueFileManager {
 public:
  LeagueFileManager();
  virtual ~LeagueFileManager() = default;

  // 0 when the file was deleted, 1 otherwise.
  virtual int32_t DeleteLeague(int32_t fileType, const char* name);
  // 0 when the file was read and the league tables replaced from it, 1 when
  // it could not be read or was refused (the tables then as they were).
  virtual int32_t LoadLeague(int32_t fileType, const char* name);
  // Mode 1 writes only when no such file exists yet; any other mode writes,
  // replacing it. 0 when the file is as asked, 1 when a write failed.
  virtual int32_t SaveLeague(int32_t fileType, const char* name, int32_t mode);
  // The index-th file of the remembered type without its extension; out is
  // left untouched when there are fewer files. 0.
  virtual int32_t GetLeagueName(int32_t index, char* out, size_t capacity);
  // Remembers the type; the files of its kind in the save folder (0 for a
  // kind of 9 or more). 0.
  virtual int32_t CountLeagues(int32_t fileType, int32_t* count);
  // The save-file kind of a file league type.
  virtual int32_t MapLeagueType(int32_t fileType) const;

  // The index-th file's name, size, creation and modification times; false when there
  // is no such file, it cannot be examined or info is null.
  bool GetLeagueInfo(int32_t index, LeagueFileInfo* info);

  // Set when a league is current and its type is not 1.
  bool LeagueFlag() const { return leagueFlag; }
  // The file league type of the last CountLeagues, process-wide.
  static int32_t RememberedType();

 private:
  bool leagueFlag = false;
};

// The file league type of a league type 1..8 (the league type minus one).
int32_t LeagueFileManager_FileTypeOf(int32_t leagueType);
