#pragma once
// Writes sound-event bank and sample-group images (docs/formats/sndevt.md)
// from plain descriptions; tests, fuzz seeds and the data builder write
// through it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/byte_append.h"

namespace sndevtgen {

struct SlotSpec {
  uint8_t kind = 0;      // 0 empty, 1..19 argument, 254 own group, 255 register's group
  uint8_t reg = 0;       // 0 or 0x80 | register
  uint16_t group = 0;    // the own group's id
  uint8_t loop = 0;
  uint32_t valueMasks[4] = {0, 0, 0, 0};
  uint8_t links[4] = {255, 255, 255, 255};
};

struct AlternativeSpec {
  uint8_t weight = 0;  // low 5 bits × 2^(top 3 bits)
  uint8_t probability = 100;
  uint8_t tested = 0;
  uint8_t required = 0;
  uint8_t mode = 0;
  bool shuffle = false;
  uint32_t exactMask = 0;
  std::vector<SlotSpec> slots;
};

struct ConditionSpec {
  uint8_t code = 0;
  uint8_t position = 0;
  uint8_t kind = 0;
};

struct MaskSpec {
  uint8_t position = 1;
  uint8_t lowest = 0;
  uint8_t highest = 255;
};

struct DefinitionSpec {
  uint16_t number = 0;
  uint16_t lifetime = 0;
  uint16_t priority = 0;
  uint8_t repeatLimit = 0;
  int8_t probability = 100;
  uint8_t flags = 0;  // 0x01 mode-sensitive, 0x04 kept, 0x08 exact mask, 0x10 follow list, 0x20 follow-up
  std::vector<ConditionSpec> conditions;
  std::vector<MaskSpec> masks;
  uint64_t exactCodes = 0;  // 2 bits per position, position p at bits 2(p-1)
  std::vector<uint16_t> follow;
  std::vector<AlternativeSpec> alternatives;
};

struct BankSpec {
  uint8_t eventClass = 0;
  uint8_t sub = 0;
  uint16_t phraseLimit = 0;
  uint16_t priorityFloor = 0;
  uint16_t choiceBytes = 0;
  std::vector<DefinitionSpec> definitions;
};

struct ItemSpec {
  uint16_t start = 0;  // in start units
  bool continues = false;
  std::vector<uint8_t> payload;
};

struct GroupSpec {
  uint16_t id = 0;
  uint16_t secondId = 0;
  uint8_t payloadBytes = 0;
  bool keepsUsed = false;
  uint8_t sliceCount = 0;
  uint8_t historyDepth = 0;
  uint8_t timeScale = 0;
  uint16_t total = 0;
  uint16_t limit = 0xFFFF;
  std::vector<ItemSpec> items;
};

// Empty on a description the format cannot hold (the reason in *error).
std::vector<uint8_t> WriteBank(const BankSpec& bank, std::string* error = nullptr);
std::vector<uint8_t> WriteGroup(const GroupSpec& group, std::string* error = nullptr);

}  // namespace sndevtgen
