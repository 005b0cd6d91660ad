/*
 * Carries user records between an owner and the packet link, driven by ticks from the idle task.
 * Connect starts a race; Tick polls it, MakeLink builds the link on the winning module, and the
 * connecting side sends its handshake if a check is installed. An accepted handshake moves the
 * state from linked to connected, after which SendData works and received data reaches the owner.
 * The listener keeps a racing record per address and hands each winner to a new connection. Close
 * may delete the connection, so Tick returns at once after calling it.
 */
#include "net/nil/connection.h"

#include <cstdio>
#include <cstring>

#include "net/nil/nil.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

using namespace sootwire;

namespace {

constexpr int32_t kConnectTextBytes = 64;
// Codes for the owner's ConnectionEvent. Data and handshake-closed events come with bytes; the
// others pass null and 0.
constexpr int32_t kEventConnected = -1;
constexpr int32_t kEventData = 0;
constexpr int32_t kEventClosed = -2;
constexpr int32_t kEventHandshakeClosed = -3;
constexpr int32_t kEventConnectFailed = -4;
constexpr int32_t kDisconnectWaits = 20;
constexpr int32_t kDisconnectWaitMs = 2;

// 219 data bytes and the sub-kind byte make 220, which must fit one link record.
static_assert(NILConnectionSootwire::kMaxPayload + 1 <= kLinkLongestRecord);
// The sum is a record with the longest payload a length byte can state, rounded up to a multiple
// of 4. With a 4-byte header, 4 + 255 + 3 = 262 is cut to 260.
static_assert(NILConnectionSootwire::kReceiveRecordBytes >= ((kLinkRecordHeader + 255 + 3) & ~3));

// For a user record this counts the sub-kind byte too. Tick also uses 0 here to mean that the
// receive buffer holds nothing to handle.
int32_t recordLength(const uint8_t* record) { return record[3]; }

}  // namespace

NILConnectionSootwire::NILConnectionSootwire(NILNetConfig* config) : config(config) { Register(); }

// Takes over the racing record: Disconnect and Close destroy it. A set acceptingOwner also keeps
// MakeLink from sending the opening handshake.
NILConnectionSootwire::NILConnectionSootwire(NILNetConfig* config, NILListenerOwner* acceptingOwner, GmUtil* racing,
                                             CommModule* module)
    : config(config), racing(racing), acceptingOwner(acceptingOwner) {
  Register();
  MakeLink(module);
}

void NILConnectionSootwire::Register() {
  NILLockHold hold;
  if (config) config->AddConnection(this);
  if (NILIdleTaskObject) NILIdleTaskObject->AddIdleItem(&item);
}

NILConnectionSootwire::~NILConnectionSootwire() {
  NILLockHold hold;
  Disconnect();
  // The item is a member, so it must be out of the idle list before this memory goes.
  if (NILIdleTaskObject && NILIdleTaskObject->Contains(&item)) NILIdleTaskObject->RemoveIdleItem(&item);
  if (config) config->RemoveConnection(this);
}

bool NILConnectionSootwire::Connect(const char* host, int32_t port) {
  // The racing record stays set while the link lives, so this refuses a second Connect during the
  // race and on a running link alike.
  if (!owner || racing) {
    DebugBreakIfDebugged("NILConnectionSootwire::Connect - no owner, or connecting already\n");
    return false;
  }
  NILLockHold hold;
  char text[kConnectTextBytes];
  int written = std::snprintf(text, sizeof text, "%s:%d", host ? host : "", static_cast<int>(port));
  // snprintf answers the length it needed, so 64 or more means the text was cut; 63 characters
  // still fit with the terminator.
  if (written < 0 || written >= kConnectTextBytes) {
    PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::Connect - address text of %d characters\n", written);
    return false;
  }
  racing = GmUtilCreate();
  if (!racing) return false;
  GmUtilStart(racing, kGmUtilUdp | kGmUtilConnect, text);
  state = kConnecting;
  connectStart = NILTime();
  return true;
}

// Unlike Close, this sends the far side a notice and gives the owner no event.
void NILConnectionSootwire::Disconnect() {
  NILLockHold hold;
  // The wait lets a notice the link took leave before the link goes.
  if ((state == kLinked || state == kConnected) && SendRecord(kDisconnectNotice, nullptr, 0))
    for (int32_t wait = 0; wait < kDisconnectWaits; ++wait) NILSleep(kDisconnectWaitMs);
  if (racing) {
    // The link is destroyed before the record whose race supplied its module.
    LinkDestroy(link);
    GmUtilDestroy(racing);
    link = nullptr;
    racing = nullptr;
    state = kIdle;
  }
}

