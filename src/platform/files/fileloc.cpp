/*
 * Finds and loads the game's data files through two tables: locations (folders, and archives
 * inside folders) and numbered rows that name a location by code. FILELOC_start must run once the
 * settings hold their folders, because it starts the file system and records under which base
 * folder archives and files lie. Loads by path meet in loadWith, which tries the preloaded images,
 * then the open archives, then the disk. Loads by id go through FILELOC_rowpath, which may switch
 * the current archive as a side effect. The tables, the current archive, the preloaded images and
 * the last load time are module-wide state.
 */
#include "platform/files/fileloc.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/files/file_path.h"
#include "host/system/folders.h"
#include "platform/files/asyncfile.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/files/fileapi.h"
#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/files/preloaded_archive.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

// For an archive image that FILELOC_loadtext holds just long enough to copy one member out.
constexpr uint32_t kWholeArchiveFlags = MEM_HIGH | MEM_SECOND_ALIGN;
// Zero bytes asked for behind a text member, so that the text is terminated even when the file
// holds no terminator.
constexpr int32_t kTextPadding = 4;

// Indexed by location code, so entries cannot be reordered. Codes 0-22 are their own parent; from
// 23 the second value is the folder holding the archive: code 28 has parent 6, which gives
// GUI/CUSTJERS.VIV. The base flags are 0 here, and FILELOC_start sets them for codes 22 and up.
FileLocation locations[FILELOC_CODES] = {
    {".", 0, 0},         {"DB", 1, 0},           {"FE", 2, 0},        {"USER", 3, 0},      {"GAMEDATA", 4, 0},
    {"VIDEO", 5, 0},     {"GUI", 6, 0},          {"UGI", 7, 0},       {"LOCSPCH", 8, 0},   {"RINKSPCH", 9, 0},
    {"PSPEECH", 10, 0},  {"FEAUDIO", 11, 0},     {"FEFLUFF", 12, 0},  {"PBP", 13, 0},      {"COLOUR", 14, 0},
    {"PHOTOS", 15, 0},   {"REQUIRED", 16, 0},    {"ZYVCARDS", 17, 0}, {"DITTIES", 18, 0},  {"LAY", 19, 0},
    {"LOCALISE", 20, 0}, {"REQUIRED\\AUDMISC", 21, 0},
    {"", 22, 0},
    {"BG.VIV", 6, 0},        {"LAY.VIV", 19, 0},       {"TEAMLOGO.VIV", 6, 0}, {"TEAMPOG.VIV", 6, 0},
    {"LEG_SCHEDS.VIV", 12, 0}, {"CUSTJERS.VIV", 6, 0}, {"UGIALL.VIV", 7, 0},   {"GAMEDATA.VIV", 7, 0},
    {"UGIFONT.VIV", 7, 0},   {"UGIFACE.VIV", 7, 0},    {"UGITEAM.VIV", 7, 0},  {"VFLUFF.VIV", 12, 0},
    {"REQUIRED.VIV", 16, 0}, {"FONT.VIV", 16, 0},      {"POTATO.VIV", 12, 0},  {"KORUND.VIV", 4, 0},
};

// Location codes used by the data file table.
enum : int32_t {
  // These values are indexes into locations and must move with it. A row given a code of 23 or
  // more is an archive member: kUgiFont (31) means inside UGIFONT.VIV, not a file in a folder.
  kRoot = 0, kGui = 6, kVideo = 5, kLocalSpeech = 8, kRinkSpeech = 9, kPlayerSpeech = 10, kFeAudio = 11,
  kFeFluff = 12, kPbp = 13, kPhotos = 15, kRequired = 16, kCards = 17, kDitties = 18, kLocalise = 20,
  kAudMisc = 21, kGameData = 4, kCustJers = 28, kUgiAll = 29, kUgiFont = 31, kVfluff = 34, kRequiredViv = 35,
  kFontViv = 36, kPotato = 37, kSchedules = 27,
};

