/*
 * Sends 60 records from one link to another over real TCP and UDP modules on loopback, with no
 * hand-written Process calls. Both tests share one helper, which listens on port 0, connects to
 * the port the listener reports, waits until both sides are connected, and then sends and reads in
 * the same loop.
 */
#include <gtest/gtest.h>

#include "net/link/packet_link.h"
#include "net/modules/tcp_module.h"
#include "net/rudp/udp_module.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// Connects two modules with the idle thread driving them, links them, and
// sends records from one link while the main thread reads the other.
void carryWithIdleThread(CommModule* listener, CommModule* client, const std::string& listenText,
                         const std::string& connectPrefix) {
  SootwireStartUp();
  ASSERT_EQ(listener->Listen(listenText.c_str()), 0);
  ASSERT_EQ(client->Connect((connectPrefix + std::to_string(AddressPort(listener->LocalAddress()))).c_str()), 0);
  ASSERT_TRUE(runUntil([&] { return listener->Status() == kStatusConnected && client->Status() == kStatusConnected; },
                       [] {}));
  SootwireLink* sender = LinkCreate(client, true, 4096);
  SootwireLink* receiver = LinkCreate(listener, true, 4096);
  constexpr int kRecords = 60;
  int sent = 0, received = 0;
  bool matched = true;
  runUntil([&] { return received == kRecords; },
           [&] {
             // One record at most goes out per pass. When LinkSend does not accept it, sent stays
             // put and the same record is tried again next pass.
             if (sent < kRecords) {
               uint8_t record[kLinkRecordHeader + 256];
               Bytes payload = recordFor(sent);
               LinkPutRecord(record, 5, payload.data(), static_cast<int>(payload.size()));
               if (LinkSend(sender, record, 1) > 0) ++sent;
             }
             uint8_t record[300];
             while (LinkRecv(receiver, record, 1) > 0) {
               // Byte 3 holds the payload length and the payload starts at byte 4. Comparing with
               // recordFor(received) also checks the order, so a lost or repeated record shows up.
               matched = matched && Bytes(record + 4, record + 4 + record[3]) == recordFor(received);
               ++received;
             }
           });
  EXPECT_EQ(received, kRecords);
  EXPECT_TRUE(matched);
  LinkDestroy(sender);
  LinkDestroy(receiver);
  SootwireShutDown();
}

}  // namespace

TEST(LinkThreads, TcpModulesCarryRecordsWhileTheIdleThreadRunsThem) {
  carryWithIdleThread(TcpModule::Create(254, 32, 32), TcpModule::Create(254, 32, 32), "127.0.0.1:0", "127.0.0.1:");
}

TEST(LinkThreads, UdpModulesCarryRecordsWhileTheIdleThreadRunsThem) {
  carryWithIdleThread(UdpModule::Create(254, 32, 32), UdpModule::Create(254, 32, 32), ":0", "127.0.0.1:0:");
}
