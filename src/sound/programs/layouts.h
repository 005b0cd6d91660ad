#pragma once
// The records of sound programs inside banks and instances (32-bit words,
// little-endian; program internal).
//
// Template (60 bytes, then one offset per player object and per call
// handle; the next template follows):
//   0 not read, 4 function handle, 12 listener node, 28 live instances,
//   30 instance limit, 32 variable bindings, 34 event bindings, 36 players,
//   37 listens for posts, 38 takes closing values, 39 call handles,
//   40 program (offset, made absolute), 44 instance data (offset, made
//   absolute), 48 instance size, 52 link record offset, 56 first instance.
// Instance: 0 two words kept for the template's list, 8 a 16-byte run node,
// then from 24 the binding blocks: post block {node, flag}, variable blocks
// {handle, node, value} (28 bytes), closing block {node, count byte, 3
// bytes, values}, event blocks {handle, node, count byte, flag byte, 2
// bytes, values}; the program's own blocks after them.
//
// A program: its instruction count, then 12-byte instructions {opcode byte,
// three zero bytes, operand a, operand b}. See bytecode.h.

#include <cstdint>
#include <cstring>

#include "platform/memory/ptr32.h"
#include "sound/tovi/tovi.h"

struct SndTemplate {
  uint32_t unread;
  ToviHandle function;
  ToviNode listener;
  uint16_t liveInstances;
  uint16_t instanceLimit;
  uint16_t variableBindings;
  uint16_t eventBindings;
  uint8_t playerCount;
  uint8_t listensForPosts;
  uint8_t takesClosing;
  uint8_t callHandleCount;
  Ptr32<uint8_t> program;
  Ptr32<uint8_t> instanceData;
  uint32_t instanceSize;
  uint32_t linkOffset;
  uint32_t firstInstance;
};
static_assert(sizeof(SndTemplate) == 60);

// Offset i of the list after the template: players, then call handles.
inline uint32_t SND_templateoffset(const SndTemplate* owner, int i) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(owner) + sizeof(SndTemplate) + 4 * i, 4);
  return value;
}

// The link record inside an instance.
struct SndLinkRecord {
  Ptr32<SndTemplate> owner;
  uint32_t instance;
  Ptr32<ToviCall> call;
  int32_t dying;
};
static_assert(sizeof(SndLinkRecord) == 16);

struct SndCandidate {
  uint8_t kind;
  uint8_t priority;
  uint8_t unread[2];
  int32_t value1;
  int32_t value2;
};
static_assert(sizeof(SndCandidate) == 12);

// A player object's fixed part; its parameter entries (12 bytes each)
// follow, then {position, remaining} when the report flag is set.
struct SndPlayerObject {
  uint32_t bank;
  uint32_t candidates;  // image offset made absolute: {count, candidates}
  int32_t handle;
  uint8_t state;
  uint8_t previousState;
  uint8_t parameterCount;
  uint8_t reportFlag;
  int8_t activeKind;
  uint8_t unread[3];
  int32_t selector;
  int32_t stateInput;
};
static_assert(sizeof(SndPlayerObject) == 28);

struct SndParameterEntry {
  uint8_t number;
  uint8_t unread[3];
  int32_t last;
  int32_t next;
};
static_assert(sizeof(SndParameterEntry) == 12);

// A variable binding block: the handle, the observer node and the value it keeps.
struct SndVariableBlock {
  ToviHandle handle;
  ToviNode observer;
  int32_t value;
};
static_assert(sizeof(SndVariableBlock) == 28);

constexpr uint32_t kInstanceBindings = 24;
constexpr uint32_t kPostBlockBytes = 20;
constexpr uint32_t kVariableBlockBytes = sizeof(SndVariableBlock);
constexpr uint32_t kClosingBlockBytes = 20;  // then the values
constexpr uint32_t kEventBlockBytes = 28;    // then the values
