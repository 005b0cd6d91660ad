#pragma once
// The handle kinds 11-15 of the state streams. The match records keep their
// references to team objects, line objects, skater AI records, skaters and
// AI objects as 32-bit words holding the referenced object's index, with
// 0xFFFFFFFF for none; each converter passes an index of its table through
// and answers none (-1 as a handle, 0xFFFFFFFF as a word) for anything else,
// so a handle read back from a stream can never name an object outside its table.

#include <cstdint>

constexpr int MILESTONE_KIND_TEAM = 11;       // team objects 0 and 1
constexpr int MILESTONE_KIND_LINE = 12;       // the two team line objects
constexpr int MILESTONE_KIND_SKATER_AI = 13;  // per-skater AI records, by handle
constexpr int MILESTONE_KIND_SKATER = 14;     // skaters 0 to 40
constexpr int MILESTONE_KIND_AI_OBJECT = 15;  // AI objects 0 to 46
constexpr uint32_t MILESTONE_NO_OBJECT = 0xFFFFFFFFu;

// Registers the five converter pairs with the desync log.
void MILESTONE_RegisterHandleKinds();
// The converters of one kind (kinds outside 11-15 answer none).
int32_t MILESTONE_WordToHandle(int kind, uint32_t word);
uint32_t MILESTONE_HandleToWord(int kind, int32_t handle);
