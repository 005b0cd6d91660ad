/*
 * Serves typed reads and writes from two in-memory hives, each filled from its file on first use.
 * Calls act on one shared selected key, so a caller selects a key first and then reads or writes
 * names under it. Writes touch only the current user's hive and reach the disk only through
 * REG_flush.
 */
#include "platform/settings/registry.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/files/registry.h"
#include "platform/runtime/print.h"

namespace {

struct Hive {
  host::RegistryStore store;
  bool loaded = false;
};

// Guards the hives, the selected key and the failure flag. It is not recursive, so the helpers
// hive and findValue expect it to be held and do not take it.
std::mutex lock;
Hive hives[2];
std::string selectedKey = REG_PRODUCT_KEY;
// A failed store was said on stderr and no store has succeeded since.
bool storeFailureSaid = false;

Hive& hive(host::RegistryHive which) {
  Hive& h = hives[which == host::RegistryHive::CurrentUser ? 0 : 1];
  if (!h.loaded) {
    std::string path = host::registryFile(which);
    std::vector<std::string> problems;
    host::loadRegistryFile(path, &h.store, &problems);
    for (const std::string& problem : problems)
      PRINT_print(PRINT_FILE, "REG_load - %s %s: passed over\n", path.c_str(), problem.c_str());
    // Set even when the load met problems, so the file is not read again until REG_forget.
    h.loaded = true;
  }
  return h;
}

// The named value under the selected key when it has the wanted type; the
// caller holds the lock.
const host::RegistryValue* findValue(host::RegistryHive which, const char* name,
                                     host::RegistryValue::Type type) {
  const host::RegistryValue* value = hive(which).store.find(selectedKey, name ? name : "");
  return value && value->type == type ? value : nullptr;
}

int readString(host::RegistryHive which, char* out, const char* name, uint32_t* size) {
  std::lock_guard<std::mutex> guard(lock);
  const host::RegistryValue* value = findValue(which, name, host::RegistryValue::Type::String);
  if (!value || !out || !size) return 1;
  size_t bytes = value->text.size() + 1;
  // The terminator counts: "English" needs 8 bytes, and a buffer of 7 gets 1 back with out and
  // size unchanged.
  if (bytes > *size) return 1;
  std::memcpy(out, value->text.c_str(), bytes);
  *size = static_cast<uint32_t>(bytes);
  return 0;
}

// Creates or changes the value in memory only; a null name stands for the empty name.
int write(const char* name, const host::RegistryValue& value) {
  std::lock_guard<std::mutex> guard(lock);
  return hive(host::RegistryHive::CurrentUser).store.set(selectedKey, name ? name : "", value) ? 1 : 0;
}

}  // namespace

// The selection is shared by the whole process and stays until the next call; null selects the
// empty key.
void REG_setkey(const char* path) {
  std::lock_guard<std::mutex> guard(lock);
  selectedKey = path ? path : "";
}

int REG_readdword(int32_t* out, const char* name) {
  std::lock_guard<std::mutex> guard(lock);
  const host::RegistryValue* value =
      findValue(host::RegistryHive::CurrentUser, name, host::RegistryValue::Type::Dword);
  if (!value || !out) return 1;
  *out = static_cast<int32_t>(value->number);
  return 0;
}

int REG_readstring(char* out, const char* name, uint32_t* size) {
  return readString(host::RegistryHive::CurrentUser, out, name, size);
}

int REG_readstringlm(char* out, const char* name, uint32_t* size) {
  return readString(host::RegistryHive::LocalMachine, out, name, size);
}

int REG_writedword(const int32_t* value, const char* name) {
  if (!value) return 0;
  host::RegistryValue stored;
  stored.type = host::RegistryValue::Type::Dword;
  stored.number = static_cast<uint32_t>(*value);
  return write(name, stored);
}

int REG_writestring(const char* text, const char* name) {
  if (!text) return 0;
  host::RegistryValue stored;
  stored.type = host::RegistryValue::Type::String;
  stored.text = text;
  return write(name, stored);
}

int REG_flush() {
  std::lock_guard<std::mutex> guard(lock);
  Hive& user = hive(host::RegistryHive::CurrentUser);
  // Depends on the selection: with a key selected that the user's hive lacks, nothing is stored,
  // even if other keys have changed.
  if (!user.store.hasKey(selectedKey)) return 0;
  std::string path = host::registryFile(host::RegistryHive::CurrentUser);
  std::string problem;
  if (host::saveRegistryFile(path, user.store, &problem)) {
    storeFailureSaid = false;
    return 1;
  }
  // Said on stderr, once until a store succeeds again: the game runs on with
  // the settings it holds, and a fatal error report here would end it before
  // its platform has started.
  if (!storeFailureSaid)
    std::fprintf(stderr, "REG_flush - unable to store %s (%s): the settings of this run are not kept\n",
                 path.c_str(), problem.c_str());
  storeFailureSaid = true;
  return 0;
}

// Writes made since the last successful REG_flush are lost with the hives. The selected key stays.
void REG_forget() {
  std::lock_guard<std::mutex> guard(lock);
  for (Hive& h : hives) {
    h.store.clear();
    h.loaded = false;
  }
  storeFailureSaid = false;
}
