// A speech bank file (".SEV") through its reader, its bank and groups through
// the engine's registration, then posts and services of its events driven by
// the remaining bytes. Input: a 16-bit little-endian length and the file;
// then operations of 4 bytes {kind, number, value, value}. Whatever is taken
// must play without reading outside its images.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/sndevt/sndevt.h"
#include "audio/sndevt_host/sndevt_host.h"
#include "platform/runtime/byte_cursor.h"

namespace {

uint32_t speechTime = 0;
uint32_t readSpeechTime() { return speechTime; }
std::vector<uint8_t*> speechTable;
void checkSpeechPiece(const SndEvtPiece& piece) {
  if (piece.channel < 0 || piece.channel >= SNDEVT_CHANNELS || !SNDEVT_GetGroup(piece.groupPlace)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor input(data, size);
  const uint32_t bytes = input.le16();
  const uint8_t* file = input.take(bytes);
  SpeechBankFile bank;
  if (!file || !AUDIO_ReadSpeechBank(file, bytes, &bank)) return 0;
  speechTime = 0;
  SNDEVT_Init(checkSpeechPiece, 3, bank.perSecond);
  SNDEVT_SetTimeCallback(readSpeechTime);
  SNDEVT_SetQueryCallbacks(AUDIO_SoundEventCondition, nullptr);
  speechTable.assign(bank.groups.size(), nullptr);
  SNDEVT_SetGroupTable(static_cast<int32_t>(speechTable.size()), speechTable.data());
  SNDEVT_RegisterBankOn(bank.bank.data(), static_cast<uint32_t>(bank.bank.size()), bank.channel);
  for (std::vector<uint8_t>& group : bank.groups) SNDEVT_RegisterGroup(group.data(), static_cast<uint32_t>(group.size()));
  const uint32_t eventClass = bank.bank[8], sub = bank.bank[9];
  while (const uint8_t* op = input.take(4)) {
    switch (op[0] & 3) {
      case 0: SNDEVT_PostArgs(SNDEVT_MakeId(eventClass, sub, op[1]), 3, op[2] * 8, op[3] * 8, -1); break;
      case 1: SNDEVT_Service(bank.channel); break;
      case 2: SNDEVT_SetChannelMode(op[1] % 3, bank.channel); break;
      default: speechTime += op[1]; break;
    }
  }
  SNDEVT_Shutdown();
  return 0;
}
