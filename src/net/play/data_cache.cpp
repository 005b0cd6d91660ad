/*
 * Keeps files under ids computed from their content and moves them between machines as one block
 * of bytes. A table in memory maps each id to the name its file was saved under; nothing here
 * reads the folders back, so files left on disk are not found after a Shutdown.
 * NetSetup_MissingCreatedData lists the team ids the table lacks, NetSetup_BuildCreatedDataBundle
 * turns a list into bytes, and NetSetup_StoreCreatedDataBundle parses such bytes and hands the
 * files to StoreFile. They share the one cache that Get creates on demand.
 */
#include "net/play/data_cache.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/files/file_path.h"
#include "host/system/folders.h"
#include "net/nil/nil_alloc.h"
#include "net/play/setup_record.h"
#include "platform/files/fileapi.h"
#include "platform/files/rawfile.h"
#include "platform/math/rand.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "tdb/crc.h"

namespace {

NetDataCache* programCache = nullptr;

constexpr const char* kBaseFolder = "U:\\";
constexpr const char* kKindFolders[NETDATA_KINDS] = {"players", "teams", "extras"};
constexpr char kKindLetters[NETDATA_KINDS] = {'F', 'T', 'B'};
// Random numbers are taken modulo this, so the largest is 9999998 and fits the seven digits of a
// file name.
constexpr uint32_t kNameRange = 9999999;
// Team modes look only at these team-data entries.
constexpr bool kTeamModeEntry[NETDATA_TEAM_IDS] = {false, false, true, true, true, false, false, true, false, false};

bool validKind(int32_t kind) { return kind >= 0 && kind < NETDATA_KINDS; }

// Builds the value lowest byte first, whatever the host's byte order or the alignment: 01 02 00 00
// gives 1 + 2 * 256 = 513.
int32_t readInt(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{at[i]} << (8 * i);
  return static_cast<int32_t>(value);
}

void appendInt(std::vector<uint8_t>* out, int32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A bounded cursor over a received bundle.
class BundleCursor {
 public:
  BundleCursor(const uint8_t* bytes, size_t length) : bytes(bytes), length(length) {}
  bool Int(int32_t* value) {
    // at never exceeds length, so the unsigned subtraction cannot wrap.
    if (length - at < 4) return false;
    *value = readInt(bytes + at);
    at += 4;
    return true;
  }
  bool Skip(int32_t size, const uint8_t** start) {
    // A negative size is refused before the cast, which would turn it into a huge number. Size 0
    // passes and gives an empty span.
    if (size < 0 || static_cast<size_t>(size) > length - at) return false;
    *start = bytes + at;
    at += static_cast<size_t>(size);
    return true;
  }
  size_t Offset() const { return at; }

 private:
  const uint8_t* bytes;
  size_t length;
  size_t at = 0;
};

// data points into the received bundle and owns nothing, so the bundle must outlive this.
struct BundleFile {
  int32_t id;
  int32_t kind;
  const uint8_t* data;
  int32_t size;
};

// Every file of a bundle, each size checked against the bytes; false at the first fault.
bool parseBundle(const uint8_t* bundle, size_t length, std::vector<BundleFile>* files) {
  // The player pairs sit behind the team bytes, so their place depends on the team sizes. With one
  // team file of 100 bytes and one player file of 50, they begin at 84 + 100 = 184 and the bundle
  // ends at 184 + 8 + 50 = 242.
  BundleCursor cursor(bundle, length);
  int32_t n = 0;
  int32_t teamEntries[NETDATA_TEAM_IDS][2] = {};
  if (!cursor.Int(&n)) return false;
  if (n < 0 || n > NETDATA_PLAYER_IDS) {
    PRINT_print(PRINT_SETUP, "NetSetup_StoreCreatedDataBundle - %d player files, at most %d\n", n, NETDATA_PLAYER_IDS);
    return false;
  }
  for (auto& entry : teamEntries)
    if (!cursor.Int(&entry[0]) || !cursor.Int(&entry[1])) return false;
  for (const auto& entry : teamEntries) {
    // An entry with id 0 has no bytes in the bundle, so the cursor stays put whatever its size
    // field says.
    if (entry[0] == 0) continue;
    BundleFile file{entry[0], NETDATA_KIND_TEAM, nullptr, entry[1]};
    if (!cursor.Skip(entry[1], &file.data)) return false;
    files->push_back(file);
  }
  int32_t playerEntries[NETDATA_PLAYER_IDS][2] = {};
  for (int32_t i = 0; i < n; ++i)
    if (!cursor.Int(&playerEntries[i][0]) || !cursor.Int(&playerEntries[i][1])) return false;
  for (int32_t i = 0; i < n; ++i) {
    BundleFile file{playerEntries[i][0], NETDATA_KIND_PLAYER, nullptr, playerEntries[i][1]};
    if (!cursor.Skip(playerEntries[i][1], &file.data)) return false;
    files->push_back(file);
  }
  return true;
}

// The cached file of (id, kind) loaded whole into bytes; false when it is not mapped or does not load.
bool loadCached(int32_t id, int32_t kind, std::vector<uint8_t>* bytes) {
  const char* name = CustomDataList::Find(id, kind);
  if (!name) return false;
  int32_t length = 0;
  void* block = FILE_loadlenquiet(name, &length, 0);
  // On failure bytes keeps its earlier content, so callers must test the result. A block of length
  // 0 counts as loaded and gives an empty vector.
  if (!block) return false;
  const uint8_t* start = static_cast<const uint8_t*>(block);
  bytes->assign(start, start + (length > 0 ? length : 0));
  MEM_free(block);
  return true;
}

}  // namespace

uint32_t NETDATA_Crc(const void* data, size_t length) { return ~TDB_Crc(TDB_CRC_START, data, length); }

int32_t NETDATA_Id(const void* data, int32_t length) {
  if (!data || length <= 0) return 0;
  const uint32_t crc = NETDATA_Crc(data, static_cast<size_t>(length));
  // A CRC of 0 would make the product 0, the id that means no data. The product wraps at 32 bits:
  // length 3 with CRC 0x80000001 gives 0x180000003, kept as 0x80000003, so ids can be negative.
  const uint32_t factor = crc == 0 ? NETDATA_ZERO_CRC_FACTOR : crc;
  return static_cast<int32_t>(static_cast<uint32_t>(length) * factor);
}

NetDataCache* NetDataCache::Get() {
  if (programCache) return programCache;
  auto* cache = new NetDataCache();
  std::snprintf(cache->base, sizeof(cache->base), "%s", kBaseFolder);
  for (int kind = 0; kind < NETDATA_KINDS; ++kind) {
    std::snprintf(cache->folders[kind], sizeof(cache->folders[kind]), "%s", kKindFolders[kind]);
    std::string folder;
    const std::string text = std::string(cache->base) + "cache\\" + kKindFolders[kind] + "\\";
    if (!host::resolvePath(text.c_str(), &folder) || !host::makeFolders(folder))
      PRINT_print(PRINT_SETUP, "NetDataCache::Get - cannot make the folder %s\n", text.c_str());
  }
  cache->entries = static_cast<NetDataCacheEntry*>(NILAlloc("Mapping", NETDATA_GROWTH * sizeof(NetDataCacheEntry)));
  // programCache is set only once the table exists, so after a failure here the next Get tries
  // again.
  if (!cache->entries) {
    delete cache;
    return nullptr;
  }
  cache->capacity = NETDATA_GROWTH;
  programCache = cache;
  return programCache;
}

void NetDataCache::Shutdown() {
  delete programCache;
  programCache = nullptr;
}

NetDataCache::~NetDataCache() { NILFree(entries); }

bool NetDataCache::HasId(int32_t id) const {
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].id == id) return true;
  return false;
}