// A row's id is its position, so adding, dropping or moving a name shifts the ids of all rows
// after it. The total must stay FILELOC_ROWS, because FILELOC_row checks ids against that constant
// and not against the vector's size.
std::vector<FileRow> buildRows() {
  std::vector<FileRow> rows;
  auto add = [&](const std::string& name, int32_t location) {
    FileRow row{};
    row.id = static_cast<int32_t>(rows.size());
    // Cuts a name to 31 characters and a terminator.
    std::snprintf(row.name, sizeof(row.name), "%s", name.c_str());
    row.location = location;
    rows.push_back(row);
  };
  auto addAll = [&](std::initializer_list<const char*> names, int32_t location) {
    for (const char* name : names) add(name, location);
  };
  char text[FILELOC_NAME];
  // Id 0 stands for no file: FILELOC_rowpath leaves its name out and gives the base folder alone.
  add("x", FILELOC_EMPTY);
  // The second standard_$.FFN holds id 3; without it the later ids would move. The "$" is stored
  // as it is, and FILELOC_rowpath hands it on unreplaced.
  addAll({"small_$.FFN", "standard_$.FFN", "standard_$.FFN", "title_$.FFN"}, kFontViv);
  addAll({"btnshape.fsh", "btnframe.fsh", "btnnavi.fsh", "cursor.fsh", "btnextra.fsh", "controllers.fsh",
          "loading.fsh"},
         kRequiredViv);
  addAll({"cardbook.viv", "scard.viv", "cardbig.viv", "lcard.viv"}, kCards);
  addAll({"fe_home.fsh", "fe_away.fsh", "fe_logos.fsh", "pogmask.fsh", "logo_gs.fsh", "logo_gl.fsh"}, kCustJers);
  // Ids 22 to 36, so the id is n - 58.
  for (int n = 80; n <= 94; ++n) {
    std::snprintf(text, sizeof(text), "%04d.FSH", n);
    add(text, kCustJers);
  }
  // Ids 37 to 78, so the id is n - 63.
  for (int n = 100; n <= 141; ++n) {
    std::snprintf(text, sizeof(text), "tbar_%d.FSH", n);
    add(text, kCustJers);
  }
  // Ids 79 to 186, two for each n: the id is 79 + 2n + last, so crt0120.FSH (n 12, last 0) is 103.
  for (int n = 0; n <= 53; ++n) {
    for (int last = 0; last <= 1; ++last) {
      std::snprintf(text, sizeof(text), "crt%03d%d.FSH", n, last);
      add(text, kCustJers);
    }
  }
  addAll({"ig_away.FSH", "ig_home.FSH", "ig_team.FSH"}, kCustJers);
  addAll({"facegui0.FSH", "asian.FSH", "black1.FSH", "black2.FSH", "olive1.FSH", "olive2.FSH", "white1.FSH",
          "white2.FSH", "white3.FSH", "ball.FSH", "hair.FSH"},
         kPotato);
  // Six ids for each base name from 201 on, in the order of the extensions; GAMETEXT.GER is 201 +
  // 6 + 2 = 209. The closing .ENG repeats the first file in the sixth place and keeps the step at
  // six.
  for (const char* base : {"FRONT", "GAMETEXT", "HINTTEXT", "CARDTEXT", "SPORTS"})
    for (const char* extension : {".ENG", ".SWE", ".GER", ".FIN", ".FRE", ".ENG"})
      add(std::string(base) + extension, kLocalise);
  add("JERSEYS.VIV", kGui);
  add("GAMEDATA.TMP", kRoot);
  const struct {
    const char* name;
    int32_t bank;
  } speech[] = {{"PLYRSPCH", kPlayerSpeech}, {"AUDRINKE", kRinkSpeech}, {"AUDPBPE", kPbp}};
  const char* events[] = {"PLYRSPCH.EVT", "REVENTE.EVT", "EVENTE.EVT"};
  // Three ids in a row for each bank: the .BIG in the bank's own folder, the .IDX and .EVT in
  // REQUIRED\AUDMISC. speech and events are paired by i, so their orders must agree; AUDPBPE takes
  // 239 to 241.
  for (int i = 0; i < 3; ++i) {
    add(std::string(speech[i].name) + ".BIG", speech[i].bank);
    add(std::string(speech[i].name) + ".IDX", kAudMisc);
    add(events[i], kAudMisc);
  }
  for (const char* language : {"SWEDISH", "FRENCH", "CZECH", "FINNISH"}) {
    add(std::string(language) + ".BIG", kLocalSpeech);
    add(std::string(language) + ".IDX", kAudMisc);
    add(std::string(language) + ".EVT", kAudMisc);
  }
  for (int n = 1; n <= 11; ++n) {
    std::snprintf(text, sizeof(text), "MENU%02d.ASF", n);
    add(text, kFeAudio);
  }
  // Not the MENU07.ASF that the loop adds: a separate name with its own id, 265.
  add("MENU7.ASF", kFeAudio);
  add("DITTIES.VIV", kDitties);
  addAll({"DITTIES.DAT", "DITTIES.NFO"}, kAudMisc);
  addAll({"CROWDS.AST", "CORESFX.AST", "SHARED.AST", "MENULOOP.AST"}, kRequired);
  add("FEBANK_P.ABK", kAudMisc);
  add("FEBANK_P.AST", kRequired);
  addAll({"CAMERAAM.ABK", "CORESFX.ABK", "CROWDS.ABK", "SHARED.ABK", "MENULOOP.ABK", "FETOLVPC.TVI", "FETOLVPC.A1C",
          "TOLVGAME.TVI", "TOLVGAME.A1C", "RINK.FX", "MONORINK.FX"},
         kAudMisc);
  addAll({"SPHOTO.VIV", "BPHOTO.VIV"}, kPhotos);
  addAll({"SCHED_S.DAT", "SCHED_M.DAT"}, kSchedules);
  addAll({"ZYVINT.MAD", "QUORVEL.MAD", "XSELL.MAD"}, kVideo);
  add("CITIES.FSH", kVfluff);
  addAll({"DRILL.BIN", "anims.viv", "CREATE.VIV", "ARENA.VIV", "AICONS.VIV", "FACES.VIV", "MASKS.VIV", "crowd.viv",
          "ARENAPC.VIV", "stories.st2", "dekes.atr", "shoots.bin", "pickups.bin", "puckpick.bin", "onetimes.bin",
          "chkreact.bin", "chkiddat.bin", "scripts.viv", "UNIFORMS.VIV"},
         kGameData);
  addAll({"CITYSHOT.VIV", "BGPHOTO.VIV", "BIGBNR.VIV", "POTATO.VIV"}, kFeFluff);
  addAll({"gamesmall_$.ffn", "gamelarge_$.ffn", "gamehuge_$.ffn", "gamechat_$.ffn"}, kUgiFont);
  addAll({"ovmouse.fsh", "common.fsh", "common4.fsh", "common5.fsh", "ovconset.fsh", "cardbook.fsh", "ovfaces.fsh",
          "replay.fsh", "network.fsh"},
         kUgiAll);
  add("PSTATS.PC", kFeFluff);
  addAll({"GOALIE.UGG", "PLAYER.UGG", "TEAM.UGG"}, kRequired);
  return rows;
}

