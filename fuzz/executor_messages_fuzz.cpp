// Blocks of executor messages as a network peer could send them: the block
// check and the proxy's range checks refuse what is malformed, and nothing is
// read or written outside the block or the set-up block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/gameinterface/executor_proxy.h"
#include "net/play/message_port.h"

namespace {

void apply(void* context, const NetMessage& message) {
  static_cast<CGameExecutorProxy*>(context)->ApplyEvent(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGameExecutor executor;
  static CGameExecutorProxy proxy(&executor, nullptr, 1);
  // The exact bytes given, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  NETMSG_Decode(bytes.data(), static_cast<int>(size), apply, &proxy);
  return 0;
}
