/*
 * Accepts a peer only when its handshake equals this program's tag and version byte for byte.
 */
#include "net/nil/handshake.h"

#include <cstring>

#include "net/nil/nil.h"
#include "platform/runtime/print.h"

bool NILProtocolHandshake::Check(const void* data, int32_t length, const void** replyData, int32_t* replyLength) {
  if (replyData) *replyData = kData;
  if (replyLength) *replyLength = Length();
  if (length == Length() && data && std::memcmp(data, kData, sizeof kData) == 0) return true;
  // With length 0 a refused peer gets no reply from the connection.
  if (replyLength) *replyLength = 0;
  PRINT_print(PRINT_CONNECTION, "NILProtocolHandshake::Check - %d bytes of another protocol or version\n", length);
  return false;
}

void NILInstallHandshakeCheck() {
  // Static because the configuration keeps only a pointer to it.
  static NILProtocolHandshake check;
  if (NILConfig) NILConfig->handshakeCheck = &check;
}