// Built on first use, then changed in place by FILELOC_start, which fills in the base flags; until
// then each row reads as base 0.
std::vector<FileRow>& rows() {
  static std::vector<FileRow> table = buildRows();
  return table;
}

// The event folders of the ditty table; the clubs' folders come with the
// league's data.
const char* const kDittyFolders[] = {"CUP_PRESENTATION", "END_OF_PERIOD", "FIGHT", "GOAL_AWAY", "GENERIC",
                                     "GOAL_HOME", "PEN_AWAY", "PEN_HOME", "PLAYOFF_SERIES_WIN", "PUCK_OVER",
                                     "TIME_RUNNING_OUT"};

int32_t lastLoad = 0;

// The path and the id change together: both are set by a successful open and both are emptied by a
// close, so an id of 0 means that no archive is open.
std::string currentArchive;
int32_t currentArchiveId = 0;
// Built by the first call, so that no static initialiser can meet them unbuilt.
CPreloadedArchive (&preloaded())[2] {
  static CPreloadedArchive archives[2];
  return archives;
}

// The game timer's real-time clock, counting from the static construction.
void noteLoad() { lastLoad = g_ZYVTimer.realTimeClock.Now(); }

// Callers append names directly, so the folder settings must end in a separator. Base 1 falls back
// to the game folder when no install folder is set.
std::string baseFolder(int32_t base) {
  return base == 1 && g_Settings.installFolder[0] ? g_Settings.installFolder : g_Settings.gameFolder;
}

