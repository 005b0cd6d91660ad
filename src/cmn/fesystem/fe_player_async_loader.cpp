/*
 * Keeps an array of load requests and polls them through a replaceable source. Init sets the
 * source and the number of slots, Load puts a request into a slot, and the getters give out data
 * only once the source reports the request loaded. That data stays the request's own, so a caller
 * who needs it after Release takes a copy with CopyUnpacked. Before Init there are no slots, so
 * Valid refuses each index and the null source is not reached.
 */
#include "cmn/fesystem/fe_player_async_loader.h"

#include <cstring>

#include "platform/files/asyncload.h"
#include "platform/files/pack.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

// Requests travel through the interface as untyped pointers, and each call casts them back to
// AsyncLoadRequest, so only pointers from this source's Start may be passed in.
class PlatformLoadSource final : public FEPlayerLoadSource {
 public:
  void* Start(const char* path, uint32_t allocationFlags, int priority) override {
    return ASYNCLOAD_start(&g_AsyncLoader, path, allocationFlags, priority);
  }
  int State(const void* request) const override { return static_cast<const AsyncLoadRequest*>(request)->state.load(); }
  void* Buffer(const void* request) const override { return static_cast<const AsyncLoadRequest*>(request)->buffer; }
  int32_t Size(const void* request) const override { return static_cast<const AsyncLoadRequest*>(request)->fileSize; }
  void Cancel(void* request) override { ASYNCLOAD_cancel(static_cast<AsyncLoadRequest*>(request)); }
};

}  // namespace

FEPlayerLoadSource& FEPLAYER_platformsource() {
  static PlatformLoadSource source;
  return source;
}

FEPlayerAsyncLoader::~FEPlayerAsyncLoader() {
  ReleaseAll();
  if (slots) MEM_free(slots);
}

bool FEPlayerAsyncLoader::Init(int wanted, FEPlayerLoadSource* from) {
  // Old requests are cancelled before the source is replaced, because they have to go back to the
  // source that started them.
  ReleaseAll();
  if (slots) MEM_free(slots);
  slots = nullptr;
  count = 0;
  source = from ? from : &FEPLAYER_platformsource();
  if (wanted <= 0) return true;
  slots = static_cast<void**>(NSMEM_allocsrc(static_cast<int32_t>(sizeof(void*)) * wanted, __FILE__, __LINE__, 0));
  if (!slots) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerAsyncLoader::Init - no room for %d slots\n", wanted);
    return false;
  }
  std::memset(slots, 0, sizeof(void*) * static_cast<size_t>(wanted));
  count = wanted;
  return true;
}

bool FEPlayerAsyncLoader::Valid(int slot) const { return slot >= 0 && slot < count; }

void FEPlayerAsyncLoader::Load(int slot, const char* path) {
  if (!Valid(slot) || !path) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerAsyncLoader::Load - no slot %d\n", slot);
    return;
  }
  Release(slot);
  slots[slot] = source->Start(path, kLoadFlags, kLoadPriority);
  if (!slots[slot]) PRINT_print(PRINT_GRAPHICS, "FEPlayerAsyncLoader::Load - %s not started\n", path);
}

bool FEPlayerAsyncLoader::IsReady(int slot) const {
  return Valid(slot) && slots[slot] && source->State(slots[slot]) == FEPlayerLoadSource::kLoaded;
}

bool FEPlayerAsyncLoader::IsFailed(int slot) const {
  return Valid(slot) && slots[slot] && source->State(slots[slot]) == FEPlayerLoadSource::kFailed;
}

void* FEPlayerAsyncLoader::GetData(int slot) const { return IsReady(slot) ? source->Buffer(slots[slot]) : nullptr; }

int32_t FEPlayerAsyncLoader::GetSize(int slot) const { return IsReady(slot) ? source->Size(slots[slot]) : 0; }

void* FEPLAYER_unpackedcopy(const void* data, int32_t size, uint32_t flags, int32_t* length) {
  if (length) *length = 0;
  if (!data || size <= 0) return nullptr;
  // A length of 0 means the data is not packed: 500 such bytes are copied as they are into a block
  // of 500.
  const uint32_t unpacked = PACK_unpackedlength(data, static_cast<size_t>(size));
  const int32_t wanted = unpacked ? static_cast<int32_t>(unpacked) : size;
  // A declared length above the int32_t range turns negative in the cast and is refused here,
  // before anything is allocated.
  if (wanted <= 0) {
    PRINT_print(PRINT_GRAPHICS, "FEPLAYER_unpackedcopy - the data declares %u bytes\n", unpacked);
    return nullptr;
  }
  void* block = NSMEM_alloc("FEPlayerAsyncLoader", wanted, flags);
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "FEPLAYER_unpackedcopy - no room for %d bytes\n", wanted);
    return nullptr;
  }
  if (!unpacked) {
    std::memcpy(block, data, static_cast<size_t>(size));
  } else if (PACK_unpack(data, static_cast<size_t>(size), block, static_cast<size_t>(wanted)) != unpacked) {
    PRINT_print(PRINT_GRAPHICS, "FEPLAYER_unpackedcopy - the data does not unpack\n");
    MEM_free(block);
    return nullptr;
  }
  if (length) *length = wanted;
  return block;
}

void* FEPlayerAsyncLoader::CopyUnpacked(int slot, int32_t* length) const {
  // A slot that is not ready gives null and 0 here, which the copy answers with null.
  return FEPLAYER_unpackedcopy(GetData(slot), GetSize(slot), kLoadFlags, length);
}

void FEPlayerAsyncLoader::Release(int slot) {
  if (!Valid(slot) || !slots[slot]) return;
  source->Cancel(slots[slot]);
  slots[slot] = nullptr;
}

void FEPlayerAsyncLoader::ReleaseAll() {
  for (int slot = 0; slot < count; ++slot) Release(slot);
}
