/*
 * Fills the settings record from the registry and writes it back, driven by tables that tie each
 * value name to a record offset, a default and a rule. Loading puts the default in place, lets the
 * registry overwrite it and then applies the rule. If a tracked value was missing or the version
 * differed, the load ends by saving the completed record. The registry calls work on the last
 * selected key, so both directions must select the right key before each group.
 */
#include "platform/settings/settings.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/system/folders.h"
#include "platform/runtime/cpu.h"
#include "platform/runtime/print.h"
#include "platform/settings/registry.h"
#include "platform/text/str.h"

SettingsRecord g_Settings;
int32_t g_DisplayInAWindow = 0;
int32_t g_DisplayFlags = DISPLAY_FULLSCREEN;
int32_t g_SoundDebugWord = 0;

namespace {

constexpr int32_t kVersion = 4;
// Room for 12 characters and the terminator; a longer name fails to read and the language becomes
// 0.
constexpr int kLanguageBytes = 13;
constexpr int32_t kLowestPort = 1024;

// What a value's load does after the read.
enum class Rule { None, Mask, Clamp, Remainder, Port };

// One 32-bit setting. The same row serves loading and saving, so a name or offset changed here
// changes both.
struct ValueRow {
  const char* name;
  size_t offset;          // of the word in the record
  int32_t defaultValue;            // kProcessorDetail: the processor-based default
  Rule rule;
  // Mask and Remainder use only a, Clamp uses a and b, and Port uses neither but compares with
  // kLowestPort.
  int32_t a;  // mask, divisor or lower bound
  int32_t b;  // upper bound
  // Loader::readAll skips such a row while writeAll still writes it, so after a load it holds the
  // 0 from the clearing of the record.
  bool writtenOnly;
};

// A marker, not a level: it lies outside the 0 to 255 range of the rows that use it, and
// Loader::read swaps it for the computed detail.
constexpr int32_t kProcessorDetail = -1000;

// Adds the offset of the nested struct to that of its member, giving one offset from the start of
// the record, as word() expects.
#define SOUND(member) offsetof(SettingsRecord, sound) + offsetof(SoundSettings, member)
#define DETAIL(member) offsetof(SettingsRecord, details) + offsetof(DetailSettings, member)
#define CAMERA(member) offsetof(SettingsRecord, cameras) + offsetof(CameraSettings, member)

// "Sound Settings", in table order (the order of reads and of writes).
const ValueRow kSoundRows[] = {
    {"DX Sound", SOUND(dxSound), 1, Rule::Mask, 1, 0, false},
    {"Speaker Mode", SOUND(speakerMode), 0, Rule::Mask, 1, 0, false},
    {"Audio Quality", SOUND(audioQuality), 1, Rule::Remainder, 3, 0, false},
    {"Music On/Off", SOUND(musicOn), 1, Rule::Mask, 1, 0, false},
    {"Music Volume", SOUND(musicVolume), 100, Rule::Clamp, 0, 100, false},
    {"Sound On/Off", SOUND(soundOn), 1, Rule::Mask, 1, 0, false},
    {"Sound Volume", SOUND(soundVolume), 100, Rule::Clamp, 0, 100, false},
    {"Rink Speech Volume", SOUND(rinkSpeechVolume), 100, Rule::Clamp, 0, 100, false},
    {"Frontend Speech Volume", SOUND(frontendSpeechVolume), 100, Rule::Clamp, 0, 100, false},
    {"Crowd Volume", SOUND(crowdVolume), 100, Rule::Clamp, 0, 100, false},
    {"PBP Volume", SOUND(pbpVolume), 100, Rule::Clamp, 0, 100, false},
    {"Organ Volume", SOUND(organVolume), 100, Rule::Clamp, 0, 100, false},
    {"Colour", SOUND(colour), 1, Rule::Mask, 1, 0, false},
    {"Ditties", SOUND(ditties), 0, Rule::Clamp, 0, 2, false},
    {"Menu Tune 0", SOUND(menuTune[0]), 1, Rule::Clamp, 0, 1, false},
    {"Menu Tune 1", SOUND(menuTune[1]), 1, Rule::Clamp, 0, 1, false},
    {"Menu Tune 2", SOUND(menuTune[2]), 1, Rule::Clamp, 0, 1, false},
    {"Menu Tune 3", SOUND(menuTune[3]), 1, Rule::Clamp, 0, 1, false},
    {"Menu Tune 4", SOUND(menuTune[4]), 1, Rule::Clamp, 0, 1, false},
    {"Custom Menu Tunes", SOUND(customMenuTunes), 1, Rule::Clamp, 0, 1, false},
    {"PBP Seed", SOUND(pbpSeed), 0, Rule::None, 0, 0, false},
};

// "Details Settings", in the order of writes ("Offplay Script" is never read).
const ValueRow kDetailRows[] = {
    {"Reflections Enable", DETAIL(reflectionsEnable), 1, Rule::Mask, 1, 0, false},
    {"Ice Texture", DETAIL(iceTexture), 1, Rule::Mask, 1, 0, false},
    {"Names", DETAIL(names), 1, Rule::Mask, 3, 0, false},
    {"Indicator Display", DETAIL(indicatorDisplay), 1, Rule::Mask, 2, 0, false},
    {"Attribute Icon", DETAIL(attributeIcon), 1, Rule::Mask, 1, 0, false},
    {"Clock", DETAIL(clock), 1, Rule::Mask, 1, 0, false},
    {"Momentum", DETAIL(momentum), 1, Rule::Mask, 1, 0, false},
    {"Puck Shadow", DETAIL(puckShadow), 1, Rule::Mask, 1, 0, false},
    {"AutoZoom", DETAIL(autoZoom), 1, Rule::Mask, 1, 0, false},
    {"Shot Meter", DETAIL(shotMeter), 1, Rule::Mask, 1, 0, false},
    {"Offplay Arena", DETAIL(offplayArena), kProcessorDetail, Rule::Clamp, 0, 255, false},
    {"Offplay Player", DETAIL(offplayPlayer), kProcessorDetail, Rule::Clamp, 0, 255, false},
    {"Offplay Script", DETAIL(offplayScript), 0, Rule::None, 0, 0, true},
    {"Onplay Arena", DETAIL(onplayArena), kProcessorDetail, Rule::Clamp, 0, 255, false},
    {"Onplay Player", DETAIL(onplayPlayer), kProcessorDetail, Rule::Clamp, 0, 255, false},
    {"Lighting Enable", DETAIL(lightingEnable), 1, Rule::Mask, 1, 0, false},
};

// The masks pick bits rather than set a range: 5 keeps bits 0 and 2, so the default 4 passes
// unchanged, while a stored 7 becomes 5.
const ValueRow kCameraRows[] = {
    {"Camera", CAMERA(camera), 4, Rule::None, 0, 0, false},
    {"Reverse Cam", CAMERA(reverseCam), 0, Rule::Mask, 3, 0, false},
    {"BreakAway Cam", CAMERA(breakAwayCam), 1, Rule::Mask, 1, 0, false},
    {"OnPlay Cams", CAMERA(onPlayCams), 4, Rule::Mask, 5, 0, false},
};

// Kept apart from the tables because it lives under the product key but is handled between the
// sound and the details groups.
const ValueRow kGfxRow = {"GFX Mode", offsetof(SettingsRecord, gfxMode), 0, Rule::None, 0, 0, false};

// The product key's numbers after the chat name, in the order of reads.
const ValueRow kNetworkRows[] = {
    {"Protocol", offsetof(SettingsRecord, protocol), 0, Rule::None, 0, 0, false},
    {"Help Text", offsetof(SettingsRecord, helpText), 1, Rule::Mask, 1, 0, false},
    {"Taunt Name", offsetof(SettingsRecord, tauntName), 0, Rule::None, 0, 0, false},
    {"IP Port", offsetof(SettingsRecord, ipPort), 0, Rule::Port, 0, 0, false},
};

#undef SOUND
#undef DETAIL
#undef CAMERA

struct TextRow {
  const char* name;
  const char* defaultText;
};

// The five texts of 100 bytes, in the record's order.
const TextRow kUrlRows[] = {
    {"MainUrl", "common\\html\\main_menu.html"},
    {"TitleUrl", "zyv\\html\\intro.html"},
    {"ReturnUrl", "zyv\\html\\return.html"},
    {"LastIP", "0.0.0.0"},
    {"LastPhone", ""},
};

// n must be 0 to 4. The order must match kUrlRows, since callers pair the field and its name by
// the same index.
char* urlField(SettingsRecord* record, int n) {
  char* const fields[] = {record->mainUrl, record->titleUrl, record->returnUrl, record->lastIp, record->lastPhone};
  return fields[n];
}

// row.offset must be that of an int32_t member; the cast checks nothing.
int32_t& word(SettingsRecord* record, const ValueRow& row) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(record) + row.offset);
}

