/*
 * Announces records by datagram to a configured destination, collects those that others send and
 * answers lookups from that table. One reference-counted advertiser serves the whole process. Its
 * socket's idle callback drives AdvertiserPass, which receives, drops expired entries, sends
 * withdrawals and repeats what is due. Calls such as Advertise and Withdraw change the lists under
 * the advertiser's lock, and a nextSend of 0 marks a record as withdrawn. The lock is taken again
 * by functions called while it is held, so it has to allow re-entry by its owner.
 */
#include "net/racing/lan_advertiser.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/system/system.h"
#include "net/modules/comm_module.h"
#include "net/nil/nil_alloc.h"
#include "net/socket/address.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

constexpr char kMagic[3] = {'g', 'Q', 'X'};
constexpr uint32_t kPassIntervalMs = 100;
constexpr uint32_t kFirstResendMs = 250;
constexpr uint32_t kQueryAnswerMs = 1000;

LanAdvertiser* shared = nullptr;
bool configured = false;
AdvertiserSettings settings;
// 0 means not seeded yet; Advertise seeds it with a random odd number and counts up from there.
std::atomic<uint32_t> nextIdentifier{0};

// Compares ticks across the wrap: 0xFFFFFFF0 against 0x10 gives a difference of -32, so the first
// is earlier. It holds while the two are less than 2^31 apart.
bool earlier(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// Puts the first byte highest, so 1, 2, 3, 4 becomes 0x01020304 and addresses compare as plain
// numbers. It also reads back the identifiers that Advertise writes in this order.
uint32_t hostOrder(const uint8_t bytes[4]) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Copies text into a field, always terminated within it.
template <size_t N>
void putText(char (&field)[N], const char* text) {
  // The whole field is cleared, not just terminated, because records are broadcast at full size. A
  // null text leaves the field empty.
  std::memset(field, 0, N);
  for (size_t i = 0; text && i + 1 < N && text[i]; ++i) field[i] = text[i];
}

bool sameNoCase(const char* a, const char* b) { return TextCompareNoCase(a, b) == 0; }

bool parseSettings(const AdvertiserSettings& wanted, SockAddr* destination, uint8_t source[4]) {
  *destination = SockAddr{};
  destination->family = host::kNetFamilyInet;
  if (ParseDotted(destination->address, wanted.destination) != 0) return false;
  SetAddressPort(destination, wanted.port);
  // Four zero bytes stand for no set source; broadcast and localToward test for them.
  std::memset(source, 0, 4);
  return wanted.source[0] == '\0' || ParseDotted(source, wanted.source) == 0;
}

AdvertiserSettings fromEnvironment() {
  AdvertiserSettings fromEnv;
  if (const char* port = host::environment("GELVARO_NET_ADVERT_PORT")) {
    long value = std::strtol(port, nullptr, 10);
    // A port outside 1 to 65535, or text that is no number, keeps the default: 70000 is ignored.
    if (value > 0 && value < 65536) fromEnv.port = static_cast<uint16_t>(value);
  }
  if (const char* to = host::environment("GELVARO_NET_ADVERT_TO"); to && *to)
    putText(fromEnv.destination, to);
  if (const char* source = host::environment("GELVARO_NET_ADVERT_ADDRESS")) putText(fromEnv.source, source);
  return fromEnv;
}

void broadcast(LanAdvertiser* advertiser, const LanAdvertisement& record) {
  if (!advertiser->socket) return;
  static constexpr uint8_t kNone[4] = {};
  // A set source address also picks the sending call. A failed send is reported and not retried
  // here; the usual repeat follows later.
  int sent = std::memcmp(advertiser->source, kNone, 4) != 0
                 ? SocketSendFrom(advertiser->socket, &record, sizeof record, &advertiser->destination,
                                  advertiser->source)
                 : SocketSend(advertiser->socket, &record, sizeof record, 0, &advertiser->destination,
                              kSockAddrLength);
  if (sent != static_cast<int>(sizeof record))
    PRINT_print(PRINT_CONNECTION, "AdvertiserPass - broadcast of \"%.32s\" failed (%d)\n", record.name, sent);
}

void sendQuery(LanAdvertiser* advertiser) {
  LanAdvertisement query{};
  std::memcpy(query.magic, kMagic, 3);
  query.kind[0] = '?';
  broadcast(advertiser, query);
}

// This machine's address toward source: the set source address, else the route's.
uint32_t localToward(LanAdvertiser* advertiser, const SockAddr& source) {
  static constexpr uint8_t kNone[4] = {};
  if (std::memcmp(advertiser->source, kNone, 4) != 0) return hostOrder(advertiser->source);
  SockAddr local{};
  int length = kSockAddrLength;
  LocalAddressFor(&local, &length, &source, kSockAddrLength);
  return hostOrder(local.address);
}

void passCallback(SootwireSocket*, int, void* user) {
  auto* advertiser = static_cast<LanAdvertiser*>(user);
  // The callback does not wait for the lock. If another thread has it, this pass is skipped and a
  // later idle call does the work.
  if (!LockTry(&advertiser->lock)) return;
  AdvertiserPass(advertiser);
  LockLeave(&advertiser->lock);
}

}  // namespace

