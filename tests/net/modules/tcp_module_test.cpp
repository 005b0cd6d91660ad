/*
 * Checks the TCP module over loopback, both between two modules and against a raw stream socket
 * whose bytes the test writes and reads itself. The pair shows that records keep their order and
 * bounds; the raw side shows the framing: a two-byte length, low byte first, then the payload,
 * with length zero as a keep-alive. Both fixtures listen on port 0, read back the port the OS
 * chose and poll until the connection stands. Sockets are released by an idle pass after the
 * modules are destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "net/modules/tcp_module.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// A listening TCP module on a port the OS chose and one connected to it.
struct TcpPair {
  TcpPair() {
    server = TcpModule::Create(254, 32, 32);
    client = TcpModule::Create(254, 32, 32);
    EXPECT_EQ(server->Listen("127.0.0.1:0"), 0);
    uint16_t port = AddressPort(server->LocalAddress());
    EXPECT_EQ(client->Connect(("127.0.0.1:" + std::to_string(port)).c_str()), 0);
    // Connecting needs both ends polled, so pass runs the two modules in turn until each reports
    // status 3.
    EXPECT_TRUE(runUntil([&] { return server->Status() == 3 && client->Status() == 3; }, [&] { pass(); }));
  }
  ~TcpPair() {
    server->Destroy();
    client->Destroy();
    SocketIdlePass();
  }
  void pass() {
    server->Process();
    client->Process();
  }
  TcpModule* server;
  TcpModule* client;
};

// A TCP module connected to a raw stream socket that plays the other side.
struct TcpAgainstRaw {
  TcpAgainstRaw() {
    listener = SocketOpen(host::kNetFamilyInet, host::kNetStream, 0);
    SockAddr local = loopback(0);
    EXPECT_EQ(SocketBind(listener, &local, kSockAddrLength), 0);
    EXPECT_EQ(SocketListen(listener, 1), 0);
    int length = kSockAddrLength;
    // Port 0 was bound, so the real port has to be read back before the module can connect to it.
    SocketInfo(listener, FourCC("bind"), &local, &length);
    module = TcpModule::Create(254, 32, 32);
    EXPECT_EQ(module->Connect(("127.0.0.1:" + std::to_string(AddressPort(local))).c_str()), 0);
    runUntil([&] { return raw && module->State() == TcpModule::kConnected; },
             [&] {
               // Accept gives null while no connection is waiting, so it is tried again on each
               // round, and no more once it has succeeded.
               if (!raw) raw = SocketAccept(listener, nullptr, nullptr);
               module->Process();
             });
    // An expectation in a constructor does not stop the test, which is why the tests check raw
    // again before using it.
    EXPECT_NE(raw, nullptr);
  }
  ~TcpAgainstRaw() {
    module->Destroy();
    if (raw) SocketClose(raw);
    SocketClose(listener);
    SocketIdlePass();
  }
  SootwireSocket* listener = nullptr;
  SootwireSocket* raw = nullptr;
  TcpModule* module = nullptr;
};

}  // namespace

TEST(TcpModule, CarriesRecordsInOrderOverLoopback) {
  TcpPair pair;
  constexpr int kRecords = 300;
  int sent = 0;
  int received = 0;
  bool allMatched = true;
  runUntil([&] { return received == kRecords; },
           [&] {
             while (sent < kRecords) {
               Bytes record = recordFor(sent);
               // A full send ring ends the inner loop without counting the record, so the same one
               // is offered again after the next pass.
               if (pair.client->Send(record.data(), static_cast<int>(record.size()), 0) <= 0) break;
               ++sent;
             }
             pair.pass();
             uint8_t buffer[300];
             int length;
             while ((length = pair.server->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
               // Comparing with recordFor(received) checks content and order at once: a lost,
               // doubled or swapped record puts the two out of step.
               allMatched = allMatched && Bytes(buffer, buffer + length) == recordFor(received);
               ++received;
             }
           });
  EXPECT_EQ(received, kRecords);
  EXPECT_TRUE(allMatched);
}

TEST(TcpModule, AcceptsRecordsUpToTheSlotLessEightBytes) {
  TcpPair pair;
  uint8_t record[300] = {};
  // The slot is 264 bytes, so 264 - 8 = 256 is the longest record that may be sent.
  EXPECT_GE(pair.client->Send(record, 256, 0), 1);
  EXPECT_EQ(pair.client->Send(record, 257, 0), kSootwireRefused);
  // The loop goes on while Peek answers -7, so the start value must be the same. Peek is given no
  // buffer and still tells the record's length.
  int length = -7;
  runUntil([&] { return length != -7; }, [&] { length = pair.server->Peek(nullptr, 0, nullptr); });
  EXPECT_EQ(length, 256);
}

TEST(TcpModule, RefusesToSendWhenNotConnected) {
  TcpModule* module = TcpModule::Create(254, 32, 32);
  EXPECT_EQ(module->Send("x", 1, 0), kSootwireWrongState);
  EXPECT_EQ(module->Status(), kStatusIdle);
  EXPECT_EQ(module->Connect("127.0.0.1"), kSootwireBadAddress) << "no port";
  EXPECT_EQ(module->Listen("127.0.0.1"), kSootwireBadAddress);
  module->Destroy();
}

TEST(TcpModule, KeepAliveIsTwoZeroBytesThatThePeerNeverDelivers) {
  // The clock must exist before the module connects, since the module measures its quiet time by
  // it.
  TestClock clock;
  TcpAgainstRaw t;
  TcpModule* module = t.module;
  SootwireSocket* raw = t.raw;
  ASSERT_NE(raw, nullptr);
  uint8_t buffer[16];
  // The first pass after connecting already found 5000 quiet milliseconds.
  int got = 0;
  runUntil([&] { return got > 0; }, [&] { got = SocketRecv(raw, buffer, sizeof buffer, 0, nullptr, nullptr); });
  ASSERT_EQ(got, 2);
  // The OR is zero only if both bytes are.
  EXPECT_EQ(buffer[0] | buffer[1], 0);
  clock.advance(50);
  module->Process();
  host::sleepMs(20);
  EXPECT_EQ(SocketRecv(raw, buffer, sizeof buffer, 0, nullptr, nullptr), 0) << "not yet after 50 ms";
  // Nothing came at 50 quiet milliseconds; the 51st brings the next keep-alive.
  clock.advance(1);
  module->Process();
  got = 0;
  runUntil([&] { return got > 0; }, [&] { got = SocketRecv(raw, buffer, sizeof buffer, 0, nullptr, nullptr); });
  EXPECT_EQ(got, 2);
  // A keep-alive, the record "abc" with length 3, and another keep-alive, all in one write. The
  // reader must skip the first without losing its place in the stream.
  const uint8_t stream[] = {0, 0, 3, 0, 'a', 'b', 'c', 0, 0};
  ASSERT_EQ(SocketSend(raw, stream, sizeof stream, 0, nullptr, 0), static_cast<int>(sizeof stream));
  uint8_t record[8];
  int first = -7;
  runUntil([&] { return first != -7; }, [&] { first = module->Recv(record, sizeof record, nullptr); });
  EXPECT_EQ(first, 3);
  EXPECT_EQ(std::memcmp(record, "abc", 3), 0);
  host::sleepMs(20);
  EXPECT_EQ(module->Recv(record, sizeof record, nullptr), kSootwireOther) << "keep-alives are never delivered";
}

TEST(TcpModule, ARecordLongerThanItsSlotClosesTheConnection) {
  TcpAgainstRaw t;
  TcpModule* module = t.module;
  SootwireSocket* raw = t.raw;
  ASSERT_NE(raw, nullptr);
  // The slot holds 264 - 6 = 258 payload bytes; 259 are announced.
  uint8_t stream[2 + 259] = {0x03, 0x01};
  // The length bytes read 0x03 + 0x01 * 256 = 259. The receiver's limit of 258 is two above the
  // 256 that Send accepts.
  ASSERT_EQ(SocketSend(raw, stream, sizeof stream, 0, nullptr, 0), static_cast<int>(sizeof stream));
  runUntil([&] { return module->State() == TcpModule::kClosed; }, [&] { module->Process(); });
  EXPECT_EQ(module->State(), TcpModule::kClosed);
  // The state stays closed while the status goes back to idle; the two are not the same thing.
  EXPECT_EQ(module->Status(), kStatusIdle);
  EXPECT_EQ(module->Recv(stream, sizeof stream, nullptr), kSootwireOther);
}

TEST(CommModuleResolve, WritesDottedTextOrAStar) {
  TcpModule* module = TcpModule::Create(254, 4, 4);
  char buffer[32];
  EXPECT_EQ(module->Resolve("localhost", buffer, sizeof buffer, ','), 1);
  uint8_t address[4];
  EXPECT_EQ(ParseDotted(address, buffer), 0) << buffer;
  // ParseDotted gives 0 on success. A first byte of zero would mean that no real address was
  // written.
  EXPECT_NE(address[0], 0);
  EXPECT_EQ(module->Resolve("0.0.0.0", buffer, sizeof buffer, ','), 0);
  EXPECT_STREQ(buffer, "*");
  EXPECT_EQ(module->Resolve("not an address", buffer, sizeof buffer, ','), 0);
  EXPECT_STREQ(buffer, "*");
  EXPECT_EQ(module->Resolve("10.1.2.3", buffer, sizeof buffer, ','), 1);
  EXPECT_STREQ(buffer, "10.1.2.3");
  // A known text shows that "internet" leaves the buffer alone, unlike the failures above, which
  // write a star.
  std::strcpy(buffer, "untouched");
  EXPECT_EQ(module->Resolve("internet", buffer, sizeof buffer, ','), 0);
  EXPECT_STREQ(buffer, "untouched");
  module->Destroy();
  SocketIdlePass();
}