bool NILConnectionSootwire::SendData(const void* data, int32_t length) {
  NILLockHold hold;
  if (state != kConnected) return false;
  // Zero bytes are refused because the receiving Tick closes the connection on a data record
  // without data.
  if (length < 1 || length > kMaxPayload || !data) {
    DebugBreakIfDebugged("NILConnectionSootwire::SendData - %d bytes, 1 to %d allowed\n", length, kMaxPayload);
    return false;
  }
  return SendRecord(kData, data, length);
}

// Puts the sub-kind before the data and sends both as one record: 5 data bytes give a record of
// length 6. The callers keep length within kMaxPayload, which the buffer relies on.
bool NILConnectionSootwire::SendRecord(uint8_t subKind, const void* data, int32_t length) {
  if (!link) return false;
  uint8_t payload[kMaxPayload + 1];
  payload[0] = subKind;
  if (length > 0) std::memcpy(payload + 1, data, static_cast<size_t>(length));
  uint8_t record[kLinkRecordHeader + kLinkLongestRecord];
  LinkPutRecord(record, kUserKind, payload, length + 1);
  return LinkSend(link, record, 1) > 0;
}

void NILConnectionSootwire::MakeLink(CommModule* module) {
  link = LinkCreate(module, false, kLinkBufferBytes);
  linkRecords = 0;
  state = kLinked;
  // The silence limit counts from here; without this the first tick could measure from a stale
  // time and close the new link.
  lastReceive = NILTime();
  if (!link) {
    PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::MakeLink - no room for the link\n");
    return;
  }
  NILHandshakeCheck* check = config ? config->handshakeCheck : nullptr;
  // Only the connecting side speaks first. The accepting side waits and answers from Handshake.
  if (acceptingOwner || !check) return;
  const int32_t length = check->Length();
  if (length < 0 || length >= kMaxPayload) {
    DebugBreakIfDebugged("NILConnectionSootwire::MakeLink - handshake of %d bytes\n", length);
    return;
  }
  SendRecord(kHandshake, check->Data(), length);
}

// Without a check only an empty handshake is accepted; with one, its verdict decides. Only the
// accepting side sends the reply, so the exchange ends after one round. A false result makes Tick
// close the connection.
bool NILConnectionSootwire::Handshake(const uint8_t* data, int32_t length) {
  NILHandshakeCheck* check = config ? config->handshakeCheck : nullptr;
  bool accepted = length == 0;
  if (check) {
    const void* reply = nullptr;
    int32_t replyLength = 0;
    accepted = check->Check(data, length, &reply, &replyLength);
    if (replyLength > 0 && acceptingOwner) {
      if (replyLength < kMaxPayload && reply)
        SendRecord(kHandshake, reply, replyLength);
      else
        DebugBreakIfDebugged("NILConnectionSootwire::Handshake - reply of %d bytes\n", replyLength);
    }
  }
  if (!accepted) {
    PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::Handshake - a handshake of %d bytes refused\n", length);
    return false;
  }
  state = kConnected;
  // NewConnection runs before owner is read, so an owner installed during that call still gets the
  // connected event.
  const bool result = acceptingOwner ? acceptingOwner->NewConnection(this) : true;
  if (owner) owner->ConnectionEvent(kEventConnected, nullptr, 0);
  return result;
}

void NILConnectionSootwire::Dump(const uint8_t* record) {
  const int32_t length = recordLength(record);
  const uint8_t* payload = record + kLinkRecordHeader;
  std::printf("Hey I got from sootwiresdk %d\n", 1);
  std::printf("mReceivedPacket.head.kind != GAME_PACKET_USER %d\n", record[2]);
  std::printf("length = %d\n", length);
  // Only the header bytes the record has.
  char bytes[9][8] = {};
  // Payload byte 0 is skipped as the sub-kind. A record of length 4 shows bytes 1 to 3, and the
  // remaining fields print a dash.
  for (int32_t i = 1; i <= 9; ++i)
    if (i < length) std::snprintf(bytes[i - 1], sizeof bytes[i - 1], "%d", payload[i]);
    else std::strcpy(bytes[i - 1], "-");
  std::printf("streamid =%s, fromid=%s\n", bytes[0], bytes[1]);
  std::printf("toid=%s, type=%s\n", bytes[2], bytes[3]);
  std::printf("totalLength=%s %s %s %s, length=%s\n", bytes[4], bytes[5], bytes[6], bytes[7], bytes[8]);
  std::fflush(stdout);
}

