#pragma once
// Game file locations: every data file the game reads is found here. The
// data location table names folders (codes 0-21), the empty location (22)
// and archives inside folders (23-38); 334 numbered data files (ids) lie in
// them. Each archive and file lies under the game folder or, when it is not
// there, under the install-source folder. The loads look in the two
// preloaded archive images first, then in the open archives and on disk.
// The current archive is kept open for member access by file id.

#include <cstdint>
#include <string>

class CPreloadedArchive;

constexpr int FILELOC_USER = 3;
constexpr int FILELOC_DB = 1;
constexpr int FILELOC_EMPTY = 22;
constexpr int FILELOC_FIRST_ARCHIVE = 23;
constexpr int FILELOC_CODES = 39;
constexpr int FILELOC_ROWS = 334;
constexpr int FILELOC_NAME = 32;

// A location: name, parent folder code, base flag (0 game folder, 1 install source).
struct FileLocation {
  char name[FILELOC_NAME];
  int32_t parent;
  int32_t base;
};
static_assert(sizeof(FileLocation) == 40);

// A numbered data file.
struct FileRow {
  int32_t id;
  char name[FILELOC_NAME];
  int32_t location;
  int32_t base;
};
static_assert(sizeof(FileRow) == 44);

// The tables (base flags as FILELOC_start found them).
const FileLocation* FILELOC_location(int code);
const FileRow* FILELOC_row(int id);

// File-system start-up: the file system and the asynchronous requests, the
// base flags of every archive and file, the user folders.
void FILELOC_start();
// Creates the user folder and its sub-folders (existing ones are fine).
void FILELOC_initfolders();
// The user folder, ending in '/'.
std::string FILELOC_userdir();
// The folder of a location code, ending in '/': the user folder for codes 1
// and 3; else the install-source folder when installSource is true and the
// settings' install type is non-zero, else the game folder; then the name.
std::string FILELOC_makepath(int code, bool installSource);
// The parent folder's name, "\" and the code's name, resolved.
std::string FILELOC_subfolderpath(int code);
// Resolves a relative path under the game folder, else the install-source
// folder (an "|member" part is kept); true when resolved. A path holding
// ":" or starting with "/" is used unchanged (true); a path found in
// neither folder is handed back unchanged (false).
bool FILELOC_translate(std::string* out, const char* path);
// The path of data file id; true when it is a member of an archive (which
// is then the current archive), false for a file in a folder.
bool FILELOC_rowpath(std::string* out, int id);
void* FILELOC_loadrow(int id, uint32_t flags);

// The game's loads; flags are heap flags. The pack forms unpack packed
// files, the quiet forms report nothing.
void* FILELOC_load(const char* path, uint32_t flags);
void* FILELOC_loadquiet(const char* path, uint32_t flags);
void* FILELOC_loadpack(const char* path, uint32_t flags);
void* FILELOC_loadpackquiet(const char* path, uint32_t flags);
// FILELOC_loadpackquiet that also stores the length.
void* FILELOC_loadpacklen(const char* path, uint32_t flags, int32_t* length);
int32_t FILELOC_loadinto(const char* path, void* buffer, int32_t size);
void* FILELOC_loadbyheader(const char* path, uint32_t flags);
bool FILELOC_openbig(const char* path, uint32_t flags, int priority, int32_t* id);
bool FILELOC_closebig(int32_t id, int priority);
// True when the unchanged path exists.
bool FILELOC_exists(const char* path);
// The size of the resolved path, 0 when it does not exist.
int32_t FILELOC_existsquiet(const char* path);

// The current archive: closes the one open, then opens name (".viv"
// appended when it holds no "."); the name opened, or null.
const char* FILELOC_openarchive(const char* name);
// Makes the archive of the data file named name current; null closes it.
void FILELOC_setarchive(const char* name);
// The current archive's path, empty when none is open.
const std::string& FILELOC_currentarchive();

// Loads the archive whole into the first preloaded archive, unless the
// second already holds that name. Frees the first.
void FILELOC_preload(const char* path);
void FILELOC_purgepreload();
CPreloadedArchive& FILELOC_preloaded(int n);

// One member of an archive as text: a new block (tag: the member, flags)
// with the member's bytes, unpacked, followed by four zero bytes; null when
// the archive or member is missing.
char* FILELOC_loadtext(const char* member, const char* archive, uint32_t flags);
// The file name with its first language marker replaced: "$$$" becomes
// "ENG" and "$" becomes "E" for language codes 0-4; other codes change nothing.
std::string FILELOC_languagepath(const char* name);
// The real-time clock's reading (ms) at the last load.
int32_t FILELOC_lastloadtime();
