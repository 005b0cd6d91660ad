#pragma once
// Created data that travels with a team: request lists, bundles and the
// network data cache, which maps a content-derived id to a file in the user
// folder's "cache" folder.
//
// Request list (124 bytes): int32 n (0..20), 10 int32 team-data ids (0 none),
// 20 int32 player-data ids (the first n used).
// Bundle (little-endian): int32 n; 10 x {int32 id, int32 size} for the
// team-data files ({0, 0}: not sent); the sent team-data files' bytes in
// entry order; n x {int32 id, int32 size}; the n player-data files' bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int NETDATA_TEAM_IDS = 10;
constexpr int NETDATA_PLAYER_IDS = 20;
constexpr int NETDATA_BUNDLE_HEAD_BYTES = 84;
// File kinds: 0 player data, 1 team data, 2 other created data.
constexpr int32_t NETDATA_KIND_PLAYER = 0;
constexpr int32_t NETDATA_KIND_TEAM = 1;
constexpr int32_t NETDATA_KIND_OTHER = 2;
constexpr int NETDATA_KINDS = 3;
constexpr int NETDATA_NAME_BYTES = 260;
constexpr int32_t NETDATA_GROWTH = 20;
// The id factor of data whose CRC is 0.
constexpr uint32_t NETDATA_ZERO_CRC_FACTOR = 19990930u;

struct CreatedDataRequestList {
  int32_t n;
  int32_t teamIds[NETDATA_TEAM_IDS];
  int32_t playerIds[NETDATA_PLAYER_IDS];
};
static_assert(sizeof(CreatedDataRequestList) == 124);
static_assert(4 + NETDATA_TEAM_IDS * 8 == NETDATA_BUNDLE_HEAD_BYTES);

struct NetDataCacheEntry {
  int32_t id;
  int32_t kind;
  char name[NETDATA_NAME_BYTES];
};

// The cache's check value: MSB-first CRC-32 of polynomial 0x04C11DB7, register
// preset to 0xFFFFFFFF, complemented at the end ("123456789" gives 0xFC891918).
uint32_t NETDATA_Crc(const void* data, size_t length);
// length x CRC in 32-bit arithmetic (19990930 for a CRC of 0); 0 for no data.
int32_t NETDATA_Id(const void* data, int32_t length);

class NetDataCache {
 public:
  // The program's cache, created at first use under the user folder ("U:\")
  // with the kind folders "players", "teams" and "extras" and room for 20
  // entries; null when it cannot be created.
  static NetDataCache* Get();
  // Frees the program's cache (the files stay); the next Get starts empty.
  static void Shutdown();

  // Stores data as a new cache file of kind unless its id is 0 or already
  // mapped; answers the id, or 0 when the file could not be saved.
  int32_t StoreFile(const void* data, int32_t length, int32_t kind);
  // Appends a mapping entry; 0 for an id of 0 or one already present (any
  // kind), else the id. The table grows by 20 when it becomes full.
  int32_t AddEntry(int32_t id, int32_t kind, const char* name);
  // The file name mapped to (id, kind), or null.
  const char* Find(int32_t id, int32_t kind) const;
  bool HasId(int32_t id) const;
  int32_t Count() const { return count; }
  int32_t Capacity() const { return capacity; }

  ~NetDataCache();

 private:
  NetDataCache() = default;
  NetDataCache(const NetDataCache&) = delete;
  NetDataCache& operator=(const NetDataCache&) = delete;
  bool Grow();

  char folders[NETDATA_KINDS][50] = {};
  char base[50] = {};
  NetDataCacheEntry* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

class CustomDataList {
 public:
  // The program cache's file name for (id, kind), or null.
  static const char* Find(int32_t id, int32_t kind);
};

// For i = 0..9: list team id i := ids[i] when it is non-zero, (in team mode)
// i is 2, 3, 4 or 7, and the cache lacks (ids[i], kind 1); else 0. True when
// any id was listed; false, list untouched, without ids.
bool NetSetup_MissingCreatedData(const int32_t* ids, CreatedDataRequestList* list, bool teamMode);
// The bundle of the listed files that the cache maps and that load; its length.
int32_t NetSetup_BuildCreatedDataBundle(const CreatedDataRequestList* list, std::vector<uint8_t>* out);
// Stores every file of a received bundle in the cache. A bundle whose count
// exceeds 20 or whose sizes run past its bytes is refused whole (false,
// nothing stored).
bool NetSetup_StoreCreatedDataBundle(const uint8_t* bundle, size_t length);
// 1 when the file was deleted, -1 otherwise.
int32_t NetSetup_DeleteFile(const char* name);
