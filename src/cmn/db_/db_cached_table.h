#pragma once
// The cached shipped tables: player biographies (SPBT, then the draft pool
// DPBT appended), skater ratings (SPAI, DPAI), goalie ratings (SGAI, DGAI) and
// arenas (SARE) held as arrays of fixed records. Each shipped table is read
// once with a fast cursor and then dropped from the database; the player
// caches find a record by player id through a 4,096-entry index.

#include <cstdint>

struct dbBioRecord {
  char firstName[16];
  char lastName[16];
  char city[20];
  uint32_t words[5];  // the packed fields, least significant bit first
};
static_assert(sizeof(dbBioRecord) == 72);

// Packed biography fields: {word, first bit, width}.
struct dbBioField {
  uint8_t word, shift, width;
};
namespace dbBio {
constexpr dbBioField POSD{0, 0, 9}, YEAD{0, 9, 11}, INDX{0, 20, 12};
constexpr dbBioField POS_{1, 0, 8}, SKIN{1, 8, 2}, YEAR{1, 10, 6}, MONT{1, 16, 4}, DAY_{1, 20, 5}, STAT{1, 25, 7};
constexpr dbBioField HAND{2, 0, 1}, NECK{2, 1, 1}, HELM{2, 2, 3}, JERS{2, 5, 7}, AUDI{2, 12, 14}, HEIG{2, 26, 6};
constexpr dbBioField WEIG{3, 0, 8}, HBRA{3, 8, 3}, STIC{3, 11, 3}, SKAT{3, 14, 3}, ART_{3, 17, 14}, ROOK{3, 31, 1};
constexpr dbBioField PORT{4, 0, 1};
}  // namespace dbBio
uint32_t dbBio_Get(const dbBioRecord& record, dbBioField field);

struct dbSkaterRatings {
  int32_t index;
  int8_t spare1;
  int8_t SPEE, ACCE, AGIL, BALA, SHPW, ACCU;
  int8_t spare2;
  int8_t PASS, DEKG, FACE, PENA, SPBI, PCBI, AGGR, CHKG, ENDU, TOUG, PUCK, INJU, POTE, HERO, ODBI, FIGH;
};
static_assert(sizeof(dbSkaterRatings) == 28);

struct dbGoalieRatings {
  int32_t index;
  int8_t spare;
  int8_t SPEE, AGIL, POTE, SREC, GSH_, GSL_, PADL, SSH_, SSL_, HOL5, REBC, PASS, CONS, POKE, ENDU, INTE, POSI,
      FLOP, STYL, BRKA;
};
static_assert(sizeof(dbGoalieRatings) == 28);

struct dbArenaRecord {
  uint8_t index;
  char name[40];
  char city[31];
  int16_t MAXA;
  uint8_t AVGA, ACID, AAID, PHOR, GHOR, CAID;
  uint8_t indexCopy;
  uint8_t PUCK, TRIM, BADD, LINE, LOGO, DOOR, AD1_, AD2_, AD3_, LOW_, MED_, HIGH, STEP, ROOF, TRON, CREA, TYPE,
      WALL, RAIL, CROW, ICE_, ICON, BAON;
  uint8_t zero;
};

enum dbCacheType : int {
  DB_CACHE_BIOS = 0,
  DB_CACHE_SKATERS = 1,
  DB_CACHE_GOALIES = 2,
  DB_CACHE_ARENAS = 4,
  DB_CACHE_DRAFT_BIOS = 5,
  DB_CACHE_DRAFT_SKATERS = 6,
  DB_CACHE_DRAFT_GOALIES = 7,
};

constexpr int DB_CACHE_PLAYER_IDS = 4096;

class dbCachedTable {
 public:
  static dbCachedTable* Get();
  // Loads one cache from the manager's slot (types above).
  void Load(int32_t slot, int type);
  // 0, 1, 2, 4 free their cache; 5, 6, 7 zero only the draft count.
  void Free(int type);
  // 0 biographies, 1 skater ratings, 2 goalie ratings (shipped + draft), 4 arenas.
  int Count(int kind) const;
  // False (output untouched) for a position or id the cache does not hold.
  bool GetBioAt(int position, dbBioRecord* out) const;
  bool GetBio(int playerId, dbBioRecord* out) const;
  bool GetSkaterRatings(int playerId, dbSkaterRatings* out) const;
  bool GetGoalieRatings(int playerId, dbGoalieRatings* out) const;
  bool GetArena(int arenaId, dbArenaRecord* out) const;

  template <typename Record>
  struct Cache {
    Record* records = nullptr;
    int16_t* index = nullptr;  // DB_CACHE_PLAYER_IDS positions, -1 for none
    int shipped = 0;
    int draft = 0;
    int room = 0;
    Record staging{};
  };

 private:
  friend void dbCachedTable_Create();
  friend void dbCachedTable_Destroy();
  Cache<dbBioRecord> bios;
  Cache<dbSkaterRatings> skaters;
  Cache<dbGoalieRatings> goalies;
  Cache<dbArenaRecord> arenas;
};

void dbCachedTable_Create();
void dbCachedTable_Destroy();