bool existsUnderGame(const std::string& relative) {
  int32_t size;
  return FILE_exists((std::string(g_Settings.gameFolder) + relative).c_str(), FILE_READONLY, &size);
}

bool hasAny(const char* text, const char* characters) { return std::strpbrk(text, characters) != nullptr; }

// Slot 0 wins when both images hold the member.
void* preloadedMember(const char* path, uint32_t flags) {
  for (const CPreloadedArchive& archive : preloaded())
    if (void* block = archive.LoadMember(path, flags)) return block;
  return nullptr;
}

// Pack loads with the same quiet calls as PackQuiet and adds one error message of its own at the
// end.
enum class LoadKind { Plain, Quiet, Pack, PackQuiet };

// The common path of the FILELOC_load family. The block belongs to the caller. length may be null;
// otherwise it receives the final, unpacked size for the pack kinds, and 0 on failure.
void* loadWith(const char* path, uint32_t flags, LoadKind kind, int32_t* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  int32_t size = 0;
  void* block = nullptr;
  // A preloaded archive's member comes unpacked whatever the load.
  for (const CPreloadedArchive& archive : preloaded()) {
    uint32_t memberSize = 0;
    // Looked up with the path as the caller gave it, before any folder is put in front.
    if (const uint8_t* data = archive.MemberData(path, &memberSize)) {
      // A member found here settles the load: if the copy fails the result is null, and neither
      // the open archives nor the disk is tried.
      block = FILELOC_copymember(data, memberSize, path, flags, 0, &size);
      if (length) *length = block ? size : 0;
      noteLoad();
      return block;
    }
  }
  std::string resolved;
  FILELOC_translate(&resolved, path);
  bool pack = kind == LoadKind::Pack || kind == LoadKind::PackQuiet;
  // Pack kinds judge the caller's path: a folder or an explicit member in it skips the open
  // archives, so "GUI/a.fsh" goes straight to disk. The other kinds judge the resolved path and
  // skip the archives just when it already names a member.
  bool tryArchives = pack ? !hasAny(path, "|\\/") : resolved.find('|') == std::string::npos;
  if (tryArchives) {
    // A bar with no archive name before it asks the open archives for the member.
    std::string member = "|" + resolved;
    // Flipping MEM_HIGH puts the packed block at the other end of the heap, which leaves the
    // requested end to the unpacked block.
    block = FILE_loadlenquiet(member.c_str(), &size, pack ? flags ^ MEM_HIGH : flags);
    // A block that does not unpack is freed and becomes null, so the load goes on to the disk
    // below.
    if (block && pack) block = FILE_unpackblock(block, size, flags, path, &size);
  }
  if (!block) {
    switch (kind) {
      case LoadKind::Plain: block = FILE_loadlen(resolved.c_str(), &size, flags); break;
      case LoadKind::Quiet: block = FILE_loadlenquiet(resolved.c_str(), &size, flags); break;
      case LoadKind::Pack:
      case LoadKind::PackQuiet: {
        block = FILE_loadlenquiet(resolved.c_str(), &size, flags ^ MEM_HIGH);
        // size goes in as the packed length and comes back as the unpacked one.
        block = block ? FILE_unpackblock(block, size, flags, path, &size) : nullptr;
        if (!block && kind == LoadKind::Pack) PRINT_error("FILE_loadpack - unable to unpack file %s\n", path);
        break;
      }
    }
  }
  if (length) *length = block ? size : 0;
  // Reached by failed loads too, so the time marks the last attempt.
  noteLoad();
  return block;
}

}  // namespace