// Applies to defaults as well as to stored values: Indicator Display has default 1 and mask 2, so
// it loads as 0 when missing.
int32_t applyRule(const ValueRow& row, int32_t value) {
  switch (row.rule) {
    case Rule::Mask:
      return value & row.a;
    case Rule::Clamp:
      return value < row.a ? row.a : value > row.b ? row.b : value;
    case Rule::Remainder:
      // A stored DWORD is unsigned: the remainder always lies in 0..divisor-1.
      return static_cast<int32_t>(static_cast<uint32_t>(value) % static_cast<uint32_t>(row.a));
    case Rule::Port:
      // 1023 becomes 0 and 1024 is kept. A stored number of 0x80000000 or more is negative here
      // and also becomes 0.
      return value < kLowestPort ? 0 : value;
    case Rule::None:
      break;
  }
  return value;
}

// Reads the text; a missing one keeps the default. The last byte is always a terminator.
bool readText(char* out, size_t size, const char* name, const char* defaultText) {
  // The default goes in first because a failed REG_readstring leaves the buffer untouched.
  STR_copy(out, size, defaultText);
  uint32_t bytes = static_cast<uint32_t>(size);
  bool missing = REG_readstring(out, name, &bytes) != 0;
  out[size - 1] = 0;
  return missing;
}

