// gelvaro-lossyproxy: forwards datagrams between a listening port and a
// target port, both on 127.0.0.0/8, losing, duplicating, reordering and
// delaying them by a seeded fault model. The side that speaks to the
// listening port first is the client; answers from the target go back to it.
// It stops by itself after --seconds, or after --idle seconds without
// traffic, and prints its counts.
//
// Usage: gelvaro-lossyproxy --listen ADDR:PORT --target ADDR:PORT
//          [--faults drop=5,dup=1,reorder=2,delay=0-40] [--seed N]
//          [--seconds 600] [--idle 20]
// Exit: 0 stopped, 1 a socket failed, 2 bad arguments (nothing sent).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "loss_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using Datagram = std::vector<uint8_t>;

// After about this long without a follower that gets through, a held datagram is released alone,
// so the last one of a burst still goes out.
constexpr auto kLongestHold = std::chrono::milliseconds(50);

struct Options {
  sockaddr_in listen{};
  sockaddr_in target{};
  LossRates rates;
  uint32_t seed = 1;
  int seconds = 600;
  int idle = 20;
};

int usage(const char* why) {
  std::fprintf(stderr, "gelvaro-lossyproxy: %s\n", why);
  std::fprintf(stderr,
               "usage: gelvaro-lossyproxy --listen ADDR:PORT --target "
               "ADDR:PORT [--faults LIST] [--seed N] "
               "[--seconds N] [--idle N]\n");
  return 2;
}

// ADDR:PORT with ADDR in 127.0.0.0/8.
bool parseLoopback(const char* text, sockaddr_in* out) {
  const char* colon = std::strrchr(text, ':');
  if (!colon) return false;
  const std::string address(text, colon);
  char* end = nullptr;
  // An empty port reads as 0 and trailing text leaves *end set, so the next check refuses both.
  const long port = std::strtol(colon + 1, &end, 10);
  if (*end || port < 1 || port > 65535) return false;
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  // In host order the top byte is the first octet; 127 keeps both ends on this machine.
  if ((ntohl(parsed.s_addr) >> 24) != 127) return false;
  out->sin_family = AF_INET;
  out->sin_addr = parsed;
  out->sin_port = htons(static_cast<uint16_t>(port));
  return true;
}

