/*
 * Keeps the native pointers of texture records in one process-wide table, where the record holds
 * its slot number and the slot holds the record's address. A slot whose record is null is not in
 * use. NewResources may grow the vector, so a pointer from ResourcesAt or ResourcesOf must not be
 * kept across it.
 */
#include "qxgl/textures/tar_shared.h"

#include <vector>

namespace QXGL::TARPrivate {
namespace {

struct ResourceTable {
  std::vector<Resources> slots{Resources{}};  // slot 0 is never handed out
  std::vector<uint32_t> free;
};

ResourceTable& Table() {
  static ResourceTable table;
  return table;
}

}  // namespace

uint32_t NewResources(Shared* record) {
  ResourceTable& table = Table();
  uint32_t slot = 0;
  if (!table.free.empty()) {
    slot = table.free.back();
    table.free.pop_back();
  } else {
    slot = static_cast<uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  table.slots[slot] = Resources{};
  table.slots[slot].record = record;
  record->resources = slot;
  return slot;
}

Resources* ResourcesAt(uint32_t slot) {
  ResourceTable& table = Table();
  if (slot == 0 || slot >= table.slots.size() || !table.slots[slot].record) return nullptr;
  return &table.slots[slot];
}

Resources* ResourcesOf(const Shared* record) {
  if (!record || record->resources == 0 || record->resources >= Table().slots.size()) return nullptr;
  Resources& resources = Table().slots[record->resources];
  // A copied or reloaded record can carry a number that now belongs to another record; the back
  // pointer rejects it.
  return resources.record == record ? &resources : nullptr;
}

void FreeResources(uint32_t slot) {
  ResourceTable& table = Table();
  // A second call for a freed slot stops here, so the free list does not gain the same number
  // twice.
  if (slot == 0 || slot >= table.slots.size() || !table.slots[slot].record) return;
  table.slots[slot] = Resources{};
  table.free.push_back(slot);
}

bool IsLiveRecord(const Shared* record) { return ResourcesOf(record) != nullptr; }

}  // namespace QXGL::TARPrivate