void NILConnectionSootwire::Tick() {
  const uint32_t now = NILTime();
  // The unsigned difference stays right when the 32-bit clock wraps. Without a configuration the
  // limit is 30 seconds.
  if (link && now - lastReceive > static_cast<uint32_t>(config ? config->timeoutSeconds : 30) *
                                      static_cast<uint32_t>(NILTicksPerSecond())) {
    PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::Tick - nothing received for %u ms\n", now - lastReceive);
    return Close();
  }
  if (!link) {
    if (!racing) return;
    if (CommModule* module = GmUtilPoll(racing)) return MakeLink(module);
    if (now - connectStart <= kConnectTimeoutMs) return;
    PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::Tick - no link after %u ms\n", now - connectStart);
    return Close();
  }
  // Each pass first handles the record left in receive, then fetches the next. The limit is tested
  // between the two, so the last record fetched in a tick is still handled in that tick.
  for (int32_t received = 0;;) {
    const int32_t length = recordLength(receive);
    if (length > 0) {
      const uint8_t* payload = receive + kLinkRecordHeader;
      if (payload[0] == kDisconnectNotice) return Close();
      if (payload[0] == kHandshake) {
        // The peer decides when a handshake comes: one outside the handshake phase is its fault.
        if (state != kLinked) {
          PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::Tick - handshake in state %d\n", state);
          return Close();
        }
        // Only the length is cleared; the payload stays readable for Handshake and for the event
        // Close may send.
        receive[3] = 0;
        if (!Handshake(payload + 1, length - 1)) return Close();
      } else {
        // Data before the handshake is done ends the connection.
        if (state != kConnected) return Close();
        if (length < 2) {
          PRINT_print(PRINT_CONNECTION, "NILConnectionSootwire::Tick - data record without data\n");
          return Close();
        }
        // A nonzero answer leaves the record in receive with its length intact, so the next tick
        // offers the same data again and nothing newer is fetched before it is taken.
        if (owner && owner->ConnectionEvent(kEventData, payload + 1, length - 1) != 0) return;
      }
      receive[3] = 0;
    }
    if (received >= kRecordsPerTick) return;
    int got = LinkRecv(link, receive, 1);
    ++received;
    // An empty queue on a module that is no longer connected counts as an error. Records still
    // queued are delivered first.
    if (got == 0 && link->module->Status() != kStatusConnected) got = kSootwireWrongState;
    // The link's keep-alives come from the peer too: a quiet peer is not a silent one.
    if (got >= 0 && TakeLinkRecords()) lastReceive = now;
    if (got == 0) return;
    if (got < 0) {
      std::printf("Hey, we got error %d from sootwire\n", got);
      std::printf("We are disconnecting now\n");
      std::fflush(stdout);
      return Close();
    }
    lastReceive = now;
    lastLength = recordLength(receive);
    // Goes back to the top, where the record just fetched is handled.
    if (receive[2] == kUserKind) continue;
    Dump(receive);
    receive[3] = 0;
    return Close();
  }
}

// Compares the link's counter, read under the link's lock, with the value of the last call.
// Testing for a difference rather than an increase keeps a wrapped counter harmless.
bool NILConnectionSootwire::TakeLinkRecords() {
  uint32_t count;
  {
    LockHold hold(&link->lock);
    count = link->receiveCount;
  }
  const bool more = count != linkRecords;
  linkRecords = count;
  return more;
}

void NILConnectionSootwire::Close() {
  // The old state picks the event, but the fields are reset before it is sent, so the owner may
  // call Connect again from inside the event.
  const int32_t was = state;
  if (racing) {
    LinkDestroy(link);
    GmUtilDestroy(racing);
    link = nullptr;
    racing = nullptr;
    state = kIdle;
  }
  switch (was) {
    case kConnected:
      if (owner) owner->ConnectionEvent(kEventClosed, nullptr, 0);
      return;
    case kLinked:
      if (acceptingOwner) {
        // No owner was told of this connection yet, as NewConnection is called only once the state
        // is connected, so it has to free itself.
        delete this;
      } else if (owner) {
        // The record's own length byte is cleared by now, hence lastLength. A record of length 7
        // gives the owner the 6 bytes after the sub-kind.
        const int32_t length = lastLength > 1 ? lastLength - 1 : 0;
        owner->ConnectionEvent(kEventHandshakeClosed, receive + kLinkRecordHeader + 1, length);
      }
      return;
    case kConnecting:
      if (owner) owner->ConnectionEvent(kEventConnectFailed, nullptr, 0);
      return;
    default:
      return;
  }
}

