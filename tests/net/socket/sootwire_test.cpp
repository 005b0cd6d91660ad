/*
 * Runs the socket layer over loopback: streams, datagrams, idle callbacks, locks, and the
 * library's start and shutdown. Network results do not arrive at once, so the tests poll through
 * runUntil, which takes a condition and a step to repeat until the condition holds. Timing tests
 * set or advance a test clock instead of sleeping. The idle registry is shared by the whole
 * process, so its test measures counts against a starting value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "net/socket/sootwire.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// A connected client and server on loopback, with the listener they met through. A test that
// closes one of the sockets itself must set that member to null, because the destructor closes
// each one that is not null.
struct StreamPair {
  StreamPair() {
    listener = SocketOpen(host::kNetFamilyInet, host::kNetStream, 0);
    SockAddr local = loopback(0);
    EXPECT_EQ(SocketBind(listener, &local, kSockAddrLength), 0);
    EXPECT_EQ(SocketListen(listener, 5), 0);
    int length = kSockAddrLength;
    // The bind asked for port 0, which leaves the choice to the system. The address is read back
    // here so that the client connects to the port really given.
    SocketInfo(listener, FourCC("bind"), &local, &length);
    client = SocketOpen(host::kNetFamilyInet, host::kNetStream, 0);
    SocketConnect(client, &local, kSockAddrLength);
    // Accept answers null while no connection is waiting, so it is repeated until it yields the
    // server's socket.
    runUntil([&] { return server != nullptr; }, [&] { server = SocketAccept(listener, nullptr, nullptr); });
    // The client's side of the connection is waited for separately: its status becomes 1 once it
    // is connected.
    runUntil([&] { return SocketInfo(client, FourCC("stat"), nullptr, nullptr) == 1; }, [] {});
  }
  ~StreamPair() {
    for (SootwireSocket* s : {listener, client, server})
      if (s) SocketClose(s);
    SocketIdlePass();
  }
  SootwireSocket* listener = nullptr;
  SootwireSocket* client = nullptr;
  SootwireSocket* server = nullptr;
};

}  // namespace

// Without flags, a receive answers 0 when nothing is waiting, the byte count when there is data,
// and -1 once the peer has closed.
TEST(SootwireSocket, RecvOnAStreamWhosePeerClosedAnswersMinusOne) {
  StreamPair pair;
  ASSERT_NE(pair.server, nullptr);
  uint8_t buffer[8];
  EXPECT_EQ(SocketRecv(pair.server, buffer, sizeof buffer, 0, nullptr, nullptr), 0) << "nothing yet: would block";
  EXPECT_EQ(SocketSend(pair.client, "hi", 2, 0, nullptr, 0), 2);
  int got = 0;
  runUntil([&] { return got != 0; }, [&] { got = SocketRecv(pair.server, buffer, sizeof buffer, 0, nullptr, nullptr); });
  EXPECT_EQ(got, 2);
  SocketClose(pair.client);
  pair.client = nullptr;
  // The close takes time to reach the server, and until then a receive answers 0, so the loop
  // waits for -1 and not for just any change.
  runUntil([&] { return got == -1; }, [&] { got = SocketRecv(pair.server, buffer, sizeof buffer, 0, nullptr, nullptr); });
  EXPECT_EQ(got, -1);
}

// With kRecvSwapClosed the two answers trade places: -1 means nothing is waiting and 0 means the
// peer has closed.
TEST(SootwireSocket, SwapFlagTurnsClosedIntoZeroAndNothingIntoMinusOne) {
  StreamPair pair;
  uint8_t buffer[8];
  EXPECT_EQ(SocketRecv(pair.server, buffer, sizeof buffer, kRecvSwapClosed, nullptr, nullptr), -1);
  SocketClose(pair.client);
  pair.client = nullptr;
  // Starts at 1 because 0 is the awaited answer; a start at 0 would meet the condition before any
  // receive had run.
  int got = 1;
  runUntil([&] { return got == 0; },
           [&] { got = SocketRecv(pair.server, buffer, sizeof buffer, kRecvSwapClosed, nullptr, nullptr); });
  EXPECT_EQ(got, 0);
}

TEST(SootwireSocket, InfoTellsStatusAndAddresses) {
  StreamPair pair;
  EXPECT_EQ(SocketInfo(pair.client, FourCC("stat"), nullptr, nullptr), 1);
  SootwireSocket* lone = SocketOpen(host::kNetFamilyInet, host::kNetStream, 0);
  EXPECT_EQ(SocketInfo(lone, FourCC("stat"), nullptr, nullptr), 0) << "no peer known";
  // An unknown question answers -1, which keeps it apart from the status 0 of a socket without a
  // peer.
  EXPECT_EQ(SocketInfo(lone, FourCC("what"), nullptr, nullptr), -1);
  SockAddr peer{}, bound{};
  int length = kSockAddrLength;
  EXPECT_EQ(SocketInfo(pair.client, FourCC("peer"), &peer, &length), 0);
  EXPECT_EQ(SocketInfo(pair.listener, FourCC("bind"), &bound, &length), 0);
  // The client's peer is the address the listener is bound to, so the two ports must agree.
  EXPECT_EQ(AddressPort(peer), AddressPort(bound));
  SocketClose(lone);
  EXPECT_EQ(SocketInfo(lone, FourCC("stat"), nullptr, nullptr), kSootwireOther) << "closed socket";
}

TEST(SootwireSocket, DatagramSourceCarriesTheReceiveTimeInItsPadding) {
  TestClock clock;
  // Four different bytes make the order visible: the stamp is stored with its most significant
  // byte first, whatever the machine's own order.
  testNow() = 0x12345678;
  RawPeer a, b;
  a.sendTo(b.port, {1, 2, 3});
  uint8_t buffer[16];
  SockAddr source{};
  int length = kSockAddrLength;
  int got = 0;
  runUntil([&] { return got > 0; }, [&] { got = SocketRecv(b.socket, buffer, sizeof buffer, 0, &source, &length); });
  ASSERT_EQ(got, 3);
  EXPECT_EQ(AddressPort(source), a.port);
  const uint8_t stamp[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(std::memcmp(source.zero, stamp, 4), 0);
}

// One question tells which sockets hold a datagram; the datagram stays
// there for the receive, and a socket read empty is not readable again.
TEST(SootwireSocket, ReadableSocketsAreThoseWithADatagramWaiting) {
  RawPeer a, b, c;
  SootwireSocket* const sockets[3] = {a.socket, b.socket, c.socket};
  // Starts as true so that the call has to write false for the sockets that hold nothing, even
  // when it answers 0.
  bool readable[3] = {true, true, true};
  EXPECT_EQ(SocketsReadable(sockets, 3, readable), 0);
  EXPECT_FALSE(readable[0] || readable[1] || readable[2]);
  a.sendTo(c.port, {7});
  runUntil([&] { return SocketsReadable(sockets, 3, readable) == 1; }, [] {});
  EXPECT_FALSE(readable[0]);
  EXPECT_FALSE(readable[1]);
  EXPECT_TRUE(readable[2]);
  uint8_t buffer[4];
  EXPECT_EQ(SocketRecv(c.socket, buffer, sizeof buffer, 0, nullptr, nullptr), 1) << "the datagram is still there";
  EXPECT_EQ(SocketsReadable(sockets, 3, readable), 0);
  EXPECT_FALSE(readable[2]);
  // Refused: no sockets array, too many sockets, a closed record.
  EXPECT_LT(SocketsReadable(nullptr, 1, readable), 0);
  SootwireSocket* many[65] = {};
  bool manyReadable[65];
  EXPECT_LT(SocketsReadable(many, 65, manyReadable), 0);
  // A record that was never opened counts as closed, and one such record makes the whole question
  // fail.
  SootwireSocket closed;
  SootwireSocket* const withClosed[1] = {&closed};
  EXPECT_LT(SocketsReadable(withClosed, 1, readable), 0);
  EXPECT_EQ(SocketsReadable(sockets, 0, nullptr), 0);
}

// A batch receive takes what is waiting, in order, each with its source,
// its length cut to its buffer and its receive time, and never waits.
TEST(SootwireSocket, ABatchReceiveTakesTheWaitingDatagramsInOrder) {
  TestClock clock;
  testNow() = 0x01020304;
  RawPeer a, b, c;
  a.sendTo(c.port, {1, 2, 3});
  b.sendTo(c.port, {4, 5, 6, 7, 8, 9});
  a.sendTo(c.port, {10});
  SootwireSocket* const sockets[1] = {c.socket};
  bool readable = false;
  runUntil([&] { return SocketsReadable(sockets, 1, &readable) == 1; }, [] {});
  uint8_t buffers[2][4];
  // Each entry names a buffer and its size of 4; the zero length and empty source are filled in by
  // the receive.
  host::NetDatagram batch[2] = {{buffers[0], 4, 0, {}}, {buffers[1], 4, 0, {}}};
  // Three datagrams were sent but the batch has two places, so the third stays queued for the next
  // call.
  ASSERT_EQ(SocketRecvBatch(c.socket, batch, 2), 2);
  EXPECT_EQ(batch[0].length, 3);
  EXPECT_EQ(buffers[0][2], 3);
  EXPECT_EQ(AddressPort(batch[0].from), a.port);
  EXPECT_EQ(batch[1].length, 4) << "cut to its buffer";
  // Of the six bytes 4 to 9 only 4, 5, 6 and 7 fit. The rest are dropped with their datagram: the
  // next receive starts at the 10, not at the 8.
  EXPECT_EQ(buffers[1][3], 7);
  EXPECT_EQ(AddressPort(batch[1].from), b.port);
  const uint8_t stamp[4] = {1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(batch[1].from.zero, stamp, 4), 0);
  int got = 0;
  runUntil([&] { return got != 0; }, [&] { got = SocketRecvBatch(c.socket, batch, 2); });
  ASSERT_EQ(got, 1);
  EXPECT_EQ(batch[0].length, 1);
  EXPECT_EQ(buffers[0][0], 10);
  EXPECT_EQ(SocketRecvBatch(c.socket, batch, 2), 0) << "nothing waiting";
  EXPECT_LT(SocketRecvBatch(c.socket, nullptr, 2), 0);
  host::NetDatagram many[17] = {};
  EXPECT_LT(SocketRecvBatch(c.socket, many, 17), 0);
  SootwireSocket closed;
  EXPECT_LT(SocketRecvBatch(&closed, batch, 2), 0);
}

TEST(SootwireSocket, AcceptRefusesShortAddressBuffers) {
  StreamPair pair;
  SockAddr address{};
  int length = 15;
  EXPECT_EQ(SocketAccept(pair.listener, &address, &length), nullptr);
}

// With an interval of 100, passes run at 0, 100, 101 and 151 after the start. The first calls at
// once, the second does not because 100 is not more than 100, the third does, and the last comes
// only 50 after that call.
TEST(SootwireIdle, ASocketIsCalledBackOnlyAfterMoreThanItsInterval) {
  TestClock clock;
  RawPeer peer;
  std::vector<uint32_t> calls;
  SocketSetIdle(peer.socket, 2, 100, &calls, [](SootwireSocket*, int, void* user) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(testNow());
  });
  SocketIdlePass();
  clock.advance(100);
  SocketIdlePass();
  clock.advance(1);
  SocketIdlePass();
  clock.advance(50);
  SocketIdlePass();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1] - calls[0], 101u);
}

TEST(SootwireIdle, ACallbackMayCloseItsOwnSocket) {
  RawPeer keep;
  SootwireSocket* doomed = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  int calls = 0;
  // A function without captures cannot reach the local count, and the user argument is null here,
  // so a static pointer leads to it.
  static int* counter;
  counter = &calls;
  SocketSetIdle(doomed, 2, 1, nullptr, [](SootwireSocket* socket, int, void*) {
    ++*counter;
    SocketClose(socket);
  });
  TestClock clock;
  clock.advance(10);
  SocketIdlePass();
  // The second pass comes well after the interval of 1, so only the close inside the callback can
  // keep the count at 1.
  clock.advance(10);
  SocketIdlePass();
  EXPECT_EQ(calls, 1);
}

TEST(SootwireIdle, RemovedEntriesAreCompactedAndTheRestStillRun) {
  static int first, second;
  first = second = 0;
  IdleFunction countFirst = [](void*) { ++first; };
  IdleFunction countSecond = [](void*) { ++second; };
  // The registry lives for the process: an entry removed by an earlier test
  // (a shutdown's) is compacted away first.
  IdlePass();
  int before = IdleCount();
  IdleAdd(countFirst, &first);
  IdleAdd(countSecond, &second);
  // These two calls must add nothing: an entry needs both a function and an argument.
  IdleAdd(nullptr, &second);
  IdleAdd(countSecond, nullptr);
  EXPECT_EQ(IdleCount(), before + 2) << "entries without a function or argument are refused";
  // An entry is found by function and argument together. countSecond was added with &second, so
  // this pair matches neither entry.
  IdleRemove(countSecond, &first);
  IdlePass();
  EXPECT_EQ(first, 1) << "a pair that does not match removes nothing";
  IdleRemove(countFirst, &first);
  // The pass after a removal is what compacts the list. It also runs the remaining entry again,
  // which brings second to 2 while first stays at 1.
  IdlePass();
  EXPECT_EQ(IdleCount(), before + 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  IdleRemove(countSecond, &second);
  IdlePass();
  EXPECT_EQ(IdleCount(), before);
}

// Each successful try or enter by the owner adds one hold, and each needs its own leave. Here two
// tries and one enter make three holds, so after two leaves other threads are still refused.
TEST(SootwireLock, TryFromAnotherThreadFailsAtOnceWhileTheOwnerReenters) {
  SootwireLock lock;
  LockInit(&lock);
  ASSERT_EQ(LockTry(&lock), 1);
  EXPECT_EQ(LockTry(&lock), 1);
  LockEnter(&lock);
  std::atomic<int> answer{-1};
  std::thread([&] { answer = LockTry(&lock); }).join();
  EXPECT_EQ(answer, 0);
  LockLeave(&lock);
  LockLeave(&lock);
  std::thread([&] { answer = LockTry(&lock); }).join();
  EXPECT_EQ(answer, 0) << "still held once";
  LockLeave(&lock);
  std::thread([&] {
    answer = LockTry(&lock);
    // The lock belongs to the thread that took it, so this thread must leave it before it ends and
    // before the lock is deleted.
    if (answer) LockLeave(&lock);
  }).join();
  EXPECT_EQ(answer, 1);
  LockDelete(&lock);
}

TEST(SootwireLock, EnterWaitsForTheHolder) {
  SootwireLock lock;
  LockInit(&lock);
  int shared = 0;
  LockEnter(&lock);
  std::thread waiter([&] {
    LockEnter(&lock);
    shared += 1;
    LockLeave(&lock);
  });
  // Gives the waiter time to reach the lock while it is held. If enter did not wait, its 1 would
  // be overwritten by the 10 and the sum would miss 11.
  host::sleepMs(20);
  shared = 10;
  LockLeave(&lock);
  waiter.join();
  EXPECT_EQ(shared, 11);
  LockDelete(&lock);
}

TEST(SootwireLibrary, IdleThreadCallsSocketsUntilShutDownClosesThem) {
  SootwireStartUp();
  ASSERT_TRUE(SootwireIsStarted());
  EXPECT_EQ(SootwireVersion(), 0x0200);
  SootwireSocket* socket = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  // The callback runs on the library's idle thread while the test reads the count, hence the
  // atomic; the test itself runs no pass.
  static std::atomic<int> calls;
  calls = 0;
  SocketSetIdle(socket, 2, 1, nullptr, [](SootwireSocket*, int, void*) { ++calls; });
  EXPECT_TRUE(runUntil([] { return calls.load() >= 2; }, [] {}));
  SootwireShutDown();
  EXPECT_FALSE(SootwireIsStarted());
  int seen = calls.load();
  // After the shutdown the count must stand still for 120 ms, although the interval of 1 would
  // have allowed many more calls.
  host::sleepMs(120);
  EXPECT_EQ(calls.load(), seen);
}

TEST(LocalAddressFor, RefusesNonIpv4AndFindsLoopback) {
  SockAddr out{}, destination{};
  // The filler shows that a refusal for the wrong family still clears the whole output.
  std::memset(&out, 0x77, sizeof out);
  destination.family = 23;
  int length = kSockAddrLength;
  EXPECT_EQ(LocalAddressFor(&out, &length, &destination, kSockAddrLength), kSootwireBadAddress);
  SockAddr zero{};
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
  int shorter = kSockAddrLength - 1;
  // The destination still has the wrong family, yet the answer is kSootwireFailed: the short
  // length is noticed before the family.
  EXPECT_EQ(LocalAddressFor(&out, &shorter, &destination, kSockAddrLength), kSootwireFailed);
  destination = loopback(4000);
  EXPECT_EQ(LocalAddressFor(&out, &length, &destination, kSockAddrLength), 0);
  const uint8_t local[4] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(out.address, local, 4), 0);
  // The port of the destination is carried over into the local address.
  EXPECT_EQ(AddressPort(out), 4000);
  SocketIdlePass();
}
