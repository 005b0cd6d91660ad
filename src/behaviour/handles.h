#pragma once
// 32-bit handles by which graph values name entities and event channels: a
// value slot is a word the files size, and a handle is checked against the
// live objects, so a constant in a file can name nothing else. A handle
// holds a slot number (low 16 bits, from 1) and the slot's generation.

#include <cstdint>

enum class HandleKind : uint8_t { kNone = 0, kEntity = 1, kChannel = 2 };

constexpr int32_t kMaxHandles = 256;

// A new handle for a live object; 0 when every slot is taken.
uint32_t AddHandle(void* object, HandleKind kind);
// The live object of that kind, or null.
void* FindHandle(uint32_t handle, HandleKind kind);
void RemoveHandle(uint32_t handle);