// Carries the target record and the processor detail through the reads. missing is only ever set,
// not cleared, so one absent value anywhere is enough to make SETTINGS_load save at the end.
class Loader {
 public:
  Loader(SettingsRecord* record, int32_t detail) : record(record), detail(detail) {}

  void read(const ValueRow& row) {
    int32_t& value = word(record, row);
    value = row.defaultValue == kProcessorDetail ? detail : row.defaultValue;
    if (REG_readdword(&value, row.name) != 0) missing = true;
    // A value corrected by its rule does not count as missing, so the registry keeps the old
    // number until some later save.
    value = applyRule(row, value);
  }
  template <size_t N>
  void readAll(const char* key, const ValueRow (&rows)[N]) {
    // Leaves this key selected, so the caller must select the product key again before reading its
    // values.
    REG_setkey(key);
    for (const ValueRow& row : rows)
      if (!row.writtenOnly) read(row);
  }

  SettingsRecord* record;
  int32_t detail;
  bool missing = false;
};

// The match is exact and case-sensitive. An unknown name gives 0, the same code as English.
int languageFromName(const char* name) {
  struct Row {
    const char* name;
    int code;
  };
  static const Row rows[] = {{"English", 0}, {"French", 4}, {"German", 2}, {"Swedish", 1}, {"Finnish", 3}};
  for (const Row& row : rows)
    if (std::strcmp(name, row.name) == 0) return row.code;
  return 0;
}

// The language when "Language ID" is missing: the installer's name of it.
int installedLanguage() {
  char name[kLanguageBytes] = {};
  uint32_t size = sizeof(name);
  if (REG_readstringlm(name, "Language", &size) != 0) return 0;
  name[kLanguageBytes - 1] = 0;
  // Only the first letter is raised: "french" is found as "French" and gives 4, but "FRENCH" is
  // not found and gives 0. The unsigned char cast keeps toupper defined for characters above 127.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return languageFromName(name);
}

template <size_t N>
bool writeAll(SettingsRecord* record, const char* key, const ValueRow (&rows)[N]) {
  REG_setkey(key);
  bool any = false;
  // The write stands on the right of |=, so each row is written even after an earlier one
  // succeeded or failed.
  for (const ValueRow& row : rows) any |= REG_writedword(&word(record, row), row.name) != 0;
  return any;
}

}  // namespace

// Scales linearly from 300 MHz to 1400 MHz in whole numbers: 850 MHz gives 550 * 255 / 1100 = 127.
// Slower clocks give 0 and faster ones 255, so the result fits the clamp of the detail rows.
int32_t SETTINGS_processordetail(uint32_t clockHz) {
  int32_t mhz = static_cast<int32_t>(clockHz / 1000000);
  if (mhz < 300) return 0;
  if (mhz > 1400) return 255;
  return (mhz - 300) * 255 / 1100;
}

