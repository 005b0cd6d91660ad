#pragma once
// Two network-layer sessions linked over NIL connections on loopback (the
// host's and the guest's), with an echo stream on each side, for the
// benchmarks that measure what travels between them. The layer runs without
// its idle task: the benchmarks tick the modules and connections themselves,
// as the idle items would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/nil/connection.h"
#include "net/nil/handshake.h"
#include "net/nil/nil.h"
#include "net/nil/session_connection.h"
#include "net/rudp/udp_module.h"
#include "net/socket/address.h"

namespace nilbench {

constexpr int32_t kEchoChannel = 5;

struct BenchConfig final : NILNetConfig {
  uint32_t GetLocalAddress() const override { return 0x7F000001; }
  const char* GetLocalAddressText(char* text) const override {
    std::strcpy(text, "127.0.0.1");
    return nullptr;
  }
  NILListener* CreateListener(const uint32_t* addresses, int32_t count) override {
    return new NILListenerSootwire(this, addresses, count);
  }
  NILConnection* CreateConnection() override { return new NILConnectionSootwire(this); }
};

// Receives on the echo stream: the host sends each message back, the guest checks it.
struct Echo final : NILXStreamListener {
  int32_t OnData(NILXStreamReader* reader) override {
    const NILXStream::Node node = reader->Current();
    buffer.resize(static_cast<size_t>(node.total));
    int32_t length = 0;
    if (node.total > 0) reader->Read(buffer.data(), node.total, &length);
    if (writer) writer->Send(node.sender, 0, buffer.data(), node.total);
    ++messages;
    return 0;
  }
  NILXStreamWriter* writer = nullptr;
  std::vector<uint8_t> buffer;
  int messages = 0;
};

struct Host final : NILListenerOwner {
  bool NewConnection(NILConnection* connection) override {
    session = new NILConnectionSession(connection, true, "Host");
    writer = BufferedStream(session->Streams(), kEchoChannel, 0, 0, &echo, 8, 8);
    echo.writer = writer;
    return true;
  }
  NILConnectionSession* session = nullptr;
  NILXStreamWriter* writer = nullptr;
  Echo echo;
};

struct SessionPair {
  bool Open() {
    serverConfig.handshakeCheck = clientConfig.handshakeCheck = &check;
    listener = serverConfig.CreateListener(nullptr, 0);
    listener->owner = &host;
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&any), &length);
    ::close(probe);
    const int port = ntohs(any.sin_port);
    if (!listener->Listen(port)) return false;
    client = static_cast<NILConnectionSootwire*>(clientConfig.CreateConnection());
    guest = new NILConnectionSession(client, false, "Guest");
    guestWriter = BufferedStream(guest->Streams(), kEchoChannel, 0, 0, &back, 8, 8);
    if (!client->Connect("127.0.0.1", port)) return false;
    for (int i = 0; i < 20000; ++i) {
      Pass();
      if (host.session && host.session->RemotePresent() && guest->RemotePresent()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }
  // The module pass, then what the idle items run.
  void Pass() {
    sootwire::UdpModule::ListPass();
    Ticks();
  }
  // The connections' ticks alone: their receives run the module pass when
  // nothing is waiting, as between two passes of the idle thread.
  void Ticks() {
    static_cast<NILListenerSootwire*>(listener)->Tick();
    for (NILConnection* connection : serverConfig.connections)
      if (connection) static_cast<NILConnectionSootwire*>(connection)->Tick();
    client->Tick();
  }
  ~SessionPair() {
    delete guest;
    delete host.session;
    delete listener;
    serverConfig.DestroyConnections();
    clientConfig.DestroyConnections();
    sootwire::SocketIdlePass();
  }
  BenchConfig serverConfig, clientConfig;
  NILProtocolHandshake check;
  Host host;
  NILListener* listener = nullptr;
  NILConnectionSootwire* client = nullptr;
  NILConnectionSession* guest = nullptr;
  NILXStreamWriter* guestWriter = nullptr;
  Echo back;
};

}  // namespace nilbench
