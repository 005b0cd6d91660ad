#pragma once
// The LAN advertiser: one shared, reference-counted datagram socket that
// broadcasts small advertisement records, answers queries and keeps a table of
// the advertisements it hears, each expiring two intervals and a second after
// it was last heard. Its pass runs every 100 ms on the transport's idle thread.
//
// Advertisement record (224 bytes, one datagram): magic "gQX" (0-2), re-send
// interval in seconds (3), identifier (4-7, big-endian), kind (8-39), name
// (40-71), extra text (72-103), advertised text (104-223; empty: withdrawn),
// each text zero-terminated within its field. A query is all zero but the
// magic and byte 8 = '?'.

#include <cstdint>

#include "net/socket/sootwire.h"
#include "net/socket/sootwire_lock.h"

namespace sootwire {

struct LanAdvertisement {
  char magic[3];
  uint8_t interval;
  uint8_t identifier[4];
  char kind[32];
  char name[32];
  char extra[32];
  char text[120];
};
static_assert(sizeof(LanAdvertisement) == 224);

// Where the advertiser listens and sends. Port 9999 and 255.255.255.255 by
// default; a set source address goes on every datagram and is this machine's
// address toward every sender (empty: the route's choice). The settings
// GELVARO_NET_ADVERT_PORT, GELVARO_NET_ADVERT_TO, GELVARO_NET_ADVERT_ADDRESS.
struct AdvertiserSettings {
  uint16_t port = 9999;
  char destination[16] = "255.255.255.255";
  char source[16] = "";
};
// The settings the next advertiser is created with; null goes back to the
// environment's. False (nothing changed) for an address that does not parse.
bool AdvertiserConfigure(const AdvertiserSettings* settings);
AdvertiserSettings AdvertiserCurrentSettings();

struct OwnAdvertisement : SootwireRecord {
  LanAdvertisement record;
  uint32_t nextSend;  // 0: withdraw at the next pass
  OwnAdvertisement* next;
};

struct ReceivedAdvertisement {
  uint32_t identifier;
  char kind[32];
  char name[32];
  char text[120];
  uint32_t expiry;
  char senderText[16];
  uint32_t sender;     // host order
  uint32_t localTo;    // this machine's address toward the sender, host order
  bool fromThisMachine;
};

struct LanAdvertiser : SootwireRecord {
  SootwireLock lock;
  OwnAdvertisement* own = nullptr;
  ReceivedAdvertisement* first = nullptr;
  ReceivedAdvertisement* end = nullptr;
  bool queryPending = false;
  SootwireSocket* socket = nullptr;
  SockAddr destination{};
  uint8_t source[4] = {};  // all zero: none set
  uint16_t port = 0;
  uint32_t changes = 1;
  int references = 0;
};

constexpr const char kAdvertQueryKind[] = "?";

// The shared advertiser with one more reference, created (table of
// max(capacity, 4) entries, one query sent) when there is none; null without
// a socket.
LanAdvertiser* AdvertiserAcquire(int capacity);
// Drops a reference; the last withdraws every own advertisement and closes.
void AdvertiserRelease(LanAdvertiser* advertiser);
// Interval 0 means 30, clamped to 2..250. -1 empty kind, -2 empty name, else 0.
int Advertise(LanAdvertiser* advertiser, const char* kind, const char* name, const char* extra, const char* text,
              int interval);
// The first own advertisement matching kind and/or name (null matches any)
// goes at the next pass; 0, or -1 when none matched.
int Withdraw(LanAdvertiser* advertiser, const char* kind, const char* name);
// The first heard advertisement from another machine matching kind and name
// (when given, case-insensitive): its sender's address (host order), with
// this machine's address toward it in *localAddress; fallback when none.
uint32_t FindAdvertisement(LanAdvertiser* advertiser, const char* kind, const char* name, uint32_t* localAddress,
                           uint32_t fallback);

// One pass: pending query, datagrams in, expiry, withdrawals, re-sends. The
// idle thread runs it under the lock; tests call it directly.
void AdvertiserPass(LanAdvertiser* advertiser);
// One received datagram from source, as the pass handles it (outside input:
// short records are zero-filled and every text terminated within its field).
void AdvertiserHandleDatagram(LanAdvertiser* advertiser, const uint8_t* data, int length, const SockAddr& source);
// The whole received table's expiry sweep at now.
void AdvertiserSweep(LanAdvertiser* advertiser, uint32_t now);

}  // namespace sootwire
