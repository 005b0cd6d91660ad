#pragma once
// A datagram proxy on loopback that loses, duplicates and reorders what it
// carries, driven by a seeded generator so that every run is the same. One
// side talks to its port "front"; the proxy forwards to the other side's
// port from a second socket, and back to wherever the front side last spoke from.

#include <random>

#include "net_loopback.h"

class LossyProxy {
 public:
  LossyProxy(uint16_t backPort, uint32_t seed) : backPort(backPort), random(seed) {}

  uint16_t frontPort() const { return front.port; }

  // Moves every waiting datagram one hop, with the faults.
  void pump() {
    carry(front, back, true);
    carry(back, front, false);
  }

  int dropped = 0;
  int duplicated = 0;
  int reordered = 0;

 private:
  struct Direction {
    Bytes held;
    int heldFor = 0;
  };

  void deliver(RawPeer& out, bool toBack, const Bytes& datagram) {
    out.sendTo(toBack ? backPort : frontSource, datagram);
  }

  void carry(RawPeer& in, RawPeer& out, bool toBack) {
    Direction& direction = toBack ? forward : backward;
    uint8_t buffer[2048];
    for (int i = 0; i < 64; ++i) {
      sootwire::SockAddr source{};
      int length = sootwire::kSockAddrLength;
      int got = sootwire::SocketRecv(in.socket, buffer, sizeof buffer, 0, &source, &length);
      if (got <= 0) break;
      if (toBack) frontSource = sootwire::AddressPort(source);
      if (!toBack && frontSource == 0) continue;
      Bytes datagram(buffer, buffer + got);
      unsigned roll = random() % 100;
      if (roll < 12) {
        ++dropped;
        continue;
      }
      if (roll < 24) {
        ++duplicated;
        deliver(out, toBack, datagram);
      } else if (roll < 36 && direction.held.empty()) {
        ++reordered;
        direction.held = datagram;
        direction.heldFor = 0;
        continue;
      }
      deliver(out, toBack, datagram);
      if (!direction.held.empty()) {
        deliver(out, toBack, direction.held);
        direction.held.clear();
      }
    }
    if (!direction.held.empty() && ++direction.heldFor > 3) {
      deliver(out, toBack, direction.held);
      direction.held.clear();
    }
  }

  RawPeer front;
  RawPeer back;
  uint16_t backPort;
  uint16_t frontSource = 0;
  std::mt19937 random;
  Direction forward;
  Direction backward;
};