// The answer points into the table and goes stale when AddEntry grows it or Shutdown frees it, so
// use or copy the name at once.
const char* NetDataCache::Find(int32_t id, int32_t kind) const {
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].id == id && entries[i].kind == kind) return entries[i].name;
  return nullptr;
}

// Moves the entries through a temporary block, so the old table is freed before the larger one is
// requested. Without that block the old table stays in place, still full.
bool NetDataCache::Grow() {
  const size_t used = static_cast<size_t>(count) * sizeof(NetDataCacheEntry);
  void* temporary = NILAlloc("Tempmapping", static_cast<int32_t>(used));
  if (!temporary) return false;
  std::memcpy(temporary, entries, used);
  NILFree(entries);
  entries = static_cast<NetDataCacheEntry*>(
      NILAlloc("Mapping", static_cast<int32_t>((capacity + NETDATA_GROWTH) * sizeof(NetDataCacheEntry))));
  if (entries) {
    std::memcpy(entries, temporary, used);
    capacity += NETDATA_GROWTH;
  } else {
    // Keep the mapping: the temporary block becomes the table, full.
    entries = static_cast<NetDataCacheEntry*>(temporary);
    // The block has room for exactly count entries; with capacity equal to count, AddEntry refuses
    // more instead of writing past its end.
    capacity = count;
    return false;
  }
  NILFree(temporary);
  return true;
}

int32_t NetDataCache::AddEntry(int32_t id, int32_t kind, const char* name) {
  if (id == 0 || HasId(id) || count >= capacity) return 0;
  NetDataCacheEntry& entry = entries[count];
  entry.id = id;
  entry.kind = kind;
  std::snprintf(entry.name, sizeof(entry.name), "%s", name ? name : "");
  ++count;
  // The table grows when its last slot is filled, not when the next entry arrives: the 20th entry
  // raises the capacity to 40. If that fails, the entry just added still stands.
  if (count == capacity && !Grow())
    PRINT_print(PRINT_SETUP, "NetDataCache::AddEntry - the mapping cannot grow past %d entries\n", capacity);
  return id;
}

