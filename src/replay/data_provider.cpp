#include "replay/data_provider.h"

#include <cstring>

#include "platform/runtime/print.h"

namespace {

DataProvider table[REPLAY_PROVIDER_CAPACITY];
int registered = 0;

bool sameName(const DataProvider& provider, const char* name) {
  return std::strncmp(provider.name, name, REPLAY_PROVIDER_NAME_CHARS) == 0;
}

}  // namespace

bool DataProvider::Submit(const void* payload, int32_t size, int32_t instance) {
  if (size < 0 || size > REPLAY_PROVIDER_RECORD_BYTES || (size > 0 && !payload)) {
    PRINT_print(PRINT_GENERAL, "DataProvider::Submit - %s: record of %d bytes refused\n", name, size);
    return false;
  }
  if (size > 0) std::memcpy(last, payload, static_cast<size_t>(size));
  lastSize = size;
  lastInstance = instance & 63;
  ++submissions;
  return true;
}

void DataProviderManager::Init() {
  for (DataProvider& provider : table) provider = DataProvider{};
  registered = 0;
}

DataProvider* DataProviderManager::Register(DataProviderRecord record, DataProviderPlayback playback,
                                            DataProviderMode mode, const char* name) {
  if (!name || registered == REPLAY_PROVIDER_CAPACITY) {
    PRINT_print(PRINT_GENERAL, "DataProviderManager::Register - %s not registered\n", name ? name : "(no name)");
    return nullptr;
  }
  DataProvider& provider = table[registered];
  provider = DataProvider{};
  provider.record = record;
  provider.playback = playback;
  provider.mode = mode;
  std::strncpy(provider.name, name, REPLAY_PROVIDER_NAME_CHARS);
  provider.index = registered++;
  return &provider;
}

DataProvider* DataProviderManager::Find(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < registered; ++i)
    if (sameName(table[i], name)) return &table[i];
  return nullptr;
}

DataProvider* DataProviderManager::At(int index) { return index >= 0 && index < registered ? &table[index] : nullptr; }

int DataProviderManager::Count() { return registered; }

void DataProviderManager::EndFrame() {
  for (int i = 0; i < registered; ++i)
    if (table[i].record) table[i].record();
}

void DataProviderManager::BroadcastMode(int mode) {
  for (int i = 0; i < registered; ++i)
    if (table[i].mode) table[i].mode(mode);
}