const FileLocation* FILELOC_location(int code) {
  return code >= 0 && code < FILELOC_CODES ? &locations[code] : nullptr;
}

const FileRow* FILELOC_row(int id) { return id >= 0 && id < FILELOC_ROWS ? &rows()[static_cast<size_t>(id)] : nullptr; }

std::string FILELOC_userdir() { return host::userDataFolder(); }

// Code 6 without the install source gives the game folder followed by "GUI/". The base must
// already end in a separator.
std::string FILELOC_makepath(int code, bool installSource) {
  std::string base;
  if (code == FILELOC_DB || code == FILELOC_USER)
    base = FILELOC_userdir();
  else if (installSource && g_Settings.installType != 0)
    base = g_Settings.installFolder;
  else
    base = g_Settings.gameFolder;
  // The empty location, the archives and codes out of range add no name and give the base folder
  // alone.
  if (code < 0 || code >= FILELOC_EMPTY) return base;
  return base + locations[code].name + "/";
}

// Code 28 becomes "GUI\CUSTJERS.VIV" and then gains the folder that holds it; found in neither, it
// comes back relative. A code out of range gives an empty string.
std::string FILELOC_subfolderpath(int code) {
  const FileLocation* location = FILELOC_location(code);
  if (!location) return std::string();
  std::string relative = std::string(locations[location->parent].name) + "\\" + location->name;
  std::string out;
  FILELOC_translate(&out, relative.c_str());
  return out;
}

// Tests just the part before "|" on disk and puts the rest back: "GUI/JERSEYS.VIV|a.fsh" becomes
// the folder, "GUI/JERSEYS.VIV" and "|a.fsh". Whether the member exists is not checked here. A
// null path gives an empty string and false.
bool FILELOC_translate(std::string* out, const char* path) {
  *out = path ? path : "";
  if (!path) return false;
  if (std::strchr(path, ':') || path[0] == '/') return true;
  const char* bar = std::strchr(path, '|');
  std::string first = bar ? std::string(path, static_cast<size_t>(bar - path)) : std::string(path);
  // "|member" names no archive file, so there is nothing to look for in the folders.
  if (first.empty()) return false;
  // The game folder comes first, so its copy of a file hides one in the install-source folder.
  for (const char* folder : {g_Settings.gameFolder, g_Settings.installFolder}) {
    if (!folder[0]) continue;
    std::string candidate = std::string(folder) + first;
    int32_t size;
    if (FILE_exists(candidate.c_str(), FILE_READONLY, &size)) {
      *out = bar ? candidate + bar : candidate;
      return true;
    }
  }
  return false;
}

void FILELOC_initfolders() {
  std::string user = FILELOC_userdir();
  std::vector<std::string> folders = {user, user + "USER/", user + "DB/", user + "USER/menu tunes/",
                                      user + "USER/ditties/"};
  for (const char* ditty : kDittyFolders)
    if (ditty[0]) folders.push_back(user + "USER/ditties/" + ditty + "/");
  // Parents stand before their sub-folders in the list. A folder that cannot be made is logged and
  // the rest are still tried.
  for (const std::string& folder : folders)
    if (!host::makeFolders(folder)) PRINT_print(PRINT_FILE, "FILELOC_initfolders - unable to create %s\n", folder.c_str());
}

void FILELOC_start() {
  // Paths from the data resolve under the game, install-source and user folders only.
  host::setPathRoots(g_Settings.gameFolder, g_Settings.installType ? g_Settings.installFolder : "",
                     FILELOC_userdir());
  FILESYS_sethooks(MEM_alloc, MEM_free);
  FILESYS_init(0, 0, 0);
  ASYNCFILE_init(16, FILE_ALLOC_HIGH);
  // Archives must be settled before the rows, since a row inside an archive copies that archive's
  // flag in the next loop. Base 1 means not found under the game folder; the install-source folder
  // itself is not examined.
  for (int code = FILELOC_EMPTY; code < FILELOC_CODES; ++code) {
    FileLocation& location = locations[code];
    std::string relative = std::string(locations[location.parent].name) + "/" + location.name;
    location.base = existsUnderGame(relative) ? 0 : 1;
  }
  for (FileRow& row : rows()) {
    if (row.location >= FILELOC_EMPTY) {
      row.base = locations[row.location].base;
    } else {
      std::string relative = std::string(locations[row.location].name) + "/" + row.name;
      row.base = existsUnderGame(relative) ? 0 : 1;
    }
  }
  FILELOC_initfolders();
  noteLoad();
}