int32_t NetDataCache::StoreFile(const void* data, int32_t length, int32_t kind) {
  const int32_t id = NETDATA_Id(data, length);
  // Equal bytes give equal ids, so storing the same data again writes no second file.
  if (id == 0 || HasId(id)) return id;
  if (!validKind(kind)) {
    PRINT_print(PRINT_SETUP, "NetDataCache::StoreFile - kind %d has no folder\n", kind);
    return 0;
  }
  char name[NETDATA_NAME_BYTES];
  // Draws again while the name is taken on disk, since files outlive the table. A team file that
  // draws 42 becomes U:\cache\teams\T0000042.ZYV.
  do {
    std::snprintf(name, sizeof(name), "%scache\\%s\\%c%07d.ZYV", base, folders[kind], kKindLetters[kind],
                  static_cast<int>(RAND_next() % kNameRange));
  } while (FILE_existsdefault(name));
  // Saving comes before mapping, so a failed save leaves no entry behind.
  if (!FILE_savequiet(name, data, length)) {
    PRINT_print(PRINT_SETUP, "NetDataCache::StoreFile - cannot save %s\n", name);
    return 0;
  }
  return AddEntry(id, kind, name);
}

const char* CustomDataList::Find(int32_t id, int32_t kind) {
  NetDataCache* cache = NetDataCache::Get();
  return cache ? cache->Find(id, kind) : nullptr;
}

bool NetSetup_MissingCreatedData(const int32_t* ids, CreatedDataRequestList* list, bool teamMode) {
  if (!ids || !list) return false;
  bool missing = false;
  // Each slot is written, with the id or with 0, so no old request survives. n and playerIds are
  // not touched; the caller must set them before building a bundle from the list.
  for (int i = 0; i < NETDATA_TEAM_IDS; ++i) {
    const bool looked = ids[i] != 0 && (!teamMode || kTeamModeEntry[i]);
    if (looked && !CustomDataList::Find(ids[i], NETDATA_KIND_TEAM)) {
      list->teamIds[i] = ids[i];
      missing = true;
    } else {
      list->teamIds[i] = 0;
    }
  }
  return missing;
}

int32_t NetSetup_BuildCreatedDataBundle(const CreatedDataRequestList* list, std::vector<uint8_t>* out) {
  if (!list || !out) return 0;
  // Gathered apart because the player pairs precede the player bytes, yet a size is known only
  // once its file is loaded.
  std::vector<uint8_t> teamBytes, playerTable, playerBytes, file;
  int32_t teamEntries[NETDATA_TEAM_IDS][2] = {};
  for (int i = 0; i < NETDATA_TEAM_IDS; ++i) {
    if (list->teamIds[i] == 0 || !loadCached(list->teamIds[i], NETDATA_KIND_TEAM, &file)) continue;
    teamEntries[i][0] = list->teamIds[i];
    teamEntries[i][1] = static_cast<int32_t>(file.size());
    teamBytes.insert(teamBytes.end(), file.begin(), file.end());
  }
  int32_t players = 0;
  const int32_t wanted = list->n < 0 ? 0 : (list->n > NETDATA_PLAYER_IDS ? NETDATA_PLAYER_IDS : list->n);
  for (int32_t i = 0; i < wanted; ++i) {
    if (!loadCached(list->playerIds[i], NETDATA_KIND_PLAYER, &file)) continue;
    appendInt(&playerTable, list->playerIds[i]);
    appendInt(&playerTable, static_cast<int32_t>(file.size()));
    playerBytes.insert(playerBytes.end(), file.begin(), file.end());
    // Counts the files loaded, not those asked for: three wanted with one missing gives n = 2 and
    // two pairs.
    ++players;
  }
  out->clear();
  appendInt(out, players);
  for (const auto& entry : teamEntries) {
    appendInt(out, entry[0]);
    appendInt(out, entry[1]);
  }
  out->insert(out->end(), teamBytes.begin(), teamBytes.end());
  out->insert(out->end(), playerTable.begin(), playerTable.end());
  out->insert(out->end(), playerBytes.begin(), playerBytes.end());
  return static_cast<int32_t>(out->size());
}

bool NetSetup_StoreCreatedDataBundle(const uint8_t* bundle, size_t length) {
  std::vector<BundleFile> files;
  // Parsing finishes before the first store, so a fault near the end of the bundle leaves the
  // cache unchanged.
  if (!bundle || !parseBundle(bundle, length, &files)) {
    PRINT_print(PRINT_SETUP, "NetSetup_StoreCreatedDataBundle - refused a malformed bundle of %zu bytes\n", length);
    return false;
  }
  NetDataCache* cache = NetDataCache::Get();
  if (!cache) return false;
  // StoreFile computes the id from the bytes, so the id carried in the bundle plays no part in the
  // mapping. Its answer is not looked at: true means a well-formed bundle, not that each file was
  // saved.
  for (const BundleFile& file : files) cache->StoreFile(file.data, file.size, file.kind);
  return true;
}

int32_t NetSetup_DeleteFile(const char* name) { return name && FILE_delete(name) ? 1 : -1; }
