/*
 * Races several comm modules for one connection and keeps the first that qualifies. GmUtilStart
 * creates and starts the modules, and GmUtilPoll has to be called repeatedly to judge them, since
 * nothing here runs by itself. In auto-match mode the start just advertises; a later poll finds
 * the partner, settles who connects and calls GmUtilStart again with that role. The record owns
 * its modules and advertisers until GmUtilDestroy.
 */
#include "net/racing/gm_util.h"

#include <cstdio>
#include <cstring>

#include "net/modules/srp_module.h"
#include "net/modules/tcp_module.h"
#include "net/modem/modem_module.h"
#include "net/rudp/udp_module.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

constexpr int kRaceRecordBytes = 254;
constexpr int kRaceSlots = 32;
constexpr int kReceiveCapacity = 8;

// Also zeroes the slot's times, so a restarted race does not inherit an old connectedSince or
// waiting time.
void destroySlot(GmUtil::Slot* slot) {
  if (slot->module) slot->module->Destroy();
  *slot = GmUtil::Slot{};
}

void releaseAdvertisers(GmUtil* record) {
  AdvertiserRelease(record->advertiser);
  AdvertiserRelease(record->secondAdvertiser);
  record->advertiser = record->secondAdvertiser = nullptr;
}

bool anyModule(const GmUtil* record) {
  for (const GmUtil::Slot& slot : record->slots)
    if (slot.module) return true;
  return false;
}

CommModule* createFor(int slot) {
  switch (slot) {
    case kSlotUdp:
      return UdpModule::Create(kRaceRecordBytes, kRaceSlots, kRaceSlots);
    case kSlotSrp:
      return SrpModule::Create(kRaceRecordBytes, kRaceSlots, kRaceSlots);
    case kSlotTcp:
      return TcpModule::Create(kRaceRecordBytes, kRaceSlots, kRaceSlots);
    default:
      return ModemModule::Create(kRaceRecordBytes, kRaceSlots, kRaceSlots);
  }
}

// Indexed by slot, whose order is not that of the flag bits: slot 1 is SRP (0x400) and slot 2 is
// TCP (0x200).
constexpr int32_t kSlotMedium[kGmUtilSlots] = {kGmUtilUdp, kGmUtilSrp, kGmUtilTcp, kGmUtilModem};

}  // namespace

GmUtil* GmUtilCreate() {
  auto* record = new GmUtil;
  // The zeroes matter: GmUtilStart destroys whatever the slots hold before it fills them.
  if (record) std::memset(static_cast<void*>(record), 0, sizeof *record);
  return record;
}

int GmUtilStart(GmUtil* record, int32_t flags, const char* text) {
  if (!record) return kSootwireFailed;
  if (flags == -1) flags = kGmUtilAutoMatch;
  if (flags == 0) flags = kGmUtilUdp | kGmUtilListen;
  // The bare value 1 means connect here, although kGmUtilListen is 1 too; listening takes a medium
  // bit as well, as in 0x101.
  if (flags == 1) flags = kGmUtilUdp | kGmUtilConnect;
  // GmUtilPoll passes the record's own text back in, which the clearing would otherwise wipe
  // before the copy.
  if (text != record->text) {
    std::memset(record->text, 0, sizeof record->text);
    if (text) std::strncpy(record->text, text, sizeof record->text - 1);
  }
  record->connect = (flags & 2) ? 1 : 0;
  record->selection = flags & ~3;
  if (record->selection == 0) record->selection = kGmUtilUdp;
  for (GmUtil::Slot& slot : record->slots) destroySlot(&slot);
  if ((flags & 3) == kGmUtilAutoMatch) {
    if (!record->advertiser) record->advertiser = AdvertiserAcquire(kReceiveCapacity);
    Advertise(record->advertiser, kGmUtilKind, record->text, "", kGmUtilAdvertisedText, 0);
    return 0;
  }
  for (int slot = 0; slot < kGmUtilSlots; ++slot)
    if (record->selection & kSlotMedium[slot]) record->slots[slot].module = createFor(slot);
  // TCP gets a waiting time beside UDP or SRP, so a datagram link that comes up a little later can
  // still win. Alone or beside the modem it waits 0 ms.
  if (record->slots[kSlotTcp].module && (record->slots[kSlotUdp].module || record->slots[kSlotSrp].module))
    record->slots[kSlotTcp].required = kGmUtilTcpBesideDatagramMs;
  for (GmUtil::Slot& slot : record->slots) {
    if (!slot.module) continue;
    // A module that fails to start is reported and the others race on.
    int result = record->connect ? slot.module->Connect(record->text) : slot.module->Listen(record->text);
    if (result != 0)
      PRINT_print(PRINT_CONNECTION, "GmUtilStart - \"%s\" %s \"%s\" answered %d\n", slot.module->tag,
                  record->connect ? "connect to" : "listen on", record->text, result);
  }
  return 0;
}

