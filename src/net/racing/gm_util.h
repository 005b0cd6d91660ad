#pragma once
// The connection utility: links two machines without the caller choosing a
// medium. It starts up to four comm modules at once (UDP, SRP, TCP, modem),
// connecting or listening on each with the same address text, and hands back
// the first that reports connected; TCP must have been connected for 5
// seconds while a datagram module races beside it. In auto-match mode it
// first finds the partner through the LAN advertiser: the lower address
// connects, the other listens.

#include <cstdint>

#include "net/modules/comm_module.h"
#include "net/racing/lan_advertiser.h"

namespace sootwire {

// Start flags: the mode in bits 0-1, the media above.
constexpr int32_t kGmUtilListen = 1;
constexpr int32_t kGmUtilConnect = 2;
constexpr int32_t kGmUtilAutoMatch = 3;
constexpr int32_t kGmUtilUdp = 0x100;
constexpr int32_t kGmUtilTcp = 0x200;
constexpr int32_t kGmUtilSrp = 0x400;
constexpr int32_t kGmUtilModem = 0x800;
constexpr int32_t kGmUtilMedia = 0xF00;

// The race slots, in the order they are examined.
enum GmUtilSlot : int { kSlotUdp = 0, kSlotSrp = 1, kSlotTcp = 2, kSlotModem = 3, kGmUtilSlots = 4 };

// The advertisement's kind and advertised text while auto-matching.
constexpr const char kGmUtilKind[] = "GmUtil";
constexpr const char kGmUtilAdvertisedText[] = "TCP:~1:1024\tUDP:~1:1024";
constexpr uint32_t kGmUtilTcpBesideDatagramMs = 5000;
constexpr int kGmUtilTextBytes = 64;

struct GmUtil : SootwireRecord {
  struct Slot {
    CommModule* module;
    uint32_t connectedSince;
    uint32_t required;
  };
  char text[kGmUtilTextBytes];
  LanAdvertiser* secondAdvertiser;
  LanAdvertiser* advertiser;
  int32_t connect;
  uint32_t partner[2];
  int32_t selection;
  Slot slots[kGmUtilSlots];
};

GmUtil* GmUtilCreate();
// Shorthands: -1 auto-match, 0 listen over UDP, 1 connect over UDP; no medium
// bit means UDP. Answers 0.
int GmUtilStart(GmUtil* record, int32_t flags, const char* text);
// The winning module once one has won (the record keeps it and no other), else null.
CommModule* GmUtilPoll(GmUtil* record);
// Destroys every raced module, the winner included, releases the advertisers
// and frees the record.
void GmUtilDestroy(GmUtil* record);

// The auto-match rule, shared with every caller that matches by hand: with
// partner address P and this machine's address L toward it, P above L
// connects to "P" + text, otherwise listens on text. Writes the address text
// (64 bytes) and answers kGmUtilConnect or kGmUtilListen; 0 (reported) when
// the text would not fit.
int32_t GmUtilMatchRole(uint32_t partner, uint32_t local, const char* text, char* address);

}  // namespace sootwire
