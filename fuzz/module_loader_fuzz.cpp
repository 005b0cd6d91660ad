// The data-module loader on any bytes, as one block and as two: a module it
// opens is resolved (imports bound through another module, the callback, the
// global pool and run-time allocations; every relocation applied; objects
// constructed), looked up symbol by symbol and torn down, without touching a
// byte outside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qxgl/core/runtime_types.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/loader/dynamic_loader.h"
#include "quiet_prints.h"

namespace {

// Addresses the loader binds must lie below 4 GB: a game-heap word.
uint32_t* const poolWord = new uint32_t(0);

// A module object of 8 bytes: read and written when the loader says it fits.
void Construct(void* object, DynamicLoader* loader, const char* name) {
  if (loader->BytesAt(object) < 8 || !name) return;
  uint32_t word;
  std::memcpy(&word, object, 4);
  std::memcpy(static_cast<uint8_t*>(object) + 4, &word, 4);
}
void Release(void*) {}

void* Allocate(const char* parameters, DynamicLoader*, uintptr_t* extra, bool* ok, const char*) {
  *extra = std::strlen(parameters);
  *ok = *extra % 2 == 0;
  return *ok ? new uint8_t[16] : nullptr;
}
void Free(void* object, uintptr_t) { delete[] static_cast<uint8_t*>(object); }

void* Callback(const char* name, bool& found) {
  found = name[0] == 'c';
  return found ? poolWord : nullptr;
}

void Exercise(DynamicLoader& loader) {
  for (int32_t i = 0; i < loader.SymbolCount(); ++i) {
    const DynamicLoader::Symbol symbol = loader.GetSymbol(i);
    void* address = nullptr;
    loader.GetAddr(symbol.type, symbol.name, &address);
    QXGL::dlsym(loader.Module(), symbol.name);
    loader.BytesAt(symbol.address);
  }
  int32_t cursor = 0;
  DynamicLoader::Symbol symbol;
  while (loader.FindSymbol("Model", &cursor, &symbol)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    QXGL::SetPrintLevel(0);
    for (const char* type : {"RenderMethod", "Model", "QXGL::TAR"})
      QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), type, Construct, Release);
    QXGL::RegisterRuntimeType(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState", Allocate, Free);
    QXGL::AddGlobalSymbol("pool", poolWord);
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  // Images live in the game heap, as loaded modules do; a second, clean copy
  // is loaded first so that the first import lookups find another module.
  std::vector<uint8_t> whole(data, data + size), other(data, data + size);
  {
    DynamicLoader provider(other.data(), static_cast<uint32_t>(other.size()), Callback);
    DynamicLoader loader(whole.data(), static_cast<uint32_t>(whole.size()), Callback);
    Exercise(loader);
  }
  const size_t split = size / 2;
  std::vector<uint8_t> first(data, data + split), second(data + split, data + size);
  DynamicLoader halves;
  halves.DynamicLoaderCopy(first.data(), static_cast<uint32_t>(split), second.data(),
                           static_cast<uint32_t>(second.size()), false, Callback);
  Exercise(halves);
  return 0;
}