int32_t GmUtilMatchRole(uint32_t partner, uint32_t local, const char* text, char* address) {
  // Both machines apply the same test with the values exchanged: partner 9 against local 4
  // connects, while the other side sees 4 against 9 and listens. Equal addresses listen.
  if (partner <= local) {
    if (std::snprintf(address, kGmUtilTextBytes, "%s", text) >= kGmUtilTextBytes) {
      PRINT_print(PRINT_CONNECTION, "GmUtilMatchRole - text \"%.20s...\" too long\n", text);
      return 0;
    }
    return kGmUtilListen;
  }
  int written = std::snprintf(address, kGmUtilTextBytes, "%d.%d.%d.%d%s", static_cast<int>(partner >> 24 & 0xFF),
                              static_cast<int>(partner >> 16 & 0xFF), static_cast<int>(partner >> 8 & 0xFF),
                              static_cast<int>(partner & 0xFF), text);
  if (written >= kGmUtilTextBytes) {
    PRINT_print(PRINT_CONNECTION, "GmUtilMatchRole - partner address and \"%.20s...\" do not fit %d bytes\n", text,
                kGmUtilTextBytes);
    return 0;
  }
  return kGmUtilConnect;
}

CommModule* GmUtilPoll(GmUtil* record) {
  if (!record) return nullptr;
  if (record->advertiser && !anyModule(record)) {
    uint32_t local = 0;
    uint32_t partner = FindAdvertisement(record->advertiser, kGmUtilKind, record->text, &local, 0);
    if (partner == 0) return nullptr;
    // A separate buffer, because GmUtilMatchRole still reads record->text while it writes the
    // address.
    char address[kGmUtilTextBytes];
    int32_t role = GmUtilMatchRole(partner, local, record->text, address);
    if (role == 0) return nullptr;
    record->partner[0] = partner;
    record->partner[1] = local;
    std::memcpy(record->text, address, sizeof address);
    // The selection holds at least one medium bit, so the sum cannot be mistaken for a shorthand.
    // The advertiser stays until a module wins, which leaves the partner time to find this
    // machine.
    GmUtilStart(record, record->selection | role, record->text);
    return nullptr;
  }
  CommModule* first = nullptr;
  for (const GmUtil::Slot& slot : record->slots)
    if (!first) first = slot.module;
  if (!first) return nullptr;
  // One module's clock times all the slots.
  const uint32_t now = first->Tick();
  for (int winner = 0; winner < kGmUtilSlots; ++winner) {
    GmUtil::Slot& slot = record->slots[winner];
    if (!slot.module || slot.module->Status() != kStatusConnected) continue;
    if (slot.connectedSince == 0) slot.connectedSince = now;
    // TCP first seen connected at tick 10000 with 5000 required wins from tick 15000 on, unless
    // another slot qualifies earlier. Slots that qualify in the same poll are decided by slot
    // order.
    if (now - slot.connectedSince < slot.required) continue;
    for (int other = 0; other < kGmUtilSlots; ++other)
      if (other != winner) destroySlot(&record->slots[other]);
    releaseAdvertisers(record);
    return slot.module;
  }
  return nullptr;
}

void GmUtilDestroy(GmUtil* record) {
  if (!record) return;
  for (GmUtil::Slot& slot : record->slots) destroySlot(&slot);
  releaseAdvertisers(record);
  record->selection = 0;
  delete record;
}

}  // namespace sootwire
