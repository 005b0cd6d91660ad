// A sound-event bank and up to eight sample groups through registration,
// then posts, services and mode changes driven by the remaining bytes.
// Input: a 16-bit little-endian length and the bank; then groups, each a
// 16-bit length and its bytes, ended by a length of 0; then operations of
// 4 bytes {kind, number, value, value}. Whatever registers must play without
// reading outside its image.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/sndevt/sndevt.h"
#include "platform/runtime/byte_cursor.h"

namespace {

uint32_t fuzzTime = 0;
uint32_t readTime() { return fuzzTime; }
void checkPiece(const SndEvtPiece& piece) {
  if (piece.channel < 0 || piece.channel >= SNDEVT_CHANNELS || !SNDEVT_GetGroup(piece.groupPlace)) std::abort();
}
int32_t answer(const int32_t*, int32_t code, int32_t value, int32_t) { return (code + value) % 3 - 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor input(data, size);
  const uint32_t bankBytes = input.le16();
  const uint8_t* bankAt = input.take(bankBytes);
  if (!bankAt) return 0;
  std::vector<uint8_t> bank(bankAt, bankAt + bankBytes);
  std::vector<std::vector<uint8_t>> groups;
  while (groups.size() < 8) {
    const uint32_t bytes = input.le16();
    if (!input.ok() || bytes == 0) break;
    const uint8_t* at = input.take(bytes);
    if (!at) return 0;
    groups.emplace_back(at, at + bytes);
  }
  fuzzTime = 0;
  SNDEVT_Init(checkPiece, 5, 256);
  SNDEVT_SetTimeCallback(readTime);
  SNDEVT_SetQueryCallbacks(answer, nullptr);
  uint8_t* table[8] = {};
  SNDEVT_SetGroupTable(8, table);
  SNDEVT_RegisterBankOn(bank.data(), static_cast<uint32_t>(bank.size()), 0);
  for (std::vector<uint8_t>& group : groups) SNDEVT_RegisterGroup(group.data(), static_cast<uint32_t>(group.size()));
  const uint32_t eventClass = bank.size() > 9 ? bank[8] : 0, sub = bank.size() > 9 ? bank[9] : 0;
  while (const uint8_t* op = input.take(4)) {
    switch (op[0] & 3) {
      case 0: SNDEVT_PostArgs(SNDEVT_MakeId(eventClass, sub, op[1]), 3, op[2] - 128, op[3] - 128, -1); break;
      case 1: SNDEVT_Service(op[1] & 7); break;
      case 2: SNDEVT_SetChannelMode(op[1] % 3, op[2] & 7); break;
      default: fuzzTime += op[1]; break;
    }
  }
  SNDEVT_Shutdown();
  return 0;
}
