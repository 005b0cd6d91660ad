#pragma once
// This program's handshake: the connecting side sends a protocol tag and
// version, the accepting side accepts the same and replies with its own, so
// both sides of a link between two copies of the program reach the connected
// state; another tag or version is refused.

#include <cstdint>

#include "net/nil/net_config.h"

class NILProtocolHandshake final : public NILHandshakeCheck {
 public:
  static constexpr uint8_t kVersion = 1;
  static constexpr uint8_t kData[6] = {'G', 'V', 'N', 'I', 'L', kVersion};

  bool Check(const void* data, int32_t length, const void** replyData, int32_t* replyLength) override;
  const void* Data() override { return kData; }
  int32_t Length() override { return static_cast<int32_t>(sizeof kData); }
};

// Installs the program's handshake on the started configuration (after
// NILStartUp, which leaves none); nothing before start-up.
void NILInstallHandshakeCheck();
