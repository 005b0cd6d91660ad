/*
 * Drives both ends of a link from one thread, through a clock and an idle task that are installed
 * globally. SetUp puts these in place before a test calls listen and connect, or linkPair for
 * both, and stepUntil then advances everything until a condition holds. Owner records what the
 * layer reports, so tests judge the outcome from its vectors. TearDown destroys the listener and
 * the connections while the clock and the task are still installed.
 */
#pragma once
// Connections and listeners of the layer over real "UDP " links on loopback,
// driven by hand: the transport's module pass, then the idle items at a NIL
// clock the test moves 2 ms a step. Two configurations: the server's
// (listener and accepted connections) and the client's.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/nil/connection.h"
#include "net/nil/handshake.h"
#include "net/nil/nil.h"
#include "net/rudp/udp_module.h"
#include "net_loopback.h"


inline uint32_t& nilNow() {
  static uint32_t now = 0;
  return now;
}
inline uint32_t nilClock() { return nilNow(); }

struct TestConfig final : NILNetConfig {
  uint32_t GetLocalAddress() const override { return 0x7F000001; }
  const char* GetLocalAddressText(char* text) const override {
    std::strcpy(text, "127.0.0.1");
    return nullptr;
  }
  NILListener* CreateListener(const uint32_t* addresses, int32_t count) override {
    return new NILListenerSootwire(this, addresses, count);
  }
  NILConnection* CreateConnection() override { return new NILConnectionSootwire(this); }
  // Null entries in the list are skipped; the cast relies on CreateConnection making this one
  // type.
  NILConnectionSootwire* First() {
    for (NILConnection* connection : connections)
      if (connection) return static_cast<NILConnectionSootwire*>(connection);
    return nullptr;
  }
};

// The same protocol tag at another version.
struct OtherVersion final : NILHandshakeCheck {
  static constexpr uint8_t kData[6] = {'G', 'V', 'N', 'I', 'L', 2};
  // Accepts whatever the peer sends, so a refusal in a test can only come from the other side's
  // check.
  bool Check(const void*, int32_t, const void**, int32_t*) override { return true; }
  const void* Data() override { return kData; }
  int32_t Length() override { return 6; }
};

struct Owner final : NILConnectionOwner, NILListenerOwner {
  // Only code 0 carries a record to judge, and returning 1 refuses it. Refused records stay in
  // offered but not in received: with refusals at 2, three calls with code 0 leave three entries
  // in offered and one in received.
  int32_t ConnectionEvent(int32_t code, const void* data, int32_t length) override {
    events.push_back(code);
    std::string bytes(static_cast<const char*>(data), data ? static_cast<size_t>(length) : 0);
    if (code != 0) return 0;
    offered.push_back(bytes);
    if (refusals > 0) {
      --refusals;
      return 1;
    }
    received.push_back(bytes);
    return 0;
  }
  bool NewConnection(NILConnection* connection) override {
    accepted.push_back(connection);
    // The accepted connection reports to the same recorder as its listener.
    connection->owner = this;
    return true;
  }
  bool Has(int32_t code) const {
    for (int32_t event : events)
      if (event == code) return true;
    return false;
  }
  std::vector<int32_t> events;
  std::vector<std::string> offered;
  std::vector<std::string> received;
  std::vector<NILConnection*> accepted;
  int refusals = 0;
};

// A link record of any kind and payload, straight onto a connection's link.
inline void sendRaw(NILConnectionSootwire* from, uint8_t kind, const Bytes& payload) {
  // Sized for the longest record, so payload must not exceed kLinkLongestRecord.
  uint8_t record[sootwire::kLinkRecordHeader + sootwire::kLinkLongestRecord];
  sootwire::LinkPutRecord(record, kind, payload.data(), static_cast<int>(payload.size()));
  ASSERT_GT(sootwire::LinkSend(from->Link(), record, 1), 0);
}

class NilConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    nilNow() = 1000;
    NILSetClock(nilClock);
    NILIdleTaskObject = &task;
    // Borrows a port number from the OS; the probe closes its socket when SetUp returns, leaving
    // the port for listen to bind.
    RawPeer probe;
    port = probe.port;
  }
  void TearDown() override {
    delete listener;
    serverConfig.DestroyConnections();
    clientConfig.DestroyConnections();
    sootwire::SocketIdlePass();
    NILIdleTaskObject = nullptr;
    NILSetClock(nullptr);
  }
  void step() {
    sootwire::UdpModule::ListPass();
    // A full stepUntil of 4000 steps moves this clock 8000 ms, from 1000 to 9000 in a new test.
    nilNow() += 2;
    task.RunIdleItems(nilNow());
  }
  template <typename Done>
  bool stepUntil(Done done) {
    return runUntil(done, [&] { step(); });
  }
  void listen(const uint32_t* addresses = nullptr, int32_t count = 0) {
    listener = serverConfig.CreateListener(addresses, count);
    listener->owner = &serverOwner;
    ASSERT_TRUE(listener->Listen(port));
  }
  void connect() {
    client = static_cast<NILConnectionSootwire*>(clientConfig.CreateConnection());
    client->owner = &clientOwner;
    // Success only starts the attempt; the test must step before the state reaches 3.
    ASSERT_TRUE(client->Connect("127.0.0.1", port));
  }
  // Both sides connected with the program's handshake.
  void linkPair() {
    serverConfig.handshakeCheck = clientConfig.handshakeCheck = &protocol;
    listen();
    connect();
    // The client's state alone is not enough, since accepted[0] is read next.
    ASSERT_TRUE(stepUntil([&] { return client->State() == 3 && serverOwner.accepted.size() == 1; }));
    server = static_cast<NILConnectionSootwire*>(serverOwner.accepted[0]);
    ASSERT_EQ(server->State(), 3);
  }

  NILIdleTask task;
  TestConfig serverConfig, clientConfig;
  NILProtocolHandshake protocol;
  Owner serverOwner, clientOwner;
  NILListener* listener = nullptr;
  NILConnectionSootwire* client = nullptr;
  NILConnectionSootwire* server = nullptr;
  uint16_t port = 0;
};

