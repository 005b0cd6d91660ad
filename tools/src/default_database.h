#pragma once
// A scratch game folder holding the default data's database and tuning texts,
// with the database manager created over it (one per program: the benchmarks
// and the season statistics tool).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_packer.h"
#include "cmn/db_/db_table.h"
#include "db_source.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "tdb/table_image.h"

// One instance for the whole program: the manager and its globals are process-wide.
namespace benchdb {

using Bytes = std::vector<uint8_t>;

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes archiveOf(const std::vector<BigfMember>& members) {
  Bytes image;
  BIGF_build({}, members, &image);
  return image;
}

// A scratch game folder holding the default data's database and tuning texts,
// and an open database manager.
class DefaultDatabase {
 public:
  DefaultDatabase() {
    char pattern[] = "/tmp/gelvaro-bench-db-XXXXXX";
    folder = mkdtemp(pattern);
    NSMEM_ensureinit();
    std::ifstream in(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
    std::stringstream source;
    source << in.rdbuf();
    tools::DatabaseSource parsed;
    std::string error;
    std::vector<BigfMember> images;
    if (!tools::readDatabaseSource(source.str(), &parsed, &error) || !tools::buildDatabaseImages(parsed, &images, &error))
      std::fprintf(stderr, "default database: %s\n", error.c_str());
    for (const BigfMember& member : images)
      if (member.name == DB_SHIPPED_IMAGE) shippedBytes = member.data.size();
    writeBytes(folder / "db" / "db.viv", archiveOf(images));
    std::vector<BigfMember> texts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GELVARO_DATA_DIR) + "/db/tuning.viv")) {
      std::ifstream text(entry.path(), std::ios::binary);
      texts.push_back({entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(text), {})});
    }
    writeBytes(folder / "db" / "tuning.viv", archiveOf(texts));
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", folder.c_str());
    std::snprintf(g_Settings.installFolder, SETTINGS_PATH, "%s/", folder.c_str());
    g_Settings.installType = 1;
    FILESYS_init(0, 0, 0);
    FILELOC_start();
    // As the game starts: the event manager before the database manager, so
    // that the database's events (the statistics indexes a loaded league
    // builds) reach it.
    ownsEvents = !EVMGR_get();
    if (ownsEvents && CNSMem::Init()) {
      CNSMem::Get(0);
      EVMGR_create();
    }
    dbManager_CreateGlobals();
    dbManager_Create();
  }
  ~DefaultDatabase() {
    dbManager_Destroy();
    dbManager_DestroyGlobals();
    if (ownsEvents) EVMGR_destroy();
    FILE_shutdown();
    std::filesystem::remove_all(folder);
  }

  // The table images of the pack list, one after another.
  Bytes PackedTables() const {
    Bytes raw;
    for (TdbCode code : dbPacker_PackList()) {
      uint32_t size = 0;
      TDB_CopyTableImage(DB_SLOT_ID, code, nullptr, 0, &size);
      const size_t at = raw.size();
      raw.resize(at + size);
      TDB_CopyTableImage(DB_SLOT_ID, code, raw.data() + at, size, &size);
    }
    return raw;
  }

  std::filesystem::path folder;
  size_t shippedBytes = 0;
  bool ownsEvents = false;
};

inline DefaultDatabase& database() {
  static DefaultDatabase instance;
  return instance;
}

}  // namespace benchdb