bool AdvertiserConfigure(const AdvertiserSettings* wanted) {
  if (!wanted) {
    configured = false;
    return true;
  }
  SockAddr destination{};
  uint8_t source[4];
  // Parsed into locals first, so bad settings leave the current ones in force. Good ones apply
  // when AdvertiserAcquire next creates an advertiser; one that exists keeps its own.
  if (!parseSettings(*wanted, &destination, source)) {
    PRINT_print(PRINT_CONNECTION, "AdvertiserConfigure - \"%.15s\" or \"%.15s\" is not an address\n",
                wanted->destination, wanted->source);
    return false;
  }
  settings = *wanted;
  configured = true;
  return true;
}

AdvertiserSettings AdvertiserCurrentSettings() { return configured ? settings : fromEnvironment(); }

LanAdvertiser* AdvertiserAcquire(int capacity) {
  if (shared) {
    // The first caller's capacity stands: after an acquire with 8, a later one asking for 32
    // shares the table of 8.
    ++shared->references;
    return shared;
  }
  const AdvertiserSettings wanted = AdvertiserCurrentSettings();
  auto* advertiser = new LanAdvertiser;
  if (!advertiser) return nullptr;
  if (!parseSettings(wanted, &advertiser->destination, advertiser->source)) {
    PRINT_print(PRINT_CONNECTION, "AdvertiserAcquire - unusable settings \"%.15s\", \"%.15s\"\n", wanted.destination,
                wanted.source);
    delete advertiser;
    return nullptr;
  }
  // The table never has fewer than 4 entries.
  const int entries = std::max(capacity, 4);
  advertiser->first =
      static_cast<ReceivedAdvertisement*>(NILAlloc(kSootwireTag, entries * static_cast<int>(sizeof(ReceivedAdvertisement))));
  advertiser->socket = advertiser->first ? SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0) : nullptr;
  if (!advertiser->socket) {
    NILFree(advertiser->first);
    delete advertiser;
    return nullptr;
  }
  std::memset(advertiser->first, 0, static_cast<size_t>(entries) * sizeof(ReceivedAdvertisement));
  advertiser->end = advertiser->first + entries;
  advertiser->port = wanted.port;
  advertiser->references = 1;
  shared = advertiser;
  LockInit(&advertiser->lock);
  SocketShareAddress(advertiser->socket);
  // A failed bind is reported but does not fail the acquire.
  if (BindPort(advertiser->socket, wanted.port) != 0)
    PRINT_print(PRINT_CONNECTION, "AdvertiserAcquire - port %u could not be bound\n", wanted.port);
  advertiser->queryPending = true;
  SocketSetIdle(advertiser->socket, 2, kPassIntervalMs, advertiser, passCallback);
  {
    LockHold hold(&advertiser->lock);
    advertiser->queryPending = false;
    // The query makes listeners bring their next broadcast forward, so a newcomer need not wait
    // out a full interval.
    sendQuery(advertiser);
  }
  return advertiser;
}

void AdvertiserRelease(LanAdvertiser* advertiser) {
  if (!advertiser) return;
  if (advertiser->references > 1) {
    --advertiser->references;
    return;
  }
  if (shared == advertiser) shared = nullptr;
  {
    // Withdraws one record at a time, and the pass after each announces it and unlinks it. This
    // has to come before the socket closes, or the other machines would keep the entries until
    // they expire. The inner scope ends the hold before the lock is deleted.
    LockHold hold(&advertiser->lock);
    while (Withdraw(advertiser, nullptr, nullptr) == 0) AdvertiserPass(advertiser);
    SocketClose(advertiser->socket);
    advertiser->socket = nullptr;
    // Frees records that were withdrawn earlier and that no pass has unlinked yet.
    while (OwnAdvertisement* own = advertiser->own) {
      advertiser->own = own->next;
      delete own;
    }
  }
  LockDelete(&advertiser->lock);
  NILFree(advertiser->first);
  delete advertiser;
}

