#pragma once
// A datagram proxy on loopback that loses, duplicates and reorders what it
// carries (12 % each), decided by the proxies' seeded fault model so that
// every run is the same. One
// side talks to its port "front"; the proxy forwards to the other side's
// port from a second socket, and back to wherever the front side last spoke from.

#include "loss_model.h"
#include "net/modules/comm_module.h"
#include "net_loopback.h"

class LossyProxy {
 public:
  LossyProxy(uint16_t backPort, uint32_t seed) : backPort(backPort), model(LossRates{12, 12, 12, 0, 0}, seed) {}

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
      const LossModel::Action action = model.Next(!direction.held.empty());
      if (action == LossModel::DROP) {
        ++dropped;
        continue;
      }
      if (action == LossModel::DUPLICATE) {
        ++duplicated;
        deliver(out, toBack, datagram);
      } else if (action == LossModel::HOLD) {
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
  LossModel model;
  Direction forward;
  Direction backward;
};

// Sends count records from client to listener through the proxy, the clock
// moving 10 milliseconds a step and pass running the modules, for at most
// 40000 steps; the records received, and whether each matched its place.
template <typename Pass>
std::pair<int, bool> carryThroughProxy(sootwire::CommModule* client, sootwire::CommModule* listener,
                                       LossyProxy& proxy, TestClock& clock, int count, Pass pass) {
  int sent = 0, received = 0;
  bool inOrder = true;
  for (int step = 0; step < 40000 && received < count; ++step) {
    clock.advance(10);
    if (client->Status() == sootwire::kStatusConnected)
      while (sent < count) {
        Bytes record = recordFor(sent);
        if (client->Send(record.data(), static_cast<int>(record.size()), 0) <= 0) break;
        ++sent;
      }
    pass();
    proxy.pump();
    pass();
    proxy.pump();
    uint8_t buffer[300];
    int length;
    while ((length = listener->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
      inOrder = inOrder && Bytes(buffer, buffer + length) == recordFor(received);
      ++received;
    }
  }
  return {received, inOrder};
}
