/*
 * Manages the command lists of message responses: the response records come from a block pool,
 * while command arrays and texts come from FEngAlloc. Resize is the one place that builds or drops
 * an array, and both the destructor and a failed Copy go through it, so each text is freed with
 * its command.
 */
#include "lib/cmn/feng/fe_response.h"

#include <cstring>
#include <new>

#include "lib/cmn/feng/fe_pool.h"
#include "platform/runtime/print.h"

namespace {

FEBlockPool g_responsePool(sizeof(FEMessageResponse), 64);

char* copyText(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  // Keeps length + 1 from wrapping to 0 in the 32-bit size.
  if (length >= UINT32_MAX) return nullptr;
  auto* copy = static_cast<char*>(FEngAlloc(static_cast<uint32_t>(length + 1)));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

void* FEMessageResponse::operator new(size_t) { return g_responsePool.Alloc(); }
void FEMessageResponse::operator delete(void* record) { g_responsePool.Free(record); }
uint32_t FEMessageResponse_PoolUsed() { return g_responsePool.UsedCount(); }

FEMessageResponse::~FEMessageResponse() { Resize(0); }

bool FEMessageResponse::Resize(uint32_t newCount) {
  for (uint32_t i = 0; i < count; ++i) FEngFree(commands[i].text);
  FEngFree(commands);
  // Emptied before the new allocation, so a failure leaves a valid response with no commands.
  commands = nullptr;
  count = 0;
  if (newCount == 0) return true;
  if (newCount > UINT32_MAX / sizeof(FECommand)) return false;
  void* block = FEngAlloc(static_cast<uint32_t>(newCount * sizeof(FECommand)));
  if (!block) {
    PRINT_print(PRINT_GENERAL, "FEMessageResponse::Resize - no memory for %u commands\n", newCount);
    return false;
  }
  commands = static_cast<FECommand*>(block);
  // The heap block is raw; constructing each command nulls its text, which SetText and Resize
  // later pass to FEngFree.
  for (uint32_t i = 0; i < newCount; ++i) new (&commands[i]) FECommand;
  count = newCount;
  return true;
}

bool FEMessageResponse::SetText(uint32_t index, const char* value) {
  if (index >= count) return false;
  FEngFree(commands[index].text);
  commands[index].text = copyText(value);
  return !value || commands[index].text;
}

FEMessageResponse* FEMessageResponse::Copy() const {
  auto* copy = new FEMessageResponse;
  copy->messageId = messageId;
  bool ok = copy->Resize(count);
  for (uint32_t i = 0; ok && i < count; ++i) {
    copy->commands[i] = commands[i];
    // The assignment above copied the source's pointer. Without this reset, SetText would free the
    // source's text.
    copy->commands[i].text = nullptr;
    ok = copy->SetText(i, commands[i].text);
  }
  if (ok) return copy;
  delete copy;
  return nullptr;
}

int FEMessageResponse::FindCommand(uint32_t code) const {
  for (uint32_t i = 0; i < count; ++i)
    if (commands[i].code == code) return static_cast<int>(i);
  return -1;
}

FEMessageResponse* FEFindResponse(const FEList& responses, uint32_t messageId) {
  for (FEMessageResponse* r = FEFirst<FEMessageResponse>(responses); r; r = FENext(r))
    if (r->messageId == messageId) return r;
  return nullptr;
}
