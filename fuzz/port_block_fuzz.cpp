// Blocks on the message port's stream as a network peer could send them:
// the stream's buffer bounds them, the port hands each to the checked block
// decoder, which refuses a malformed block whole; nothing is read outside it.
// Every block the decoder takes must come back byte for byte when its
// messages are encoded again.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/play/message_port.h"
#include "nil_test_session.h"

namespace {

struct Encoded {
  std::vector<uint8_t> bytes;
};

void reencode(void* context, const NetMessage& message) {
  auto* encoded = static_cast<Encoded*>(context);
  uint8_t bytes[NETMSG_MAX_BYTES];
  const int length = NETMSG_Encode(message, bytes);
  if (length < 0) __builtin_trap();
  encoded->bytes.insert(encoded->bytes.end(), bytes, bytes + length);
}

void decode(void*, const uint8_t* block, int size) {
  Encoded encoded;
  if (NETMSG_Decode(block, size, reencode, &encoded) &&
      (encoded.bytes.size() != static_cast<size_t>(size) || !std::equal(encoded.bytes.begin(), encoded.bytes.end(), block)))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NilTestSession session(2, 1);
  static CNetMessagePort port(&session.table, 4, 2, decode, nullptr);
  // The exact bytes given, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  session.Deliver(4, 1, session.address(0), 0, bytes.data(), static_cast<int32_t>(size));
  return 0;
}
