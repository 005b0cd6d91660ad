/*
 * Starts the game heap on first use, keeps a small stack of allocation flags, and tracks which
 * memory categories are active. NSMEM_alloc and operator new both combine the stack's top entry
 * with their request, so a push affects the allocations that follow it until the matching pop.
 * CNSMem::Init must come before Get, which walks a phase's list through CreateCategory; Release
 * walks its own list through FreeCategory. Release has to run before Destroy, because without a
 * manager these calls return at once. The pool stack, the manager and the source tag are
 * process-wide state.
 */
#include "platform/memory/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kStarting = 1;
constexpr int kStarted = 2;
constexpr uint32_t kActive = 1;
constexpr int kSourceTagBytes = 256;

// A category's own heap is laid out for 16-byte alignment, the alignment
// objects need on x86-64, even where a smaller one is asked for.
constexpr int32_t kObjectAlignment = 16;

struct CategorySpec {
  const char* name;
  int32_t ownBytes;  // 0: an alias of heap 0
  int32_t secondAlignment;
};

// Indexed by category number, so the order must match MemoryCategory. The last entry has no name,
// and no phase list refers to it.
constexpr CategorySpec kCategorySpecs[CNSMem::kCategories] = {
    {"MP_SYSTEM", 0, 0},         {"MP_ANIMATION", 0, 0},     {"MP_RENDERING", 0, 0},
    {"MP_QXGL", 0, 0},           {"MP_MODELS", 0, 0},        {"MP_TEXTURES", 0, 0},
    {"MP_GEOMLIB", 0, 0},        {"MP_REPLAY", 0, 0},        {"MP_MENUS", 0, 0},
    {"MP_AI", 0, 0},             {"MP_PHYSICS", 16384, 16},  {"MP_OVERLAYS", 0, 0},
    {"MP_COVERAGE", 20480, 4},   {"MP_SCRIPTS", 0, 0},       {"MP_AUDIO", 0, 0},
    {"MP_AUDIO", 0, 0},          {"MP_GAME_EXECUTOR", 8192, 4}, {"MP_NETWORK", 204800, 4},
    {nullptr, 0, 0},
};

struct PhaseList {
  const int* indices;
  int count;
};

// Category 11 is in the lists of phases 1 and 2. If it is still active when phase 2 is taken,
// CreateCategory leaves it alone.
constexpr int kTake0[] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 17};
constexpr int kTake1[] = {11, 15};
constexpr int kTake2[] = {9, 11, 13, 14, 10, 12};
// Phase 0 takes 16 and 17 but no release list holds them, so Release leaves both active.
constexpr int kRelease0[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kRelease1[] = {15, 11};
constexpr int kRelease2[] = {9, 10, 11, 12, 13, 14};

template <int N>
constexpr PhaseList list(const int (&indices)[N]) {
  return {indices, N};
}

constexpr PhaseList kTake[] = {list(kTake0), list(kTake1), list(kTake2)};
constexpr PhaseList kRelease[] = {list(kRelease0), list(kRelease1), list(kRelease2)};

// 0 before the start, then kStarting, then kStarted. It never goes back to 0, so the heap is not
// started a second time.
std::atomic<int> startState{0};
// Eight entries and the count behind them.
uint32_t* poolStack = nullptr;
CNSMem* manager = nullptr;
char sourceTag[kSourceTagBytes];

// The count sits in the word after the last entry, index 8 of 9. Callers must have checked that
// poolStack is not null.
uint32_t& poolCount() { return poolStack[NSMEM_POOL_DEPTH]; }

bool validPhase(int phase) { return phase >= 0 && phase <= 2; }

bool validCategory(int index) { return index >= 0 && index < CNSMem::kCategories; }

}  // namespace

bool NSMEM_ensureinit() {
  int expected = 0;
  // The plain load keeps the exchange off the path of ordinary allocations; the exchange lets one
  // caller alone do the start.
  if (startState.load(std::memory_order_acquire) == 0 &&
      startState.compare_exchange_strong(expected, kStarting, std::memory_order_acq_rel)) {
    MEM_init(MEM_RAM_BYTES);
    // This operator new calls NSMEM_ensureinit again. startState is already kStarting, so the
    // nested call goes straight to the heap check, and NSMEM_toppool gives 0 while poolStack is
    // still null.
    void* stack = ::operator new(sizeof(uint32_t) * (NSMEM_POOL_DEPTH + 1), std::nothrow);
    if (stack) {
      poolStack = static_cast<uint32_t*>(stack);
      poolCount() = 0;
      NSMEM_pushpool(0);
    }
    startState.store(kStarted, std::memory_order_release);
  }
  return MEM_heapexists(0);
}

void* NSMEM_alloc(const char* tag, int32_t size, uint32_t flags) {
  NSMEM_ensureinit();
  // The flags are ORed, so a caller cannot clear a bit set by the pool. Category indices merge
  // too: 1 on the stack and 2 in flags give 3, so only one side should name a category.
  return MEM_alloc(tag, size, flags | NSMEM_toppool());
}

void* NSMEM_allocsrc(int32_t size, const char* sourceFile, int line, uint32_t flags) {
  return NSMEM_alloc(NSMEM_srctag(sourceFile, line), size, flags);
}

// Moves name past each slash or backslash, so "a/b\\c.cpp" and 12 give "c.cpp(12)". A null path
// gives "(12)", and the result is cut to 255 characters.
const char* NSMEM_srctag(const char* sourceFile, int line) {
  const char* name = sourceFile ? sourceFile : "";
  for (const char* c = name; *c; ++c)
    if (*c == '/' || *c == '\\') name = c + 1;
  std::snprintf(sourceTag, sizeof(sourceTag), "%s(%d)", name, line);
  return sourceTag;
}