// The whole text must be a decimal number within low-high. A refused value leaves *out alone. The
// test of *text is needed because strtol reads an empty string as 0 and leaves *end at the
// terminator.
bool parseCount(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// received is counted before the fate is drawn, forwarded for each successful send: one duplicated
// datagram gives received 1 and forwarded 2.
struct Counts {
  long received = 0;
  long forwarded = 0;
  long dropped = 0;
  long duplicated = 0;
  long reordered = 0;
};

// One direction: its fault model's decisions, the datagram held back and the
// deliveries waiting for their time.
struct Direction {
  const char* name;
  int out = -1;
  bool toClient = false;
  Counts counts;
  Datagram held;
  bool holding = false;
  Clock::time_point heldSince;
  // Ordered by sending time; entries with equal times keep the order in which they were added.
  std::multimap<Clock::time_point, Datagram> due;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool haveListen = false;
  bool haveTarget = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each option takes a value, and this is checked before the name is looked at.
    if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
    const char* value = argv[++i];
    int seed = 0;
    std::string error;
    if (arg == "--listen") {
      if (!parseLoopback(value, &options.listen)) return usage("--listen must be an address of 127.0.0.0/8 and a port");
      haveListen = true;
    } else if (arg == "--target") {
      if (!parseLoopback(value, &options.target)) return usage("--target must be an address of 127.0.0.0/8 and a port");
      haveTarget = true;
    } else if (arg == "--faults") {
      // A second --faults replaces the whole set: keys it leaves out go back to 0.
      if (!LossRates_Parse(value, &options.rates, &error)) return usage(error.c_str());
    } else if (arg == "--seed") {
      if (!parseCount(value, 0, 0x7FFFFFFF, &seed)) return usage("--seed must be a number");
      options.seed = static_cast<uint32_t>(seed);
    } else if (arg == "--seconds") {
      if (!parseCount(value, 1, 86400, &options.seconds)) return usage("--seconds must be 1-86400");
    } else if (arg == "--idle") {
      if (!parseCount(value, 1, 86400, &options.idle)) return usage("--idle must be 1-86400");
    } else {
      return usage(("unknown option " + arg).c_str());
    }
  }
  if (!haveListen || !haveTarget) return usage("--listen and --target are needed");

  const int front = socket(AF_INET, SOCK_DGRAM, 0);
  const int back = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in backAddress{};
  backAddress.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one, and the target's answers come back to it.
  backAddress.sin_addr = options.target.sin_addr;
  if (front < 0 || back < 0 || bind(front, reinterpret_cast<sockaddr*>(&options.listen), sizeof options.listen) != 0 ||
      bind(back, reinterpret_cast<sockaddr*>(&backAddress), sizeof backAddress) != 0) {
    std::perror("gelvaro-lossyproxy: socket");
    return 1;
  }
  // Both directions draw from this one model, so a datagram's fate also depends on how the traffic
  // of the two sides interleaves.
  LossModel model(options.rates, options.seed);
  sockaddr_in client{};
  bool haveClient = false;
  Direction toTarget{"to target", back, false, {}, {}, false, {}, {}};
  Direction toClient{"to client", front, true, {}, {}, false, {}, {}};
  const Clock::time_point start = Clock::now();
  Clock::time_point lastTraffic = start;
  std::printf("lossyproxy listening on port %u, forwarding to port %u\n", ntohs(options.listen.sin_port),
              ntohs(options.target.sin_port));
  // Flushed so that a program reading through a pipe can wait for this line before it sends.
  std::fflush(stdout);

  auto send = [&](Direction& direction, const Datagram& datagram) {
    // The client address is read when sending, not when queueing, so a waiting answer goes to
    // whoever wrote to front last.
    const sockaddr_in& to = direction.toClient ? client : options.target;
    if (sendto(direction.out, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >=
        0)
      ++direction.counts.forwarded;
  };
  // Stores a copy with its own delay draw, so with a delay range a later datagram can overtake an
  // earlier one even without HOLD.
  auto schedule = [&](Direction& direction, const Datagram& datagram) {
    direction.due.emplace(Clock::now() + std::chrono::milliseconds(model.Delay()), datagram);
  };
  // Decides the fate of one arriving datagram. There is room for one held datagram per direction:
  // Next is told when it is taken and then does not answer HOLD, so held is not overwritten.
  auto carry = [&](Direction& direction, const Datagram& datagram) {
    ++direction.counts.received;
    switch (model.Next(direction.holding)) {
      case LossModel::DROP:
        // A drop does not release the held datagram, which goes on waiting.
        ++direction.counts.dropped;
        return;
      case LossModel::HOLD:
        ++direction.counts.reordered;
        direction.held = datagram;
        direction.holding = true;
        direction.heldSince = Clock::now();
        return;
      case LossModel::DUPLICATE:
        ++direction.counts.duplicated;
        // This is the extra copy; the schedule after the switch adds the other, with a separate
        // delay draw.
        schedule(direction, datagram);
        break;
      case LossModel::DELIVER:
        break;
    }
    schedule(direction, datagram);
    // Queued after the new datagram: if A is held and B is delivered, a delay of 0 sends B, then
    // A. With a delay range the draws may put A first again.
    if (direction.holding) {
      schedule(direction, direction.held);
      direction.holding = false;
    }
  };

  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now - start >= std::chrono::seconds(options.seconds)) break;
    if (now - lastTraffic >= std::chrono::seconds(options.idle)) break;
    for (Direction* direction : {&toTarget, &toClient}) {
      // A datagram held back goes out behind the next one, or on its own
      // once none has followed for a while.
      if (direction->holding && now - direction->heldSince >= kLongestHold) {
        schedule(*direction, direction->held);
        direction->holding = false;
      }
      while (!direction->due.empty() && direction->due.begin()->first <= now) {
        send(*direction, direction->due.begin()->second);
        direction->due.erase(direction->due.begin());
      }
    }
    pollfd fds[2] = {{front, POLLIN, 0}, {back, POLLIN, 0}};
    // The 2 ms timeout brings the loop round to due datagrams and the time limits even when
    // nothing arrives.
    if (poll(fds, 2, 2) < 0) break;
    // Larger than the biggest UDP payload over IPv4, so no datagram is cut short.
    uint8_t buffer[65536];
    for (int which = 0; which < 2; ++which) {
      if (!(fds[which].revents & POLLIN)) continue;
      // Everything waiting, so that a burst does not overflow the socket.
      for (;;) {
        sockaddr_in source{};
        socklen_t sourceLength = sizeof source;
        const ssize_t got = recvfrom(fds[which].fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&source), &sourceLength);
        // With MSG_DONTWAIT a drained socket gives -1. A result of 0 is an empty datagram and is
        // carried like the others.
        if (got < 0) break;
        lastTraffic = Clock::now();
        const Datagram datagram(buffer, buffer + got);
        if (which == 0) {
          client = source;
          haveClient = true;
          carry(toTarget, datagram);
        } else if (haveClient) {
          // Until a client is known there is nowhere to send answers; they are discarded
          // uncounted, though they still put off the --idle limit.
          carry(toClient, datagram);
        }
      }
    }
  }
  // What is still due or held goes out before the counts are printed.
  for (Direction* direction : {&toTarget, &toClient}) {
    // Remaining delays are ignored here: the held datagram goes first, then the waiting ones in
    // order of their times.
    if (direction->holding) send(*direction, direction->held);
    for (const auto& entry : direction->due) send(*direction, entry.second);
  }
  for (const Direction* direction : {&toTarget, &toClient}) {
    std::printf(
        "lossyproxy %s: received %ld forwarded %ld dropped %ld "
        "duplicated %ld reordered %ld\n",
        direction->name, direction->counts.received, direction->counts.forwarded, direction->counts.dropped,
        direction->counts.duplicated, direction->counts.reordered);
  }
  std::fflush(stdout);
  close(front);
  close(back);
  return 0;
}