NILListenerSootwire::NILListenerSootwire(NILNetConfig* config, const uint32_t* list, int32_t count) : config(config) {
  // Without a list there is still one slot, which listens on every local address.
  const int32_t slots = count > 0 ? count : 1;
  racing = static_cast<GmUtil**>(NILAlloc("Network", slots * static_cast<int32_t>(sizeof(GmUtil*))));
  // A null slot means free: Listen fills such slots and Tick skips them.
  if (racing) std::memset(racing, 0, static_cast<size_t>(slots) * sizeof(GmUtil*));
  if (count > 0 && list) {
    addresses = static_cast<uint32_t*>(NILAlloc("Network", count * static_cast<int32_t>(sizeof(uint32_t))));
    if (addresses) {
      std::memcpy(addresses, list, static_cast<size_t>(count) * sizeof(uint32_t));
      addressCount = count;
    } else {
      NILFree(racing);
      // A null racing is what Valid reports as failure, so a list that could not be copied must
      // clear it.
      racing = nullptr;
    }
  } else if (count < 0 || (count > 0 && !list)) {
    DebugBreakIfDebugged("NILListenerSootwire - %d addresses\n", count);
  }
}

NILListenerSootwire::~NILListenerSootwire() {
  // Has to come before the frees, as it walks the racing slots.
  StopListening();
  NILFree(racing);
  NILFree(addresses);
}

// Gives ":4000" for port 4000 without a list, or the dotted address before the colon with one. The
// text needs room for kGmUtilTextBytes.
void NILListenerSootwire::FormatText(int32_t i, char* text) const {
  if (addressCount == 0) {
    std::snprintf(text, kGmUtilTextBytes, ":%d", static_cast<int>(port));
    return;
  }
  char dotted[16];
  FormatDottedAddress(addresses[i], dotted);
  std::snprintf(text, kGmUtilTextBytes, "%s:%d", dotted, static_cast<int>(port));
}

GmUtil* NILListenerSootwire::StartRacing(int32_t i) {
  GmUtil* record = GmUtilCreate();
  if (!record) return nullptr;
  char text[kGmUtilTextBytes];
  FormatText(i, text);
  GmUtilStart(record, kGmUtilUdp | kGmUtilListen, text);
  return record;
}

bool NILListenerSootwire::Listen(int32_t listenPort) {
  NILLockHold hold;
  if (!owner || !racing) {
    DebugBreakIfDebugged("NILListenerSootwire::Listen - no owner\n");
    return false;
  }
  if (listening) return false;
  port = listenPort;
  const int32_t slots = addressCount > 0 ? addressCount : 1;
  for (int32_t i = 0; i < slots; ++i) {
    if (racing[i]) {
      DebugBreakIfDebugged("NILListenerSootwire::Listen - slot %d in use\n", i);
      continue;
    }
    racing[i] = StartRacing(i);
  }
  if (NILIdleTaskObject) NILIdleTaskObject->AddIdleItem(&item);
  listening = true;
  return true;
}

// Ends only the races still held in the slots. Links already won belong to their connections and
// go on.
void NILListenerSootwire::StopListening() {
  NILLockHold hold;
  if (!listening) return;
  if (NILIdleTaskObject && NILIdleTaskObject->Contains(&item)) NILIdleTaskObject->RemoveIdleItem(&item);
  const int32_t slots = addressCount > 0 ? addressCount : 1;
  for (int32_t i = 0; i < slots; ++i) {
    GmUtilDestroy(racing[i]);
    racing[i] = nullptr;
  }
  listening = false;
}

void NILListenerSootwire::Tick() {
  const int32_t slots = addressCount > 0 ? addressCount : 1;
  for (int32_t i = 0; i < slots; ++i) {
    if (!racing[i]) continue;
    CommModule* module = GmUtilPoll(racing[i]);
    if (!module) continue;
    GmUtil* won = racing[i];
    // The slot gets a fresh race at once so the port keeps listening, while the won record passes
    // to the new connection.
    racing[i] = StartRacing(i);
    auto* connection = new NILConnectionSootwire(config, owner, won, module);
    if (!connection) GmUtilDestroy(won);
  }
}

NILListener* NILNetConfigSootwirePC::CreateListener(const uint32_t* list, int32_t count) {
  auto* listener = new NILListenerSootwire(this, list, count);
  if (listener && !listener->Valid()) {
    delete listener;
    return nullptr;
  }
  return listener;
}

NILConnection* NILNetConfigSootwirePC::CreateConnection() { return new NILConnectionSootwire(this); }
