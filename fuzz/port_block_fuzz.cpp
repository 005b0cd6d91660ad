// Blocks on the message port's stream as a network peer could send them:
// the stream's buffer bounds them, the port hands each to the checked block
// decoder, which refuses a malformed block whole; nothing is read outside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/play/message_port.h"
#include "nil_test_session.h"

namespace {

void touch(void* context, const NetMessage& message) {
  auto* sum = static_cast<uint32_t*>(context);
  *sum += message.kind;
  for (int i = 0; i < message.count; ++i) *sum += static_cast<uint32_t>(message.values[i]);
  for (int i = 0; i < message.stringCount; ++i)
    for (const char* c = message.strings[i]; *c; ++c) *sum += static_cast<uint8_t>(*c);
}

void decode(void* context, const uint8_t* block, int size) { NETMSG_Decode(block, size, touch, context); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NilTestSession session(2, 1);
  static uint32_t sum = 0;
  static CNetMessagePort port(&session.table, 4, 2, decode, &sum);
  // The exact bytes given, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  session.Deliver(4, 1, session.address(0), 0, bytes.data(), static_cast<int32_t>(size));
  return 0;
}