// For a folder file, out is a full path; for an archive member it is the bare name, to be looked
// up in the archive this call has made current. An unknown id clears out and returns false, so
// callers tell it from a folder file by the empty path.
bool FILELOC_rowpath(std::string* out, int id) {
  const FileRow* row = FILELOC_row(id);
  if (!row) {
    PRINT_print(PRINT_FILE, "FILELOC_rowpath - no data file %d\n", id);
    out->clear();
    return false;
  }
  if (row->location < FILELOC_FIRST_ARCHIVE) {
    std::string relative;
    // The root and the empty location add no folder, so GAMEDATA.TMP lies directly in the base
    // folder.
    if (row->location != 0 && row->location != FILELOC_EMPTY) relative = std::string(locations[row->location].name) + "/";
    if (id != 0) relative += row->name;
    *out = baseFolder(row->base) + relative;
    return false;
  }
  const FileLocation& archive = locations[row->location];
  std::string archivePath = baseFolder(row->base) + locations[archive.parent].name + "/" + archive.name;
  // Loading several members of one archive in a row opens it once. After a failed open
  // currentArchive is empty, so the next call tries again.
  if (!FILE_samepath(archivePath.c_str(), currentArchive.c_str())) FILELOC_openarchive(archivePath.c_str());
  *out = row->name;
  return true;
}

// The path of an unknown id is empty, which keeps it from FILE_load. Loading an archive member
// also leaves its archive current.
void* FILELOC_loadrow(int id, uint32_t flags) {
  std::string path;
  FILELOC_rowpath(&path, id);
  void* block = preloadedMember(path.c_str(), flags);
  if (!block && !path.empty()) block = FILE_load(path.c_str(), flags);
  noteLoad();
  return block;
}

void* FILELOC_load(const char* path, uint32_t flags) { return loadWith(path, flags, LoadKind::Plain, nullptr); }
void* FILELOC_loadquiet(const char* path, uint32_t flags) { return loadWith(path, flags, LoadKind::Quiet, nullptr); }
void* FILELOC_loadpack(const char* path, uint32_t flags) { return loadWith(path, flags, LoadKind::Pack, nullptr); }
void* FILELOC_loadpackquiet(const char* path, uint32_t flags) {
  return loadWith(path, flags, LoadKind::PackQuiet, nullptr);
}
void* FILELOC_loadpacklen(const char* path, uint32_t flags, int32_t* length) {
  return loadWith(path, flags, LoadKind::PackQuiet, length);
}

int32_t FILELOC_loadinto(const char* path, void* buffer, int32_t size) {
  std::string resolved;
  FILELOC_translate(&resolved, path);
  return FILE_loadinto(resolved.c_str(), buffer, size);
}

void* FILELOC_loadbyheader(const char* path, uint32_t flags) {
  std::string resolved;
  FILELOC_translate(&resolved, path);
  return FILE_loadbyheader(resolved.c_str(), flags);
}

bool FILELOC_openbig(const char* path, uint32_t flags, int priority, int32_t* id) {
  std::string resolved;
  FILELOC_translate(&resolved, path);
  return FILE_openbig(resolved.c_str(), flags, priority, id);
}

bool FILELOC_closebig(int32_t id, int priority) { return FILE_closebig(id, priority); }

// Unlike FILELOC_existsquiet, this does not search the game and install-source folders.
bool FILELOC_exists(const char* path) {
  int32_t size;
  return path && FILE_exists(path, FILE_READONLY, &size);
}

