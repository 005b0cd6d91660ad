#pragma once
// Tagged allocation and memory categories. Every object comes from the game
// heap: the first allocation starts the memory system (heap 0 and the stack of
// pool flags), operator new allocates with the flags on top of that stack, and
// NSMEM_alloc ORs them into its own. A memory category is a heap slot with a
// name, either an alias of heap 0 (its blocks live in heap 0 and carry the
// category's index in their flag word) or a small heap of its own carved out
// of heap 0. CNSMem takes the categories of a phase (0 start-up, 1 the front
// end, 2 the match) and releases them, freeing every block tagged with them.

#include <cstdint>

// Category indices: put one in the low 6 bits of a flag word to allocate in it.
enum MemoryCategory : uint32_t {
  MEMCAT_SYSTEM = 0,
  MEMCAT_ANIMATION = 1,
  MEMCAT_RENDERING = 2,
  MEMCAT_QXGL = 3,
  MEMCAT_MODELS = 4,
  MEMCAT_TEXTURES = 5,
  MEMCAT_GEOMLIB = 6,
  MEMCAT_REPLAY = 7,
  MEMCAT_MENUS = 8,
  MEMCAT_AI = 9,
  MEMCAT_PHYSICS = 10,
  MEMCAT_OVERLAYS = 11,
  MEMCAT_COVERAGE = 12,
  MEMCAT_SCRIPTS = 13,
  MEMCAT_AUDIO = 14,
  MEMCAT_FRONTEND_AUDIO = 15,
  MEMCAT_GAME_EXECUTOR = 16,
  MEMCAT_NETWORK = 17,
};

constexpr int NSMEM_POOL_DEPTH = 8;

// Starts the memory system once (heap 0 of MEM_RAM_BYTES and the pool-flag
// stack); true while heap 0 exists. Until it exists and after MEM_shutdown,
// operator new and delete use the C library.
bool NSMEM_ensureinit();
// MEM_alloc(tag, size, flags OR the top pool flags); null when there is no room.
void* NSMEM_alloc(const char* tag, int32_t size, uint32_t flags);
// NSMEM_alloc tagged "file(line)".
void* NSMEM_allocsrc(int32_t size, const char* sourceFile, int line, uint32_t flags);
// "name(line)" from the last component of the path, in one buffer that the next call overwrites.
const char* NSMEM_srctag(const char* sourceFile, int line);
// The pool-flag stack: push and pop around a stretch of allocations. A push
// beyond NSMEM_POOL_DEPTH entries or a pop of the last entry is refused and reported.
void NSMEM_pushpool(uint32_t flags);
void NSMEM_poppool();
// The flags on top of the stack, 0 when there is none.
uint32_t NSMEM_toppool();

class CNSMem {
 public:
  static constexpr int kCategories = 19;

  struct Category {
    int32_t index;
    void* ownBlock;  // the block of heap 0 under a category's own heap, null for an alias
    const char* name;
    uint32_t state;  // bit 0 active; bits 1..31 the free bytes of an own heap
  };

  // Starts the memory system if needed, pushes 0 on the pool stack and makes
  // the manager with category 0 ("MP_SYSTEM") active. False when the manager
  // could not be allocated.
  static bool Init();
  // Takes the categories of a phase; the result carries no meaning (false).
  static bool Get(int phase);
  // Frees the categories of a phase.
  static void Release(int phase);
  // Pops the pool stack and frees it and the manager.
  static void Destroy();
  // Activates a category: size 0 makes an alias of heap 0, otherwise a heap of
  // its own over a block of heap 0. Nothing when the category is active.
  static void CreateCategory(int index, int32_t size, const char* name, uint32_t flags, int32_t secondAlignment);
  // Frees every block tagged with the category and deactivates it.
  static void FreeCategory(int index);
  // The manager, null before Init and after Destroy.
  static CNSMem* Instance();
  static bool IsCategoryActive(int index);

  const Category& Entry(int index) const { return categories[index]; }

 private:
  CNSMem();

  Category categories[kCategories];
};
