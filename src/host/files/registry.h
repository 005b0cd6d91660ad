#pragma once
// The registry of this machine: one settings file per hive, holding keys and
// their typed values (string, 32-bit number, binary).
//
// The current user's hive is "$XDG_CONFIG_HOME/gelvaro/settings.reg"; the
// machine's hive, which the installer (tools/mkdata) writes, is "machine.reg"
// in the game folder (the current directory). A file is stored whole: to a
// temporary file beside it, synced, then renamed over it, so a crash during
// the save leaves the previous file whole.
//
// File format (text, one item a line, every line ending in a line feed):
//   ; comment
//   [SOFTWARE\Quorvel\Gelvaro DEMO\Sound Settings]
//   "Music Volume"=dword:00000064
//   "MainUrl"="common\\html\\main_menu.html"
//   "Blob"=hex:01,ab,ff
// In quoted texts "\\", "\"" and "\xHH" (any byte below 0x20) are escapes.
// Key and value names compare without regard to case. The reader is
// forgiving: a line that does not parse (a cut file, a wrong type, an
// over-long name) is passed over with a debug print, and the values it held
// are simply missing.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

enum class RegistryHive { CurrentUser, LocalMachine };

struct RegistryValue {
  enum class Type { String, Dword, Binary };
  Type type = Type::String;
  std::string text;
  uint32_t number = 0;
  std::vector<uint8_t> bytes;
};

// The machine's hive's file name, in the game folder.
inline constexpr const char* REGISTRY_MACHINE_FILE = "machine.reg";

// Limits of what the reader accepts.
constexpr size_t REGISTRY_NAME_MAX = 255;
constexpr size_t REGISTRY_DATA_MAX = 65536;
constexpr size_t REGISTRY_FILE_MAX = 1 << 20;

// The keys of one hive, parsed from and formatted to the file's text.
class RegistryStore {
 public:
  // Replaces the contents with what the text holds; each line passed over is
  // described in problems (when given).
  void parse(const std::string& text, std::vector<std::string>* problems);
  std::string format() const;

  bool hasKey(const std::string& key) const;
  const RegistryValue* find(const std::string& key, const std::string& name) const;
  // Creates the key when missing; false for a name past the limits.
  bool set(const std::string& key, const std::string& name, const RegistryValue& value);
  void clear() { keys.clear(); }

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Values = std::map<std::string, RegistryValue, NoCase>;
  std::map<std::string, Values, NoCase> keys;
};

// The file of a hive.
std::string registryFile(RegistryHive hive);

// Reads a hive's file into the store (empty when the file is missing or
// larger than REGISTRY_FILE_MAX); what was passed over is described in
// problems, one text a line. False when there was no file to read.
bool loadRegistryFile(const std::string& path, RegistryStore* store, std::vector<std::string>* problems);
// Stores the file atomically (a temporary file of its own in the same
// folder, then renamed over it); false when it could not be written, with the
// reason in problem when given (the previous file is then unchanged).
bool saveRegistryFile(const std::string& path, const RegistryStore& store, std::string* problem = nullptr);

}  // namespace host
