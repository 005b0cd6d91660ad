/*
 * Keeps the engine's single host pointer and forwards printing, allocation and release to it.
 * While no host is set, printing and release do nothing.
 */
#include "behaviour/engine_host.h"

#include <cstdarg>
#include <cstdio>

namespace {
IEngineHost* theHost = nullptr;
constexpr int kLineBytes = 256;
}  // namespace

void OXAENGINE_SetHost(IEngineHost* host) { theHost = host; }

IEngineHost* OXAENGINE_GetHost() { return theHost; }

void EnginePrint(const char* format, ...) {
  if (!theHost) return;
  char line[kLineBytes];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 255 characters and the closing zero.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  theHost->Print(line);
}

void* EngineAllocate(int32_t size, const char* tag) { return theHost ? theHost->Allocate(size, tag) : nullptr; }

void EngineFree(void* block) {
  if (theHost && block) theHost->Free(block);
}
