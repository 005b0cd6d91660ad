/*
 * Keeps the table of live connections and ties the transport's life to the configuration.
 * Connections enter and leave the table through their constructor and destructor. The socket layer
 * is pumped by an idle item that is listed while the configuration exists. The PC form starts the
 * transport, finds the local address by asking which one would reach a probe address, and shuts
 * the transport down last.
 */
#include "net/nil/net_config.h"

#include <cstring>

#include "net/nil/nil.h"
#include "net/socket/address.h"
#include "net/socket/idle_pump.h"
#include "net/socket/sootwire.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

NILNetConfig::NILNetConfig() = default;

int NILNetConfig::AddConnection(NILConnection* connection) {
  // Takes the lowest free slot; kConnections as the answer means the table was full.
  for (int slot = 0; slot < kConnections; ++slot) {
    if (connections[slot]) continue;
    connections[slot] = connection;
    return slot;
  }
  DebugBreakIfDebugged("NILNetConfig::AddConnection - all %d slots in use\n", kConnections);
  return kConnections;
}

int NILNetConfig::RemoveConnection(NILConnection* connection) {
  for (int slot = 0; slot < kConnections; ++slot) {
    // The null test matters because a null connection would otherwise match the first empty slot.
    if (connections[slot] != connection || !connection) continue;
    connections[slot] = nullptr;
    return slot;
  }
  return kConnections;
}

// A connection's destroy clears its own slot; the slot is cleared here too,
// so a connection that does not is not destroyed twice.
void NILNetConfig::DestroyConnections() {
  for (NILConnection*& connection : connections) {
    NILConnection* doomed = connection;
    connection = nullptr;
    delete doomed;
  }
}

void NILNetConfigSootwire::PumpItem::Tick() { sootwire::IdlePump(); }

NILNetConfigSootwire::NILNetConfigSootwire() {
  if (NILIdleTaskObject) NILIdleTaskObject->AddIdleItem(&pump);
}

NILNetConfigSootwire::~NILNetConfigSootwire() {
  // The pump is a member and must leave the idle list before it is destroyed.
  if (NILIdleTaskObject) NILIdleTaskObject->RemoveIdleItem(&pump);
  DestroyConnections();
}

NILNetConfigSootwirePC::NILNetConfigSootwirePC(const char* routeProbe) {
  // The transport has to be up before the address lookup below.
  sootwire::SootwireStartUp();
  sootwire::SockAddr destination{};
  if (sootwire::ParseSocketAddress(&destination, routeProbe) & 1) {
    sootwire::SockAddr local{};
    int length = sootwire::kSockAddrLength;
    // Packs the first byte highest: 1, 2, 3, 4 becomes 0x01020304. A failed lookup leaves
    // localAddress as it was.
    if (sootwire::LocalAddressFor(&local, &length, &destination, sootwire::kSockAddrLength) == 0)
      localAddress = static_cast<uint32_t>(local.address[0]) << 24 | static_cast<uint32_t>(local.address[1]) << 16 |
                     static_cast<uint32_t>(local.address[2]) << 8 | local.address[3];
  } else {
    PRINT_print(PRINT_CONNECTION, "NILNetConfigSootwirePC - route probe \"%s\" is not an address\n", routeProbe);
  }
  FormatDottedAddress(localAddress, localText);
}

// The connections go before the transport: their links and modules still
// use its sockets.
NILNetConfigSootwirePC::~NILNetConfigSootwirePC() {
  for (int wait = 0; wait < 20; ++wait) NILSleep(2);
  DestroyConnections();
  sootwire::SootwireShutDown();
}

// The buffer needs room for the terminator. The returned pointer lies in localText, just past its
// terminator, not in the caller's buffer.
const char* NILNetConfigSootwirePC::GetLocalAddressText(char* text) const {
  const size_t size = std::strlen(localText) + 1;
  std::memcpy(text, localText, size);
  return localText + size;
}