// An existing file of no bytes also gives 0.
int32_t FILELOC_existsquiet(const char* path) {
  std::string resolved;
  FILELOC_translate(&resolved, path);
  int32_t size = 0;
  return FILE_exists(resolved.c_str(), FILE_READONLY, &size) ? size : 0;
}

// The old archive is closed even when the new one then fails to open. name must not point into the
// current archive's own string, which is emptied before name is copied. The returned pointer holds
// until the next open or close.
const char* FILELOC_openarchive(const char* name) {
  if (currentArchiveId) FILE_closebig(currentArchiveId, FILE_CALL_PRIORITY);
  currentArchiveId = 0;
  currentArchive.clear();
  if (!name) return nullptr;
  std::string path = name;
  // The whole path is searched, so a dot in a folder name also keeps ".viv" from being added.
  if (path.find('.') == std::string::npos) path += ".viv";
  int32_t id = 0;
  if (!FILE_openbig(path.c_str(), MEM_HIGH, FILE_CALL_PRIORITY, &id)) {
    PRINT_print(PRINT_FILE, "FILELOC_openarchive - unable to open %s\n", path.c_str());
    return nullptr;
  }
  currentArchiveId = id;
  // Stored with any added extension, so that FILELOC_rowpath can compare full archive paths.
  currentArchive = path;
  return currentArchive.c_str();
}

// The first row with the name decides, and a name in no row leaves the current archive as it was.
void FILELOC_setarchive(const char* name) {
  if (!name) {
    FILELOC_openarchive(nullptr);
    return;
  }
  for (const FileRow& row : rows()) {
    if (BIGF_namecompare(row.name, name) != 0) continue;
    std::string path;
    // For a member, FILELOC_rowpath has already opened its archive. A false result means a file in
    // a folder, such as JERSEYS.VIV, which is then opened as the archive itself.
    if (!FILELOC_rowpath(&path, row.id)) FILELOC_openarchive(path.c_str());
    return;
  }
}

const std::string& FILELOC_currentarchive() { return currentArchive; }

void FILELOC_preload(const char* path) {
  if (!path || FILE_samepath(preloaded()[1].Name().c_str(), path)) return;
  preloaded()[0].Load(path, 0);
}

// The second image stays loaded.
void FILELOC_purgepreload() { preloaded()[0].Free(); }

CPreloadedArchive& FILELOC_preloaded(int n) { return preloaded()[n == 0 ? 0 : 1]; }

// The caller frees the returned block. It is a copy in both branches, so it outlives the image it
// came from.
char* FILELOC_loadtext(const char* member, const char* archive, uint32_t flags) {
  if (!member || !archive) return nullptr;
  char* text = nullptr;
  uint32_t size = 0;
  // With the archive already in slot 0, the member is copied from memory and the archive is not
  // loaded again.
  if (preloaded()[0].IsLoaded() && FILE_samepath(preloaded()[0].Name().c_str(), archive)) {
    const uint8_t* data = preloaded()[0].MemberData(member, &size);
    text = static_cast<char*>(FILELOC_copymember(data, size, member, flags, kTextPadding, nullptr));
  } else {
    int32_t length = 0;
    uint8_t* image = static_cast<uint8_t*>(FILELOC_loadpacklen(archive, kWholeArchiveFlags, &length));
    const uint8_t* data = image ? BIGF_databyname(image, static_cast<size_t>(length), member, &size) : nullptr;
    text = static_cast<char*>(FILELOC_copymember(data, size, member, flags, kTextPadding, nullptr));
    // The image was needed just for the copy above.
    FILESYS_free(image);
  }
  noteLoad();
  return text;
}

// "small_$.FFN" becomes "small_E.FFN". Markers after the first stay, so "$$" becomes "E$".
std::string FILELOC_languagepath(const char* name) {
  std::string out = name ? name : "";
  size_t at = out.find('$');
  if (at == std::string::npos || g_Settings.language < 0 || g_Settings.language > 4) return out;
  bool three = out.compare(at, 3, "$$$") == 0;
  return out.substr(0, at) + (three ? "ENG" : "E") + out.substr(at + (three ? 3 : 1));
}

int32_t FILELOC_lastloadtime() { return lastLoad; }
