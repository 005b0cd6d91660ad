// Link records as a hostile peer could send them into a NIL connection, in
// the handshake phase or connected, outgoing or accepted; its data records go
// on into the session's transfer decoding (a chat and a plain stream open).
//
// Input: a selector byte (bit 0: accepted by a listener; bit 1: an empty
// handshake first, so the connection is connected), then module records, each
// a 16-bit little-endian length and its bytes (the seeds are what a
// connection and its session send).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/nil/chat.h"
#include "net/nil/connection.h"
#include "net/nil/nil.h"
#include "net/nil/session_connection.h"
#include "net/racing/gm_util.h"
#include "scripted_module.h"

namespace {

uint32_t fuzzNow = 1000;
uint32_t fuzzClock() { return fuzzNow; }

struct FuzzConfig final : NILNetConfig {
  uint32_t GetLocalAddress() const override { return 0x7F000001; }
  const char* GetLocalAddressText(char* text) const override {
    text[0] = 0;
    return nullptr;
  }
  NILListener* CreateListener(const uint32_t*, int32_t) override { return nullptr; }
  NILConnection* CreateConnection() override { return nullptr; }
};

// The session and what is open on it.
struct Side {
  Side(NILConnection* connection, bool asHost) : session(connection, asHost, "Fuzz") {
    chat = new NILXUtilChat(session.Streams(), 3, 0, 80, 8);
    BufferedStream(session.Streams(), 5, 0, 0, nullptr, 4, 4);
  }
  ~Side() { delete chat; }
  NILConnectionSession session;
  NILXUtilChat* chat;
};

struct Host final : NILListenerOwner {
  bool NewConnection(NILConnection* connection) override {
    side = new Side(connection, true);
    return true;
  }
  Side* side = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  NILSetClock(fuzzClock);
  const uint8_t selector = data[0];
  FuzzConfig config;
  ScriptedModule module;
  if (selector & 2) module.inbound.push_back({NILConnectionSootwire::kHandshake, NILConnectionSootwire::kUserKind});
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
    at += 2;
    if (length > size - at) break;
    module.inbound.emplace_back(data + at, data + at + length);
    at += length;
  }
  Host host;
  const bool accepted = selector & 1;
  auto* connection = new NILConnectionSootwire(&config, accepted ? &host : nullptr, sootwire::GmUtilCreate(), &module);
  Side* guest = accepted ? nullptr : new Side(connection, false);
  for (size_t tick = 0; tick < module.inbound.size() + 4 && config.connections[0]; ++tick) {
    connection->Tick();
    fuzzNow += 2;
    module.now += 2;
  }
  // A full module: the closing notice is not waited for.
  module.refuseSends = true;
  delete guest;
  delete host.side;
  if (config.connections[0]) delete connection;
  NILSetClock(nullptr);
  return 0;
}