// Returns 0 when nothing was missing; otherwise the result of the save, which is 1 when the
// completed record was stored.
int SETTINGS_load(SettingsRecord* record) {
  Loader loader(record, SETTINGS_processordetail(CPU_detect()));
  REG_setkey(REG_PRODUCT_KEY);
  std::memset(record, 0, sizeof(*record));

  record->version = kVersion;
  if (REG_readdword(&record->version, "Version") != 0) loader.missing = true;
  // Another version does not discard the stored values: they are still read below, and the save
  // that follows stamps them with the current version.
  if (record->version != kVersion) {
    record->version = kVersion;
    loader.missing = true;
  }

  record->installType = 1;
  record->language = 0;
  // Install Type is consulted only when the language is missing; otherwise the 1 set above stays,
  // and the install folder is looked up in the machine's hive.
  if (REG_readdword(&record->language, "Language ID") != 0) {
    loader.missing = true;
    if (REG_readdword(&record->installType, "Install Type") != 0) loader.missing = true;
    record->language = installedLanguage();
  }

  for (int n = 0; n < 5; ++n)
    loader.missing |= readText(urlField(record, n), SETTINGS_URL, kUrlRows[n].name, kUrlRows[n].defaultText);

  STR_copy(record->gameFolder, SETTINGS_PATH, host::currentFolder().c_str());
  if (record->installType == 0) {
    STR_copy(record->installFolder, SETTINGS_PATH, record->gameFolder);
  } else {
    uint32_t size = SETTINGS_PATH;
    if (REG_readstringlm(record->installFolder, "Installed From", &size) != 0) record->installFolder[0] = 0;
    record->installFolder[SETTINGS_PATH - 1] = 0;
    // An absent or empty entry falls back to the game folder, so the install folder is not left
    // blank when the game folder is known.
    if (!record->installFolder[0]) STR_copy(record->installFolder, SETTINGS_PATH, record->gameFolder);
  }

  // The two debug and display words are optional: their absence does not set missing, and
  // SETTINGS_save does not write them. They need an explicit 0 because a failed read leaves the
  // old value standing.
  if (REG_readdword(&g_DisplayInAWindow, "DisplayInAWindow") != 0) g_DisplayInAWindow = 0;
  if (g_DisplayInAWindow != 0) g_DisplayFlags &= ~DISPLAY_FULLSCREEN;
  if (REG_readdword(&g_SoundDebugWord, "TOLVdebug") != 0) g_SoundDebugWord = 0;

  loader.readAll(REG_SOUND_KEY, kSoundRows);
  // readAll has left the sound key selected, and GFX Mode belongs to the product key.
  REG_setkey(REG_PRODUCT_KEY);
  loader.read(kGfxRow);
  loader.readAll(REG_DETAILS_KEY, kDetailRows);
  loader.readAll(REG_CAMERA_KEY, kCameraRows);
  REG_setkey(REG_PRODUCT_KEY);
  loader.missing |= readText(record->chatName, sizeof(record->chatName), "Chat Name", "Gelvaro");
  for (const ValueRow& row : kNetworkRows) loader.read(row);

  PRINT_print(PRINT_GENERAL, "SETTINGS_load - language %d, game folder %s\n", record->language, record->gameFolder);
  return loader.missing ? SETTINGS_save(record) : 0;
}

// Writes every group into the hive in memory and then stores the file once. Returns 1 only if at
// least one write was accepted and the file was stored.
int SETTINGS_save(SettingsRecord* record) {
  REG_setkey(REG_PRODUCT_KEY);
  bool any = false;
  any |= REG_writedword(&record->version, "Version") != 0;
  any |= REG_writedword(&record->installType, "Install Type") != 0;
  any |= REG_writedword(&record->language, "Language ID") != 0;
  for (int n = 0; n < 5; ++n) any |= REG_writestring(urlField(record, n), kUrlRows[n].name) != 0;
  // Written for the registry only: SETTINGS_load takes the game folder from the current directory
  // and does not read this back.
  any |= REG_writestring(record->gameFolder, "Game Directory") != 0;
  any |= writeAll(record, REG_SOUND_KEY, kSoundRows);
  REG_setkey(REG_PRODUCT_KEY);
  any |= REG_writedword(&record->gfxMode, "GFX Mode") != 0;
  any |= writeAll(record, REG_DETAILS_KEY, kDetailRows);
  any |= writeAll(record, REG_CAMERA_KEY, kCameraRows);
  // This selection must also last until REG_flush, which stores only if the selected key exists.
  REG_setkey(REG_PRODUCT_KEY);
  any |= REG_writestring(record->chatName, "Chat Name") != 0;
  // Rows 2 and 3 change places, so IP Port is written before Taunt Name, unlike the order of
  // reads.
  const ValueRow* network[] = {&kNetworkRows[0], &kNetworkRows[1], &kNetworkRows[3], &kNetworkRows[2]};
  for (const ValueRow* row : network) any |= REG_writedword(&word(record, *row), row->name) != 0;
  // The values live in memory until the file is stored: a save that could
  // not store them has saved nothing.
  bool stored = REG_flush() != 0;
  PRINT_print(PRINT_GENERAL, "SETTINGS_save - %s\n", stored ? "stored" : "not stored");
  return any && stored ? 1 : 0;
}

// Maps a menu position to a camera type; an index outside 0 to 5 gives type 1, which is not in the
// table.
int CameraIndexToType(int index) {
  static const int types[] = {5, 4, 2, 3, 11, 9};
  return index >= 0 && index < 6 ? types[index] : 1;
}

// Undoes CameraIndexToType for its six types: index 4 gives 11, and 11 gives 4 again. Type 5
// reaches 0 through the default, as does any unknown type, so type 1 comes back as index 0.
int CameraTypeToIndex(int type) {
  switch (type) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 1;
    case 9: return 5;
    case 11: return 4;
    default: return 0;
  }
}
