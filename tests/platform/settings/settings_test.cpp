/*
 * Checks that the settings record is filled from the registry files, that unusable values are
 * masked, clamped or replaced by defaults, and that the result is written back. Most tests build a
 * store, save it as a hive's file, call REG_forget so that the next read goes to disk, and then
 * load a record. In these tests SETTINGS_load returns non-zero when it wrote something back and 0
 * when nothing was missing or the write failed. The later tests damage the file or make storing
 * fail, to show that the run goes on and the previous file survives.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/files/registry.h"
#include "platform/runtime/cpu.h"
#include "platform/runtime/print.h"
#include "platform/settings/registry.h"
#include "temp_home.h"

namespace {

using host::RegistryHive;
using host::RegistryStore;
using host::RegistryValue;

// Held as std::string objects so that the tables' reference members and the helpers' parameters
// bind to them directly.
const std::string kProduct = REG_PRODUCT_KEY;
const std::string kSound = REG_SOUND_KEY;
const std::string kDetails = REG_DETAILS_KEY;
const std::string kCamera = REG_CAMERA_KEY;

RegistryValue dword(uint32_t number) {
  RegistryValue value;
  value.type = RegistryValue::Type::Dword;
  value.number = number;
  return value;
}

// Sets only the text and leaves the type as RegistryValue constructs it, unlike dword, which has
// to name its type.
RegistryValue text(const std::string& s) {
  RegistryValue value;
  value.text = s;
  return value;
}

class SettingsTest : public ::testing::Test {
 protected:
  // What the registry layer has read stays in memory between calls. Forgetting it before and after
  // each test keeps one test's values out of the next.
  void SetUp() override { REG_forget(); }
  void TearDown() override { REG_forget(); }

  // Stores a hive's file as the given store, and makes the next read see it.
  void storeHive(RegistryHive hive, const RegistryStore& store) {
    // The file is written past the registry layer, so the forget has to follow the save. A failed
    // assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(host::saveRegistryFile(host::registryFile(hive), store));
    REG_forget();
  }
  // The settings file as it is on disk now.
  RegistryStore storedUser() {
    RegistryStore store;
    // Reads the file directly rather than through the registry layer, so a value that was changed
    // in memory but never stored does not show up.
    EXPECT_TRUE(host::loadRegistryFile(host::registryFile(RegistryHive::CurrentUser), &store, nullptr));
    return store;
  }
  // A complete settings file (a first start's write-back) with changes.
  RegistryStore completeStore() {
    SettingsRecord record;
    // On an empty home this load creates the file with every default. Called again in the same
    // test, it starts from the file the earlier call left, so changes made before can carry over.
    SETTINGS_load(&record);
    return storedUser();
  }
  SettingsRecord loadWith(const std::string& key, const std::string& name, const RegistryValue& value) {
    RegistryStore store = completeStore();
    store.set(key, name, value);
    storeHive(RegistryHive::CurrentUser, store);
    SettingsRecord record;
    SETTINGS_load(&record);
    return record;
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so each test has
  // its own home and the last REG_forget still runs while it exists.
  TempHome home;
};

uint32_t storedNumber(const RegistryStore& store, const std::string& key, const std::string& name) {
  const RegistryValue* value = store.find(key, name);
  EXPECT_TRUE(value && value->type == RegistryValue::Type::Dword) << name;
  // A missing value has already failed the check above; the odd number keeps the caller from
  // dereferencing null and makes its own comparison fail too.
  return value ? value->number : 0xDEADBEEF;
}

TEST_F(SettingsTest, FirstStartWritesEveryDefaultBack) {
  SettingsRecord record;
  EXPECT_NE(SETTINGS_load(&record), 0);
  RegistryStore stored = storedUser();
  // The four arena and player details default to a figure derived from this machine's processor
  // clock, so the expected value has to be computed at run time.
  const uint32_t detail = static_cast<uint32_t>(SETTINGS_processordetail(CPU_detect()));
  struct Row {
    const std::string& key;
    const char* name;
    uint32_t value;
  };
  const Row rows[] = {
      {kProduct, "Version", 4}, {kProduct, "Install Type", 1}, {kProduct, "Language ID", 0},
      {kProduct, "GFX Mode", 0}, {kProduct, "Protocol", 0}, {kProduct, "Help Text", 1},
      {kProduct, "IP Port", 0}, {kProduct, "Taunt Name", 0},
      {kSound, "DX Sound", 1}, {kSound, "Speaker Mode", 0}, {kSound, "Audio Quality", 1},
      {kSound, "Music On/Off", 1}, {kSound, "Music Volume", 100}, {kSound, "Sound On/Off", 1},
      {kSound, "Sound Volume", 100}, {kSound, "Rink Speech Volume", 100},
      {kSound, "Frontend Speech Volume", 100}, {kSound, "Crowd Volume", 100}, {kSound, "PBP Volume", 100},
      {kSound, "Organ Volume", 100}, {kSound, "Colour", 1}, {kSound, "Ditties", 0},
      {kSound, "Menu Tune 0", 1}, {kSound, "Menu Tune 1", 1}, {kSound, "Menu Tune 2", 1},
      {kSound, "Menu Tune 3", 1}, {kSound, "Menu Tune 4", 1}, {kSound, "Custom Menu Tunes", 1},
      {kSound, "PBP Seed", 0},
      {kDetails, "Reflections Enable", 1}, {kDetails, "Ice Texture", 1}, {kDetails, "Names", 1},
      {kDetails, "Indicator Display", 0}, {kDetails, "Attribute Icon", 1}, {kDetails, "Clock", 1},
      {kDetails, "Momentum", 1}, {kDetails, "Puck Shadow", 1}, {kDetails, "AutoZoom", 1},
      {kDetails, "Shot Meter", 1}, {kDetails, "Offplay Arena", detail}, {kDetails, "Offplay Player", detail},
      {kDetails, "Offplay Script", 0}, {kDetails, "Onplay Arena", detail}, {kDetails, "Onplay Player", detail},
      {kDetails, "Lighting Enable", 1},
      {kCamera, "Camera", 4}, {kCamera, "Reverse Cam", 0}, {kCamera, "BreakAway Cam", 1},
      {kCamera, "OnPlay Cams", 4},
  };
  for (const Row& row : rows) EXPECT_EQ(storedNumber(stored, row.key, row.name), row.value) << row.name;
  struct TextRow {
    const char* name;
    std::string value;
  };
  // The game directory's default is the working directory with a slash appended, so its row is
  // built at run time.
  const TextRow texts[] = {
      {"MainUrl", "common\\html\\main_menu.html"}, {"TitleUrl", "zyv\\html\\intro.html"},
      {"ReturnUrl", "zyv\\html\\return.html"},      {"LastIP", "0.0.0.0"},
      {"LastPhone", ""},                            {"Chat Name", "Gelvaro"},
      {"Game Directory", std::filesystem::current_path().string() + "/"},
  };
  for (const TextRow& row : texts) {
    const RegistryValue* value = stored.find(kProduct, row.name);
    ASSERT_TRUE(value) << row.name;
    EXPECT_EQ(value->text, row.value) << row.name;
  }
  // Everything is there now: a second start reads it all and writes nothing.
  REG_forget();
  // A result of 0 proves the first start left no gap: one missing value would have caused another
  // write-back.
  EXPECT_EQ(SETTINGS_load(&record), 0);
  EXPECT_EQ(record.details.indicatorDisplay, 0);
  EXPECT_STREQ(record.chatName, "Gelvaro");
}

TEST(SettingsDetail, ProcessorClockRows) {
  struct Row {
    uint32_t mhz;
    int32_t detail;
  };
  // The rows fit a straight ramp from 300 to 1400 MHz, held at 0 below and 255 above. 850 is
  // halfway: 550 * 255 / 1100 is 127.5, which is cut to 127. The largest row, 2000 MHz, is
  // 2,000,000,000 Hz and still fits 32 unsigned bits.
  const Row rows[] = {{299, 0}, {300, 0}, {850, 127}, {1400, 255}, {2000, 255}};
  for (const Row& row : rows) EXPECT_EQ(SETTINGS_processordetail(row.mhz * 1000000u), row.detail) << row.mhz;
}

TEST_F(SettingsTest, VersionThreeBecomesFourAndIsWrittenBack) {
  RegistryStore store = completeStore();
  // The rest of the file is complete, so the old version number alone has to trigger the
  // write-back checked below.
  store.set(kProduct, "Version", dword(3));
  storeHive(RegistryHive::CurrentUser, store);
  SettingsRecord record;
  EXPECT_NE(SETTINGS_load(&record), 0);
  EXPECT_EQ(record.version, 4);
  EXPECT_EQ(storedNumber(storedUser(), kProduct, "Version"), 4u);
}

TEST_F(SettingsTest, StoredLanguageIdIsNotChecked) {
  // 9 matches none of the ids 0 to 4 that the installed names give, yet it comes through
  // unchanged. Code that uses the language as an index cannot rely on its range.
  EXPECT_EQ(loadWith(kProduct, "Language ID", dword(9)).language, 9);
}

TEST_F(SettingsTest, InstalledLanguageNames) {
  struct Row {
    const char* name;
    int language;
  };
  // A lower-case first letter still matches, but a trailing space does not, and an unknown name
  // such as Danish gives 0, the same as English.
  const Row rows[] = {{"English", 0}, {"French", 4}, {"french", 4}, {"French ", 0}, {"German", 2},
                      {"Swedish", 1}, {"Finnish", 3}, {"finnish", 3}, {"Danish", 0},
                      // Longer than its 12 characters: unreadable, so English.
                      {"Swedishswedish", 0}};
  for (const Row& row : rows) {
    RegistryStore machine;
    machine.set(kProduct, "Language", text(row.name));
    storeHive(RegistryHive::LocalMachine, machine);
    // The load of the row before wrote its Language ID to the user's file. Left there, that id
    // would be read and the installed name of this row would not be tested.
    std::filesystem::remove(host::registryFile(RegistryHive::CurrentUser));
    SettingsRecord record;
    SETTINGS_load(&record);
    EXPECT_EQ(record.language, row.language) << row.name;
    EXPECT_EQ(storedNumber(storedUser(), kProduct, "Language ID"), static_cast<uint32_t>(row.language));
  }
}

TEST_F(SettingsTest, InstallSourceFolder) {
  const std::string game = std::filesystem::current_path().string() + "/";
  struct Row {
    const char* installedFrom;  // null: not in the machine's hive
    uint32_t installType;
    std::string expected;
  };
  // The recorded source folder is used only with install type 1 and a non-empty text. An empty
  // text, a missing value or type 0 each give the game folder instead.
  const Row rows[] = {{"/media/cdrom/", 1, "/media/cdrom/"}, {"", 1, game}, {nullptr, 1, game},
                      {"/media/cdrom/", 0, game}};
  for (const Row& row : rows) {
    RegistryStore machine;
    if (row.installedFrom) machine.set(kProduct, "Installed From", text(row.installedFrom));
    storeHive(RegistryHive::LocalMachine, machine);
    // This store holds nothing but the install type, so every other value in the record comes from
    // its default.
    RegistryStore user;
    user.set(kProduct, "Install Type", dword(row.installType));
    storeHive(RegistryHive::CurrentUser, user);
    SettingsRecord record;
    SETTINGS_load(&record);
    EXPECT_EQ(record.installFolder, row.expected);
    EXPECT_EQ(record.gameFolder, game);
  }
}

TEST_F(SettingsTest, DisplayInAWindowClearsTheFullScreenBitOfTheDisplayFlags) {
  // 6 sets bits 1 and 2, which must survive in both cases. A stored 0 leaves the flags alone,
  // while a stored 2 clears bit 0 and is itself kept as 2, not reduced to 1.
  g_DisplayFlags = DISPLAY_FULLSCREEN | 6;
  loadWith(kProduct, "DisplayInAWindow", dword(0));
  EXPECT_EQ(g_DisplayInAWindow, 0);
  EXPECT_EQ(g_DisplayFlags, DISPLAY_FULLSCREEN | 6);
  loadWith(kProduct, "DisplayInAWindow", dword(2));
  EXPECT_EQ(g_DisplayInAWindow, 2);
  EXPECT_EQ(g_DisplayFlags, 6) << "only bit 0 is cleared";
  // Both globals outlive the fixture, so they are set here to keep the window case from reaching
  // later tests.
  g_DisplayInAWindow = 0;
  g_DisplayFlags = DISPLAY_FULLSCREEN;
}

TEST_F(SettingsTest, PortsBelow1024ReadAsZero) {
  EXPECT_EQ(loadWith(kProduct, "IP Port", dword(1023)).ipPort, 0);
  EXPECT_EQ(loadWith(kProduct, "IP Port", dword(1024)).ipPort, 1024);
  // As a signed number this is -1, which is below 1024 and so reads as 0. An unsigned comparison
  // would let it through.
  EXPECT_EQ(loadWith(kProduct, "IP Port", dword(0xFFFFFFFF)).ipPort, 0);
}

TEST_F(SettingsTest, EveryMaskAndClamp) {
  struct Row {
    const std::string& key;
    const char* name;
    uint32_t stored;
    int32_t expected;
    // A plain function pointer is enough, since lambdas without captures convert to one. It lets
    // one table check fields from different parts of the record.
    int32_t (*field)(const SettingsRecord&);
  };
  // Rows are picked to tell a mask from a clamp. DX Sound 2 gives 0, as only bit 0 is kept, where
  // a clamp would give 1. Audio Quality 0xFFFFFFFF gives 0, since it is clamped as -1, where a
  // mask would give 1. Indicator Display keeps only bit 1: 3 gives 2 and 1 gives 0. GFX Mode,
  // Protocol, Taunt Name, PBP Seed and Camera come back as stored.
  const Row rows[] = {
      {kSound, "DX Sound", 2, 0, [](const SettingsRecord& r) { return r.sound.dxSound; }},
      {kSound, "Speaker Mode", 3, 1, [](const SettingsRecord& r) { return r.sound.speakerMode; }},
      {kSound, "Audio Quality", 7, 1, [](const SettingsRecord& r) { return r.sound.audioQuality; }},
      {kSound, "Audio Quality", 0xFFFFFFFF, 0, [](const SettingsRecord& r) { return r.sound.audioQuality; }},
      {kSound, "Music On/Off", 6, 0, [](const SettingsRecord& r) { return r.sound.musicOn; }},
      {kSound, "Music Volume", static_cast<uint32_t>(-5), 0, [](const SettingsRecord& r) { return r.sound.musicVolume; }},
      {kSound, "Music Volume", 250, 100, [](const SettingsRecord& r) { return r.sound.musicVolume; }},
      {kSound, "Sound On/Off", 3, 1, [](const SettingsRecord& r) { return r.sound.soundOn; }},
      {kSound, "Sound Volume", 101, 100, [](const SettingsRecord& r) { return r.sound.soundVolume; }},
      {kSound, "Rink Speech Volume", 500, 100, [](const SettingsRecord& r) { return r.sound.rinkSpeechVolume; }},
      {kSound, "Frontend Speech Volume", static_cast<uint32_t>(-1), 0,
       [](const SettingsRecord& r) { return r.sound.frontendSpeechVolume; }},
      {kSound, "Crowd Volume", 1000, 100, [](const SettingsRecord& r) { return r.sound.crowdVolume; }},
      {kSound, "PBP Volume", 55, 55, [](const SettingsRecord& r) { return r.sound.pbpVolume; }},
      {kSound, "Organ Volume", 200, 100, [](const SettingsRecord& r) { return r.sound.organVolume; }},
      {kSound, "Colour", 2, 0, [](const SettingsRecord& r) { return r.sound.colour; }},
      {kSound, "Ditties", 3, 2, [](const SettingsRecord& r) { return r.sound.ditties; }},
      {kSound, "Menu Tune 2", 5, 1, [](const SettingsRecord& r) { return r.sound.menuTune[2]; }},
      {kSound, "Menu Tune 4", static_cast<uint32_t>(-3), 0, [](const SettingsRecord& r) { return r.sound.menuTune[4]; }},
      {kSound, "Custom Menu Tunes", 9, 1, [](const SettingsRecord& r) { return r.sound.customMenuTunes; }},
      {kSound, "PBP Seed", 123456, 123456, [](const SettingsRecord& r) { return r.sound.pbpSeed; }},
      {kProduct, "GFX Mode", 9, 9, [](const SettingsRecord& r) { return r.gfxMode; }},
      {kProduct, "Help Text", 2, 0, [](const SettingsRecord& r) { return r.helpText; }},
      {kProduct, "Protocol", 77, 77, [](const SettingsRecord& r) { return r.protocol; }},
      {kProduct, "Taunt Name", 5, 5, [](const SettingsRecord& r) { return r.tauntName; }},
      {kDetails, "Reflections Enable", 2, 0, [](const SettingsRecord& r) { return r.details.reflectionsEnable; }},
      {kDetails, "Ice Texture", 3, 1, [](const SettingsRecord& r) { return r.details.iceTexture; }},
      {kDetails, "Names", 7, 3, [](const SettingsRecord& r) { return r.details.names; }},
      {kDetails, "Indicator Display", 3, 2, [](const SettingsRecord& r) { return r.details.indicatorDisplay; }},
      {kDetails, "Indicator Display", 1, 0, [](const SettingsRecord& r) { return r.details.indicatorDisplay; }},
      {kDetails, "Attribute Icon", 2, 0, [](const SettingsRecord& r) { return r.details.attributeIcon; }},
      {kDetails, "Clock", 3, 1, [](const SettingsRecord& r) { return r.details.clock; }},
      {kDetails, "Momentum", 2, 0, [](const SettingsRecord& r) { return r.details.momentum; }},
      {kDetails, "Puck Shadow", 2, 0, [](const SettingsRecord& r) { return r.details.puckShadow; }},
      {kDetails, "AutoZoom", 2, 0, [](const SettingsRecord& r) { return r.details.autoZoom; }},
      {kDetails, "Shot Meter", 2, 0, [](const SettingsRecord& r) { return r.details.shotMeter; }},
      {kDetails, "Offplay Arena", 300, 255, [](const SettingsRecord& r) { return r.details.offplayArena; }},
      {kDetails, "Offplay Player", static_cast<uint32_t>(-1), 0,
       [](const SettingsRecord& r) { return r.details.offplayPlayer; }},
      {kDetails, "Onplay Arena", 256, 255, [](const SettingsRecord& r) { return r.details.onplayArena; }},
      {kDetails, "Onplay Player", 128, 128, [](const SettingsRecord& r) { return r.details.onplayPlayer; }},
      {kDetails, "Lighting Enable", 2, 0, [](const SettingsRecord& r) { return r.details.lightingEnable; }},
      {kCamera, "Camera", 17, 17, [](const SettingsRecord& r) { return r.cameras.camera; }},
      {kCamera, "Reverse Cam", 6, 2, [](const SettingsRecord& r) { return r.cameras.reverseCam; }},
      {kCamera, "BreakAway Cam", 2, 0, [](const SettingsRecord& r) { return r.cameras.breakAwayCam; }},
      {kCamera, "OnPlay Cams", 7, 5, [](const SettingsRecord& r) { return r.cameras.onPlayCams; }},
  };
  RegistryStore store = completeStore();
  for (const Row& row : rows) {
    // The store is built once and changes pile up, so later rows load with the earlier odd values
    // still present. Each row checks just its own field, which keeps that harmless.
    store.set(row.key, row.name, dword(row.stored));
    storeHive(RegistryHive::CurrentUser, store);
    SettingsRecord record;
    SETTINGS_load(&record);
    // The cast prints a stored value such as 0xFFFFFFFB as -5, the way the clamps treat it.
    EXPECT_EQ(row.field(record), row.expected) << row.name << " stored " << static_cast<int32_t>(row.stored);
  }
}

TEST_F(SettingsTest, OverlongTextsKeepTheirDefaults) {
  // The chat name holds at most 12 characters and the last address 99. One character more is not
  // cut to fit: the whole text is dropped and the default stands.
  SettingsRecord record = loadWith(kProduct, "Chat Name", text("ThirteenChars"));
  EXPECT_STREQ(record.chatName, "Gelvaro");
  record = loadWith(kProduct, "Chat Name", text("TwelveChars!"));
  EXPECT_STREQ(record.chatName, "TwelveChars!");
  record = loadWith(kProduct, "LastIP", text(std::string(100, '1')));
  EXPECT_STREQ(record.lastIp, "0.0.0.0");
  record = loadWith(kProduct, "LastIP", text(std::string(99, '1')));
  EXPECT_EQ(std::string(record.lastIp), std::string(99, '1'));
}

TEST_F(SettingsTest, FileCutInHalfKeepsWhatIsValid) {
  RegistryStore store = completeStore();
  // A value in every key that differs from its default.
  store.set(kCamera, "BreakAway Cam", dword(0));
  store.set(kDetails, "Clock", dword(0));
  store.set(kProduct, "Protocol", dword(42));
  // Ditties lies behind the cut, so its 2 must be lost and read as the default 0. The three values
  // above lie before it and must survive.
  store.set(kSound, "Ditties", dword(2));
  storeHive(RegistryHive::CurrentUser, store);
  const std::string path = host::registryFile(RegistryHive::CurrentUser);
  std::string whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Keys are stored in name order: the product key, camera, details, sound.
  size_t half = whole.size() / 2;
  // These two checks guard the test itself. If the file's layout changes so that the cut no longer
  // falls between the Clock line and Ditties, the test stops here instead of proving nothing.
  ASSERT_LT(whole.find('\n', whole.find("\"Clock\"")), half);
  ASSERT_GT(whole.find("Ditties"), half);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, half);
  REG_forget();
  SettingsRecord record;
  // Non-zero because the values lost behind the cut were missing and had to be written back.
  EXPECT_NE(SETTINGS_load(&record), 0);
  EXPECT_EQ(record.cameras.breakAwayCam, 0);
  EXPECT_EQ(record.details.clock, 0);
  EXPECT_EQ(record.protocol, 42);
  EXPECT_EQ(record.sound.ditties, 0);
  // The write-back made the file whole again.
  EXPECT_EQ(storedNumber(storedUser(), kSound, "Ditties"), 0u);
}

TEST_F(SettingsTest, GarbageFileGivesDefaults) {
  // No load has run in this test, so nothing has yet created the settings folder that the stream
  // below needs.
  std::filesystem::create_directories(std::filesystem::path(host::registryFile(RegistryHive::CurrentUser)).parent_path());
  std::ofstream(host::registryFile(RegistryHive::CurrentUser), std::ios::binary)
      << std::string("\x01\xff[\n\"x\"=dword:1\n\"y\"=hex:zz\n[", 24) << std::string(5000, '\xee');
  SettingsRecord record;
  EXPECT_NE(SETTINGS_load(&record), 0);
  EXPECT_EQ(record.sound.musicVolume, 100);
  EXPECT_EQ(record.version, 4);
}

TEST_F(SettingsTest, SaveStoresWhatTheRecordHolds) {
  SettingsRecord record;
  SETTINGS_load(&record);
  record.sound.musicVolume = 42;
  // Quotes and a backslash have to be escaped in the file, so this text shows that writing and
  // reading undo each other. Its 11 characters are well within the field.
  std::strcpy(record.lastIp, "10.0.0.\"7\"\\");
  EXPECT_NE(SETTINGS_save(&record), 0);
  // Without this the second load could be answered from memory, and the file would go untested.
  REG_forget();
  SettingsRecord again;
  EXPECT_EQ(SETTINGS_load(&again), 0);
  EXPECT_EQ(again.sound.musicVolume, 42);
  EXPECT_STREQ(again.lastIp, "10.0.0.\"7\"\\");
}

// How often text occurs in said.
size_t occurrences(const std::string& said, const std::string& text) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too.
  for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++count;
  return count;
}

TEST_F(SettingsTest, FailedStoreKeepsThePreviousFileAndSaysSoOnce) {
  SettingsRecord record;
  SETTINGS_load(&record);
  const std::string path = host::registryFile(RegistryHive::CurrentUser);
  // The file's exact bytes are kept, so that the comparison after the failed saves notices even a
  // partial overwrite.
  std::string before;
  {
    std::ifstream in(path, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A file size limit stands in for a full disk (the tests may run as root,
  // whom no folder permission stops).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that the store can handle.
  std::signal(SIGXFSZ, SIG_IGN);
  // Room for what stderr's capture writes, not for a settings file.
  rlimit tiny = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without privileges.
  tiny.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // Differs from the stored volume of 100, so the saves below have something new to write.
  record.sound.musicVolume = 7;
  testing::internal::CaptureStderr();
  const int first = SETTINGS_save(&record);
  // The second failure must return 0 like the first but add no second message, which the count of
  // 1 below checks.
  const int second = SETTINGS_save(&record);
  const std::string said = testing::internal::GetCapturedStderr();
  // Restored before the first expectation, so that neither the checks nor any output of theirs
  // runs under the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(occurrences(said, "REG_flush - unable to store " + path), 1u) << said;
  EXPECT_NE(said.find("not written"), std::string::npos) << said;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  // No temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_EQ(entry.path().filename(), "settings.reg");
  // Once a store succeeds, a later failure is said again.
  EXPECT_NE(SETTINGS_save(&record), 0);
}

TEST_F(SettingsTest, SettingsThatCannotBeStoredLeaveTheDefaultsAndTheRunGoesOn) {
  // The settings folder's place is taken by a file: nothing can be stored.
  // No error output is installed, so a fatal report would end this process.
  std::filesystem::create_directories(home.root / "blocked");
  std::ofstream(home.root / "blocked" / "gelvaro") << "a file";
  // Moves the configuration folder to one where the name gelvaro belongs to the plain file just
  // made, so the settings folder cannot be created there.
  setenv("XDG_CONFIG_HOME", (home.root / "blocked").c_str(), 1);
  PRINT_seterroroutput(nullptr);
  SettingsRecord record;
  testing::internal::CaptureStderr();
  // The load's result is its write-back's, which stored nothing.
  EXPECT_EQ(SETTINGS_load(&record), 0);
  // The load's write-back has already failed and been reported. This second failure must stay
  // silent, which is why the capture covers both calls and expects one message.
  SETTINGS_save(&record);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(said, "REG_flush - unable to store"), 1u) << said;
  EXPECT_EQ(record.version, 4);
  EXPECT_EQ(record.sound.musicVolume, 100);
}

TEST_F(SettingsTest, AnotherWritersTemporaryFileDoesNotStopTheStore) {
  SettingsRecord record;
  SETTINGS_load(&record);
  const std::string path = host::registryFile(RegistryHive::CurrentUser);
  // The name a single shared temporary file once had, taken by a folder.
  std::filesystem::create_directory(path + ".new");
  record.sound.musicVolume = 7;
  // Succeeds only if the store does not depend on that fixed name for its temporary file.
  EXPECT_NE(SETTINGS_save(&record), 0);
  EXPECT_EQ(storedNumber(storedUser(), kSound, "Music Volume"), 7u);
}

TEST(CameraMaps, IndexAndTypeBothWays) {
  const int types[] = {5, 4, 2, 3, 11, 9};
  for (int index = 0; index < 6; ++index) {
    EXPECT_EQ(CameraIndexToType(index), types[index]);
    EXPECT_EQ(CameraTypeToIndex(types[index]), index);
  }
  // An index outside 0 to 5 gives type 1, and a type not in the table gives index 0. The two maps
  // are therefore inverse only for the six listed types: index 6 gives type 1, which leads back to
  // index 0.
  EXPECT_EQ(CameraIndexToType(6), 1);
  EXPECT_EQ(CameraIndexToType(-1), 1);
  EXPECT_EQ(CameraTypeToIndex(1), 0);
  EXPECT_EQ(CameraTypeToIndex(7), 0);
}

}  // namespace
