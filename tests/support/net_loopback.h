#pragma once
// Loopback helpers for the transport's tests: a settable transport clock, a
// raw datagram peer on 127.0.0.1 with a port the OS chose, and bounded waits.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/system/thread.h"
#include "net/socket/address.h"
#include "net/socket/sootwire.h"

using Bytes = std::vector<uint8_t>;

// The transport clock, moved by the test.
inline uint32_t& testNow() {
  static uint32_t now = 100000;
  return now;
}
inline uint32_t testClock() { return testNow(); }

// Installs the test clock for the life of a test.
class TestClock {
 public:
  TestClock() {
    testNow() = 100000;
    sootwire::SootwireSetClock(testClock);
  }
  ~TestClock() { sootwire::SootwireSetClock(nullptr); }
  void advance(uint32_t ms) { testNow() += ms; }
};

inline sootwire::SockAddr loopback(uint16_t port) {
  sootwire::SockAddr address{};
  sootwire::ParseSocketAddress(&address, ("127.0.0.1:" + std::to_string(port)).c_str());
  return address;
}

// A datagram module's connect text: any local port, the peer at 127.0.0.1:remote.
inline std::string anyPortTo(uint16_t remote) { return "127.0.0.1:0:" + std::to_string(remote); }

// Runs step until done answers true, at most 4000 times with a millisecond's
// sleep between; true when done.
template <typename Done, typename Step>
bool runUntil(Done done, Step step) {
  for (int i = 0; i < 4000; ++i) {
    if (done()) return true;
    step();
    host::sleepMs(1);
  }
  return done();
}

// A datagram socket on 127.0.0.1 with a port the OS chose.
class RawPeer {
 public:
  RawPeer() {
    socket = sootwire::SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
    sootwire::SockAddr local = loopback(0);
    EXPECT_EQ(sootwire::SocketBind(socket, &local, sootwire::kSockAddrLength), 0);
    int length = sootwire::kSockAddrLength;
    sootwire::SocketInfo(socket, sootwire::FourCC("bind"), &local, &length);
    port = sootwire::AddressPort(local);
  }
  ~RawPeer() {
    sootwire::SocketClose(socket);
    sootwire::SocketIdlePass();
  }

  void sendTo(uint16_t to, const Bytes& datagram) {
    sootwire::SockAddr address = loopback(to);
    EXPECT_EQ(sootwire::SocketSend(socket, datagram.data(), static_cast<int>(datagram.size()), 0, &address,
                                   sootwire::kSockAddrLength),
              static_cast<int>(datagram.size()));
  }
  // The next datagram, waiting up to a second while step runs; empty when none came.
  template <typename Step>
  Bytes receiveWhile(Step step, uint16_t* from = nullptr) {
    uint8_t buffer[2048];
    for (int i = 0; i < 1000; ++i) {
      sootwire::SockAddr source{};
      int length = sootwire::kSockAddrLength;
      int got = sootwire::SocketRecv(socket, buffer, sizeof buffer, 0, &source, &length);
      if (got > 0) {
        if (from) *from = sootwire::AddressPort(source);
        return Bytes(buffer, buffer + got);
      }
      step();
      host::sleepMs(1);
    }
    return {};
  }
  Bytes receive(uint16_t* from = nullptr) {
    return receiveWhile([] {}, from);
  }
  // The next datagram if one comes within a short grace.
  Bytes receiveNow() {
    uint8_t buffer[2048];
    for (int i = 0; i < 20; ++i) {
      sootwire::SockAddr source{};
      int length = sootwire::kSockAddrLength;
      int got = sootwire::SocketRecv(socket, buffer, sizeof buffer, 0, &source, &length);
      if (got > 0) return Bytes(buffer, buffer + got);
      host::sleepMs(1);
    }
    return {};
  }

  sootwire::SootwireSocket* socket = nullptr;
  uint16_t port = 0;
};

inline Bytes le32Pair(uint32_t first, uint32_t second, const Bytes& payload = {}) {
  Bytes bytes(8 + payload.size());
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(first >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(second >> (8 * i));
  }
  for (size_t i = 0; i < payload.size(); ++i) bytes[8 + i] = payload[i];
  return bytes;
}
inline uint32_t le32At(const Bytes& bytes, size_t at) {
  return bytes.size() < at + 4 ? 0
                               : static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                                     static_cast<uint32_t>(bytes[at + 2]) << 16 |
                                     static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A record's payload for index i: its length and bytes follow from i.
inline Bytes recordFor(int i) {
  Bytes bytes(static_cast<size_t>(1 + (i * 37) % 200));
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i * 7 + k);
  return bytes;
}
