#include "lib/cmn/feng/fe_response.h"

#include <cstring>

#include "lib/cmn/feng/fe_pool.h"

namespace {

FEBlockPool g_responsePool(sizeof(FEMessageResponse), 64);

char* copyText(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

void* FEMessageResponse::operator new(size_t) { return g_responsePool.Alloc(); }
void FEMessageResponse::operator delete(void* record) { g_responsePool.Free(record); }
uint32_t FEMessageResponse_PoolUsed() { return g_responsePool.UsedCount(); }

FEMessageResponse::~FEMessageResponse() { Resize(0); }

void FEMessageResponse::Resize(uint32_t newCount) {
  for (uint32_t i = 0; i < count; ++i) delete[] commands[i].text;
  delete[] commands;
  commands = newCount ? new FECommand[newCount] : nullptr;
  count = newCount;
}

void FEMessageResponse::SetText(uint32_t index, const char* value) {
  delete[] commands[index].text;
  commands[index].text = copyText(value);
}

FEMessageResponse* FEMessageResponse::Copy() const {
  auto* copy = new FEMessageResponse;
  copy->messageId = messageId;
  copy->Resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    copy->commands[i] = commands[i];
    copy->commands[i].text = copyText(commands[i].text);
  }
  return copy;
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
