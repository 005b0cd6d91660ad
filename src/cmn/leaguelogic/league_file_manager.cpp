/*
 * Translates file league types into save-file kinds and passes each request on to a dbLeagueFile.
 * The lookups by index take no type of their own: they use the one remembered by the last
 * CountLeagues call, which all manager objects share. To list files, call CountLeagues first, then
 * ask for names or details by index.
 */
#include "cmn/leaguelogic/league_file_manager.h"

#include "cmn/db_/db_league_file.h"
#include "cmn/league/league_holder.h"
#include "platform/runtime/print.h"

namespace {

// The save-file kind of file league types 0..7; other types are exhibitions.
constexpr int32_t KINDS[8] = {0, 2, 1, 5, 3, 6, 7, 8};
constexpr int32_t EXHIBITION_KIND = 0;
constexpr int32_t SAVE_IF_MISSING = 1;

int32_t rememberedType = 0;

}  // namespace

int32_t LeagueFileManager_FileTypeOf(int32_t leagueType) { return leagueType - 1; }

LeagueFileManager::LeagueFileManager() {
  const LeagueHolder* holder = League_GetCurrent();
  leagueFlag = holder && holder->league && holder->league->GetLeagueType() != LEAGUE_TYPE_CREATED_DATA;
}

int32_t LeagueFileManager::RememberedType() { return rememberedType; }

// Type 1 maps to kind 2 and type 2 to kind 1, so a type must not be used as a kind directly. Types
// outside 0..7, such as 9, fall back to the exhibition kind.
int32_t LeagueFileManager::MapLeagueType(int32_t fileType) const {
  return fileType >= 0 && fileType < int32_t(std::size(KINDS)) ? KINDS[fileType] : EXHIBITION_KIND;
}

int32_t LeagueFileManager::DeleteLeague(int32_t fileType, const char* name) {
  return dbLeagueFile().Delete(MapLeagueType(fileType), name);
}

int32_t LeagueFileManager::LoadLeague(int32_t fileType, const char* name) {
  return dbLeagueFile().Load(MapLeagueType(fileType), name);
}

int32_t LeagueFileManager::SaveLeague(int32_t fileType, const char* name, int32_t mode) {
  const int32_t kind = MapLeagueType(fileType);
  dbLeagueFile file;
  if (mode == SAVE_IF_MISSING && !file.IsMissing(kind, name)) return 0;
  const int32_t result = file.Save(kind, name);
  if (result != 0) PRINT_print(PRINT_GENERAL, "LeagueFileManager::SaveLeague - \"%s\" was not saved\n", name ? name : "");
  return result;
}

int32_t LeagueFileManager::CountLeagues(int32_t fileType, int32_t* count) {
  // Stored even when count is null, so a caller can select the type without asking for the number.
  rememberedType = fileType;
  if (count) *count = dbLeagueFile().Count(MapLeagueType(fileType));
  return 0;
}

int32_t LeagueFileManager::GetLeagueName(int32_t index, char* out, size_t capacity) {
  if (out) dbLeagueFile().GetName(MapLeagueType(rememberedType), index, out, capacity);
  return 0;
}

bool LeagueFileManager::GetLeagueInfo(int32_t index, LeagueFileInfo* info) {
  if (!info) return false;
  // Starts empty because GetLeagueName leaves the buffer untouched when the index is past the last
  // file; the empty name is then the sign that no such file exists.
  char name[LEAGUE_FILE_NAME] = {};
  GetLeagueName(index, name, sizeof name);
  if (!name[0]) return false;
  dbLeagueFile file;
  const int32_t kind = MapLeagueType(rememberedType);
  uint32_t size = 0;
  int64_t modified = 0;
  int64_t created = 0;
  if (!file.Stat(kind, name, &size) || !file.Modified(kind, name, &modified) || !file.Created(kind, name, &created))
    return false;
  // Reached only after all three queries succeed, so info is unchanged whenever the answer is
  // false.
  std::copy(std::begin(name), std::end(name), info->name);
  info->size = size;
  info->modified = modified;
  info->created = created;
  return true;
}
