#pragma once
// The host interface through which the behaviour engine allocates memory and
// prints, and the engine's print helper (lines of at most 256 bytes).

#include <cstdint>

class IEngineHost {
 public:
  virtual ~IEngineHost() = default;
  // Never called by the engine.
  virtual void Unused(int32_t a, int32_t b, int32_t c) = 0;
  virtual void Print(const char* text) = 0;
  virtual void* Allocate(int32_t size, const char* tag) = 0;
  virtual void Free(void* block) = 0;
};

void OXAENGINE_SetHost(IEngineHost* host);
IEngineHost* OXAENGINE_GetHost();

// Formats one line into a 256-byte buffer and sends it to the host's Print.
void EnginePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Host allocation and release; null without a host.
void* EngineAllocate(int32_t size, const char* tag);
void EngineFree(void* block);
