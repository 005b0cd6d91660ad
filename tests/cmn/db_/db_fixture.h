#pragma once
// A game folder holding a database archive written by the project's own
// generator (a small league, or the default data's source) and the tuning
// texts, with the game heap, the file system and a database manager.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive_files.h"
#include "cmn/db_/db_manager.h"
#include "db_source.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "tdb/status.h"
#include "tdb/table_image.h"
#include "temp_home.h"

// Three league teams and one of another league: every table the game packs,
// rosters of 24 to 27 players, a draft pool and the schedules.
inline const char* SMALL_SOURCE =
    "team 0 AAA 0 Ashby | Anchors\n"
    "team 1 BBB 0 Brindle | Bells\n"
    "team 2 CCC 0 Corrow | Comets\n"
    "team 3 DDD 6 Dunmere | Drakes\n"
    "first Aldo Bram Cade\nlast Ashgrove Blackwater\nplace Ilsby Juniper\n";

inline std::map<std::string, std::string> defaultTuning() {
  return {
      {"rulesDefaults.txt", "skill: 3\n"},
      {"tweaksDefaults.txt", "gamespeedlevel: 1 2 3 4\nhookeffectlevel: 5 6 7 8\n"},
      {"gmDefaults.txt", "ana: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22\n"},
      {"gmHallOfFame.txt", "one: \"Last\" \"First\" \"Team\" 1 2 3 4 5\n"},
      {"tunePracticeDefaults.txt", "small: 10\nmedium: 10\nlong: 10\n"},
  };
}

// A stored table's image as the database manager's slot holds it (empty when
// the slot has no such table).
inline std::vector<uint8_t> tableImage(TdbCode stored) {
  uint32_t size = 0;
  if (TDB_CopyTableImage(DB_SLOT_ID, stored, nullptr, 0, &size) != TDB_OK) return {};
  std::vector<uint8_t> image(size);
  TDB_CopyTableImage(DB_SLOT_ID, stored, image.data(), size, &size);
  return image;
}

// The rows the database manager holds in a stored table.
inline uint16_t storedRows(const char* stored) {
  return dbManager::GetTableRecordCount(TDB_StoredCode(std::string_view(stored)));
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    std::snprintf(g_Settings.installFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    g_Settings.installType = 1;
  }
  void TearDown() override {
    dbManager_Destroy();
    dbManager_DestroyGlobals();
    FILELOC_purgepreload();
    FILE_shutdown();
  }

  // Writes db/db.viv from a generator source (images may be changed first)
  // and db/tuning.viv from the texts given.
  void WriteData(const std::string& source, const std::map<std::string, std::string>& tuning = defaultTuning(),
                 void (*change)(std::vector<BigfMember>&) = nullptr) {
    tools::DatabaseSource parsed;
    std::string error;
    ASSERT_TRUE(tools::readDatabaseSource(source, &parsed, &error)) << error;
    std::vector<BigfMember> images;
    ASSERT_TRUE(tools::buildDatabaseImages(parsed, &images, &error)) << error;
    if (change) change(images);
    writeArchive(home.root / "game" / "db" / "db.viv", images);
    std::vector<BigfMember> texts;
    for (const auto& [name, text] : tuning) texts.push_back({name, textOf(text)});
    writeArchive(home.root / "game" / "db" / "tuning.viv", texts);
    FILELOC_start();
  }

  dbManager* StartManager() {
    dbManager_CreateGlobals();
    dbManager_Create();
    return dbManager::Get();
  }

  static std::string DefaultSource() {
    std::ifstream in(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempHome home;
};