void NSMEM_pushpool(uint32_t flags) {
  NSMEM_ensureinit();
  if (!poolStack || poolCount() >= NSMEM_POOL_DEPTH) {
    PRINT_error("NSMEM_pushpool - %s, flags 0x%X not pushed\n", poolStack ? "pool stack full" : "no pool stack",
                flags);
    return;
  }
  poolStack[poolCount()++] = flags;
}

void NSMEM_poppool() {
  NSMEM_ensureinit();
  if (!poolStack || poolCount() == 0) {
    PRINT_error("NSMEM_poppool - pool stack empty\n");
    return;
  }
  --poolCount();
}

uint32_t NSMEM_toppool() {
  NSMEM_ensureinit();
  return poolStack && poolCount() > 0 ? poolStack[poolCount() - 1] : 0;
}

CNSMem::CNSMem() {
  for (Category& category : categories) category = {0, nullptr, nullptr, 0};
  categories[MEMCAT_SYSTEM] = {MEMCAT_SYSTEM, nullptr, kCategorySpecs[MEMCAT_SYSTEM].name, kActive};
}

bool CNSMem::Init() {
  NSMEM_ensureinit();
  if (manager) return true;
  // Pairs with the pop in Destroy.
  NSMEM_pushpool(0);
  void* memory = ::operator new(sizeof(CNSMem), std::nothrow);
  if (!memory) return false;
  // Built in place over raw storage, which is why Destroy runs the destructor and operator delete
  // as separate steps.
  manager = new (memory) CNSMem();
  PRINT_print(PRINT_MEMORY, "CNSMem::Init - %d bytes free in RAM\n", MEM_totalfree(MEMCAT_SYSTEM));
  return true;
}

// A category that cannot be created does not stop the loop. Callers who need to know ask
// IsCategoryActive.
bool CNSMem::Get(int phase) {
  if (!manager || !validPhase(phase)) return false;
  const PhaseList& take = kTake[phase];
  for (int i = 0; i < take.count; ++i) {
    int index = take.indices[i];
    const CategorySpec& spec = kCategorySpecs[index];
    CreateCategory(index, spec.ownBytes, spec.name, 0, spec.secondAlignment);
  }
  return false;
}

void CNSMem::Release(int phase) {
  if (!manager || !validPhase(phase)) return;
  const PhaseList& release = kRelease[phase];
  for (int i = 0; i < release.count; ++i) FreeCategory(release.indices[i]);
}

void CNSMem::Destroy() {
  if (!manager) return;
  // The pool stack is the process's, made once on first use: a manager made
  // again after this one pushes onto it as the first did.
  NSMEM_poppool();
  manager->~CNSMem();
  ::operator delete(manager);
  manager = nullptr;
}

// The name pointer is stored as it is and printed again on release, so the string must outlive the
// category.
void CNSMem::CreateCategory(int index, int32_t size, const char* name, uint32_t flags, int32_t secondAlignment) {
  if (!manager || !validCategory(index) || index == MEMCAT_SYSTEM || size < 0) {
    PRINT_error("CNSMem::CreateCategory - category %d refused\n", index);
    return;
  }
  Category& category = manager->categories[index];
  if (category.state & kActive) return;
  uint32_t state = 0;
  void* block = nullptr;
  if (size == 0) {
    MEM_aliasheap(index, MEMCAT_SYSTEM);
  } else {
    block = MEM_alloc(name, size, flags | MEM_SECOND_ALIGN | NSMEM_toppool());
    if (secondAlignment == -1) secondAlignment = 16;
    // Zero free bytes stands for failure, whether the block or the heap could not be made. A
    // second alignment of 4 from the table becomes 16 here.
    int32_t freeBytes = block ? MEM_createheap(static_cast<uint32_t>(index), name, block, size, kObjectAlignment,
                                               std::max(secondAlignment, kObjectAlignment), 0, false, false, false)
                              : 0;
    if (!freeBytes) {
      MEM_free(block);
      PRINT_error("CNSMem::CreateCategory - no room for %s of %d bytes\n", name, size);
      return;
    }
    // Bit 0 is left for kActive: 16000 free bytes are stored as 32000, and as 32001 once active.
    state = static_cast<uint32_t>(freeBytes) << 1;
  }
  category = {index, block, name, state | kActive};
  PRINT_print(PRINT_MEMORY, "CNSMem::CreateCategory - %s (%d) taken%s\n", name, index,
              block ? ", a heap of its own" : "");
}

void CNSMem::FreeCategory(int index) {
  if (!manager || !validCategory(index) || index == MEMCAT_SYSTEM) return;
  Category& category = manager->categories[index];
  if (!(category.state & kActive)) return;
  category.state &= ~kActive;
  // Tagged blocks go while the slot still has its heap. An own heap is then taken down before the
  // block beneath it returns to heap 0.
  int freed = MEM_freetagged(index, index);
  if (category.ownBlock) {
    MEM_destroyheap(index);
    MEM_free(category.ownBlock);
    category.ownBlock = nullptr;
  } else {
    MEM_aliasheap(index, -1);
  }
  PRINT_print(PRINT_MEMORY, "CNSMem::FreeCategory - %s (%d) released, %d blocks freed\n", category.name, index,
              freed);
}

CNSMem* CNSMem::Instance() { return manager; }

bool CNSMem::IsCategoryActive(int index) {
  return manager && validCategory(index) && (manager->categories[index].state & kActive);
}