int Advertise(LanAdvertiser* advertiser, const char* kind, const char* name, const char* extra, const char* text,
              int interval) {
  if (interval == 0) interval = 30;
  // The interval is in seconds and travels as one byte, which the upper limit of 250 fits.
  interval = std::clamp(interval, 2, 250);
  if (!kind || !*kind) return -1;
  if (!name || !*name) return -2;
  if (!advertiser) return kSootwireFailed;
  LockHold hold(&advertiser->lock);
  for (OwnAdvertisement* own = advertiser->own; own; own = own->next) {
    if (!sameNoCase(own->record.kind, kind) || !sameNoCase(own->record.name, name)) continue;
    // Compares just what the field can hold, so a longer text that agrees up to the cut counts as
    // unchanged.
    if (std::strncmp(own->record.text, text ? text : "", sizeof own->record.text - 1) != 0) {
      putText(own->record.text, text);
      // Due at the next pass; 0 would mean withdrawn.
      own->nextSend = SootwireTick() - 1;
      // At tick 1 the subtraction gives 0. The largest value replaces it and is still earlier than
      // 1 in the wrapping compare, so the record stays due.
      if (own->nextSend == 0) own->nextSend = ~0u;
    }
    return 0;
  }
  auto* own = new OwnAdvertisement;
  if (!own) return kSootwireFailed;
  LanAdvertisement& record = own->record;
  record = LanAdvertisement{};
  std::memcpy(record.magic, kMagic, 3);
  record.interval = static_cast<uint8_t>(interval);
  // The random start makes it unlikely that two machines use the same identifier; the low bit
  // keeps the seed from being 0.
  if (nextIdentifier.load() == 0) nextIdentifier.store(std::random_device{}() | 1u);
  const uint32_t identifier = nextIdentifier.fetch_add(1);
  for (int i = 0; i < 4; ++i) record.identifier[i] = static_cast<uint8_t>(identifier >> (24 - 8 * i));
  putText(record.kind, kind);
  putText(record.name, name);
  putText(record.extra, extra);
  putText(record.text, text);
  broadcast(advertiser, record);
  // The first broadcast goes out at once and a repeat follows after about 250 ms, in case it was
  // lost. From then on the record's interval applies.
  own->nextSend = SootwireTick() + kFirstResendMs;
  own->next = advertiser->own;
  advertiser->own = own;
  return 0;
}

int Withdraw(LanAdvertiser* advertiser, const char* kind, const char* name) {
  if (!advertiser) return -1;
  LockHold hold(&advertiser->lock);
  for (OwnAdvertisement* own = advertiser->own; own; own = own->next) {
    // Passing over records already withdrawn lets the loop in AdvertiserRelease move on to the
    // next one and finally get -1.
    if (own->nextSend == 0) continue;
    if (kind && !sameNoCase(own->record.kind, kind)) continue;
    if (name && !sameNoCase(own->record.name, name)) continue;
    // Just marks the record; the next AdvertiserPass sends the withdrawal and frees it.
    own->nextSend = 0;
    return 0;
  }
  return -1;
}

uint32_t FindAdvertisement(LanAdvertiser* advertiser, const char* kind, const char* name, uint32_t* localAddress,
                           uint32_t fallback) {
  if (!advertiser) return fallback;
  LockHold hold(&advertiser->lock);
  for (ReceivedAdvertisement* entry = advertiser->first; entry != advertiser->end; ++entry) {
    // Empty entries, this machine's own records and senders without an address do not count. The
    // first match in table order wins, and localAddress is written only when there is one.
    if (!entry->name[0] || entry->fromThisMachine || entry->sender == 0) continue;
    if (kind && *kind && !sameNoCase(entry->kind, kind)) continue;
    if (name && *name && !sameNoCase(entry->name, name)) continue;
    if (localAddress) *localAddress = entry->localTo;
    return entry->sender;
  }
  return fallback;
}

void AdvertiserHandleDatagram(LanAdvertiser* advertiser, const uint8_t* data, int length, const SockAddr& source) {
  LanAdvertisement record{};
  // A short datagram leaves the rest zero and a long one is cut. The last byte of each text is
  // then forced to 0, so the string calls below stay inside their fields. This function takes no
  // lock itself; AdvertiserPass calls it with the lock held.
  std::memcpy(&record, data, static_cast<size_t>(std::clamp<int>(length, 0, sizeof record)));
  record.kind[sizeof record.kind - 1] = record.name[sizeof record.name - 1] = '\0';
  record.extra[sizeof record.extra - 1] = record.text[sizeof record.text - 1] = '\0';
  if (std::memcmp(record.magic, kMagic, 3) != 0) return;
  const uint32_t now = SootwireTick();
  if (std::strcmp(record.kind, kAdvertQueryKind) == 0) {
    // A record due in 20 seconds is moved to 1 second from now, while one due in 300 ms keeps its
    // time. Withdrawn records are passed over, as a new time would revive them.
    for (OwnAdvertisement* own = advertiser->own; own; own = own->next)
      if (own->nextSend != 0 && earlier(now + kQueryAnswerMs, own->nextSend)) own->nextSend = now + kQueryAnswerMs;
    return;
  }
  if (!record.name[0]) return;
  const uint32_t localTo = localToward(advertiser, source);
  const uint32_t sender = hostOrder(source.address);
  // Matching the address is not enough: the datagram must also come from the advertiser's port.
  const bool fromThisMachine = sender == localTo && AddressPort(source) == advertiser->port;
  const uint32_t identifier = hostOrder(record.identifier);
  ReceivedAdvertisement* match = nullptr;
  ReceivedAdvertisement* free = nullptr;
  for (ReceivedAdvertisement* entry = advertiser->first; entry != advertiser->end && !match; ++entry) {
    if (!entry->name[0]) {
      if (!free) free = entry;
    } else if (entry->identifier == identifier && sameNoCase(entry->kind, record.kind) &&
               sameNoCase(entry->name, record.name)) {
      match = entry;
    }
  }
  if (!match) {
    // With the table full a newcomer is dropped, while known entries are still refreshed.
    if (!free) return;
    match = free;
    *match = ReceivedAdvertisement{};
    match->identifier = identifier;
    putText(match->kind, record.kind);
    putText(match->name, record.name);
    ++advertiser->changes;
  }
  // A withdrawal arrives as an empty text; it is stored like any other, and the sweep in the same
  // pass then removes the entry.
  putText(match->text, record.text);
  match->fromThisMachine = fromThisMachine;
  // Two intervals plus a second, so one lost broadcast does not drop the entry: an interval of 30
  // gives 61000 ms.
  match->expiry = now + record.interval * 2000u + 1000u;
  match->sender = sender;
  match->localTo = localTo;
  FormatDotted(source.address, match->senderText, sizeof match->senderText);
  // Refreshes count as changes too, and a new entry counts twice.
  ++advertiser->changes;
}

void AdvertiserSweep(LanAdvertiser* advertiser, uint32_t now) {
  for (ReceivedAdvertisement* entry = advertiser->first; entry != advertiser->end; ++entry) {
    if (!entry->name[0]) continue;
    // An entry stays only with a text and an expiry that is not past. An advertisement with an
    // empty text is therefore swept away.
    if (entry->text[0] && entry->expiry != 0 && !earlier(entry->expiry, now)) continue;
    *entry = ReceivedAdvertisement{};
    ++advertiser->changes;
  }
}

void AdvertiserPass(LanAdvertiser* advertiser) {
  if (!advertiser) return;
  LockHold hold(&advertiser->lock);
  while (advertiser->socket) {
    if (advertiser->queryPending) {
      advertiser->queryPending = false;
      sendQuery(advertiser);
    }
    uint8_t datagram[sizeof(LanAdvertisement)] = {};
    SockAddr source{};
    int length = kSockAddrLength;
    int got = SocketRecv(advertiser->socket, datagram, sizeof datagram, 0, &source, &length);
    if (got <= 0 || datagram[offsetof(LanAdvertisement, kind)] == 0) break;
    AdvertiserHandleDatagram(advertiser, datagram, got, source);
  }
  const uint32_t now = SootwireTick();
  // Sweeping after the receive loop lets a refresh that was waiting in the socket save its entry.
  AdvertiserSweep(advertiser, now);
  // Walks the links rather than the records, so a withdrawn record can be unlinked without
  // tracking the one before it.
  for (OwnAdvertisement** at = &advertiser->own; *at;) {
    OwnAdvertisement* own = *at;
    if (own->nextSend != 0) {
      at = &own->next;
      continue;
    }
    *at = own->next;
    // The empty text is what tells receivers to drop their entry.
    own->record.text[0] = '\0';
    broadcast(advertiser, own->record);
    delete own;
  }
  for (OwnAdvertisement* own = advertiser->own; own; own = own->next) {
    // Withdrawn records are gone from the list by now, so nextSend is a real time here.
    if (!earlier(own->nextSend, now)) continue;
    broadcast(advertiser, own->record);
    own->nextSend = now + own->record.interval * 1000u;
    // Should the sum wrap to exactly 0, it becomes 1, since 0 would withdraw the record.
    if (own->nextSend == 0) own->nextSend = 1;
  }
}

}  // namespace sootwire
