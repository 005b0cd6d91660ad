/*
 * Queues posted sound events by channel and turns the best of them into pieces handed to the play
 * callback. SNDEVT_Post resolves an id to a definition in a registered bank and stores it in a
 * row, with follow-ups chained behind their primary. SNDEVT_Service picks a primary row by
 * priority and recency, chooses an alternative, fills its slots with group items and plays the
 * resulting playlist. One `engine` object holds all state, while bank and group memory stays the
 * caller's and is also written to. SNDEVT_Init comes first because it wipes that object, and
 * SNDEVT_SetGroupTable comes before SNDEVT_RegisterGroup because it empties the table.
 */
#include "audio/sndevt/sndevt.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "audio/sndevt/sndevt_image.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"

using namespace sndevt;

namespace {

// Bounds the backtracking in fillFrom: a round is one complete filling tried or one slot found
// without candidates.
constexpr int kMostRounds = 200;
constexpr int kMostNextRecords = 32;
constexpr int kMostRecentDraws = 10;
// Item numbers are stored in bytes and 255 marks an empty history place, so the highest usable
// item is 254.
constexpr int kMostGroupItems = 255;

// One queued event. A primary row heads a chain, and its follow-ups hang on it through `next`;
// only primaries compete for being played.
struct Row {
  uint32_t time = 0;
  // Orders rows posted at the same clock value; a higher counter means a later post.
  uint16_t counter = 0;
  bool active = false;
  int8_t channel = 0;
  uint16_t followUp = 0;
  int16_t next = -1;
  const uint8_t* definition = nullptr;
  // Word 0 is the event id, the rest are its arguments.
  int32_t record[SNDEVT_RECORD_WORDS] = {};
};

// `primaryRow` and `lastRow` are head and tail of the chain posted last on the channel; both are
// -1 once that chain is released.
struct ChannelState {
  // Counts primary rows only, so a chain of three rows adds 1.
  int32_t count = 0;
  int32_t lastRow = -1;
  int32_t primaryRow = -1;
  int32_t mode = 0;
  // Points into a bank image, so it must be cleared when that bank goes away.
  const uint8_t* lastPlayed = nullptr;
  int32_t repeats = 0;
};

// A null image marks a free place. The image isn't copied and has to outlive its registration.
struct BankEntry {
  uint8_t* image = nullptr;
  uint32_t bytes = 0;
  int32_t channel = 0;
};

struct SlotChoice {
  int32_t group = -1;  // -1: empty slot
  int32_t item = 0;
  int32_t loop = 0;
};

// The two pointers lead into a bank image and the slots hold places of the group table, so
// removing either kind of data must also drop the playlist.
struct PlaylistEntry {
  const uint8_t* definition;
  const uint8_t* alternative;
  int32_t bankSub;
  int32_t record[SNDEVT_RECORD_WORDS];
  SlotChoice slots[SNDEVT_ENTRY_SLOTS];
};
static_assert(kMostSlots <= SNDEVT_ENTRY_SLOTS, "an alternative's slots fit a playlist entry");

// The default key -1 never matches a search, because keyless draws leave SNDEVT_Random before the
// ring is used.
struct Draw {
  int32_t value = 0;
  int32_t key = -1;
};

struct Engine {
  bool initialised = false;
  // Separate from `servicing`, so a callback running inside a service may still post.
  bool posting = false;
  bool servicing = false;
  bool marking = true;
  SndEvtPlayCallback play = nullptr;
  SndEvtQueryCallback query = nullptr;
  SndEvtNotifyCallback notify = nullptr;
  SndEvtNextRecordCallback next = nullptr;
  SndEvtFilterCallback filter = nullptr;
  SndEvtTimeCallback time = nullptr;
  uint32_t seed = 0;
  uint32_t timeBase = 1;
  // Added to the clock when pickBest judges lifetimes, which shifts the moment a row counts as
  // expired.
  int32_t stepOffset = 0;
  uint32_t sliceSeed = 0;
  PlatformRandom random;
  Draw draws[SNDEVT_RING_DRAWS];
  int32_t drawIndex = 0;
  BankEntry banks[SNDEVT_BANKS];
  int32_t groupCount = 0;
  uint8_t** groups = nullptr;
  Row rows[SNDEVT_QUEUE_ROWS];
  ChannelState channels[SNDEVT_CHANNELS];
  bool anyPost = false;
  uint32_t lastPostTime = 0;
  uint16_t lastCounter = 0;
  PlaylistEntry playlist[SNDEVT_PLAYLIST_ENTRIES];
  int32_t playlistCount = 0;
  int32_t playlistChannel = -1;
};
Engine engine;

// Without a clock all posts get time 0 and only their counters tell which came later.
uint32_t now() { return engine.time ? engine.time() : 0; }

// Scales the upper 16 random bits to 0..n-1: for n 100, bits of 32768 give 100 * 32768 >> 16 = 50.
// An n of 0 or less returns 0 and uses up no random number.
int32_t draw(int32_t n) {
  if (n <= 0) return 0;
  return static_cast<int32_t>((static_cast<uint64_t>(n) * (engine.random.Next() >> 16)) >> 16);
}

bool validRow(int32_t row) { return row >= 0 && row < SNDEVT_QUEUE_ROWS; }
bool validChannel(int32_t channel) { return channel >= 0 && channel < SNDEVT_CHANNELS; }

// The id's top byte is the bank's class, the next its sub number, and the low 16 bits number the
// event within the bank: 0x02030011 is event 0x11 of class 2, sub 3.
const BankEntry* bankOf(uint32_t id) {
  for (const BankEntry& bank : engine.banks)
    if (bank.image && bank.image[8] == (id >> 24 & 0xFF) && bank.image[9] == (id >> 16 & 0xFF)) return &bank;
  return nullptr;
}

bool inImage(const uint8_t* at, const uint8_t* image, uint32_t bytes) {
  return image && at >= image && at < image + bytes;
}

// Rows and playlist entries keep only the definition's address, so the owning bank is found by
// testing which image contains it.
const BankEntry* bankHolding(const uint8_t* definition) {
  for (const BankEntry& bank : engine.banks)
    if (inImage(definition, bank.image, bank.bytes)) return &bank;
  return nullptr;
}

const uint8_t* findDefinition(uint32_t id, const BankEntry** bank) {
  *bank = bankOf(id);
  return *bank ? FindInBank((*bank)->image, id & 0xFFFF) : nullptr;
}

// Returns the place in the group table, not the id; places may be empty, so they are skipped.
int32_t findGroup(uint32_t id) {
  for (int32_t i = 0; i < engine.groupCount; ++i)
    if (engine.groups[i] && GetLE16(engine.groups[i]) == id) return i;
  return -1;
}

// Releases a primary row and the follow-up rows of its chain.
void releaseRow(int32_t row) {
  // Follow-up rows are refused here, so a chain can only be released from its head and the count
  // drops once per chain.
  if (!validRow(row) || !engine.rows[row].active || engine.rows[row].followUp) return;
  ChannelState& channel = engine.channels[engine.rows[row].channel];
  bool forget = false;
  // The step bound ends the walk even if the links should form a ring.
  for (int32_t at = row, steps = 0; validRow(at) && steps < SNDEVT_QUEUE_ROWS; ++steps) {
    Row& r = engine.rows[at];
    if (!r.active) break;
    if (at == channel.primaryRow || at == channel.lastRow) forget = true;
    r.active = false;
    at = r.next;
    r.next = -1;
  }
  // If the released chain was the channel's newest, head and tail are both forgotten; otherwise a
  // later follow-up would attach itself to a dead row.
  if (forget) channel.primaryRow = channel.lastRow = -1;
  channel.count = std::max(0, channel.count - 1);
}

bool isPrimary(const Row& row) { return row.active && !row.followUp; }

// Looks for a free row, then for an expired primary on any channel, then for a primary of the same
// channel whose priority isn't above the new one's. `ownPrimary` keeps a follow-up from pushing
// out the chain it is about to join. Returns -1 if nothing gives way.
int32_t takeRow(int32_t channel, int32_t priority, int32_t ownPrimary) {
  for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i)
    if (!engine.rows[i].active) return i;
  const uint32_t time = now();
  for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i) {
    const Row& row = engine.rows[i];
    // All rows are active at this point, so each has a definition to read.
    const uint32_t lifetime = Definition{row.definition}.Lifetime();
    // Unsigned subtraction keeps the age right when the clock wraps. A lifetime of 0 means the row
    // doesn't expire.
    if (isPrimary(row) && i != ownPrimary && lifetime && time - row.time > lifetime) {
      releaseRow(i);
      return i;
    }
  }
  for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i) {
    const Row& row = engine.rows[i];
    if (isPrimary(row) && row.channel == channel && i != ownPrimary &&
        Definition{row.definition}.Priority() <= priority) {
      releaseRow(i);
      return i;
    }
  }
  return -1;
}

// Stores the record as a new primary or at the tail of the channel's newest chain; returns 1 when
// queued and 0 when dropped.
int32_t post(const int32_t* record) {
  const BankEntry* bank = nullptr;
  const uint8_t* found = findDefinition(static_cast<uint32_t>(record[0]), &bank);
  if (!found) return 0;
  const Definition def{found};
  const int32_t channelNumber = bank->channel;
  ChannelState& channel = engine.channels[channelNumber];
  const bool followUp = (def.Flags() & kFollowUp) != 0;
  int32_t priority = def.Priority();
  // A follow-up needs a chain that is still queued. It takes over the primary's priority and skips
  // the probability draw, since the primary has already passed its own.
  if (followUp) {
    if (!validRow(channel.primaryRow) || !validRow(channel.lastRow)) return 0;
    priority = Definition{engine.rows[channel.primaryRow].definition}.Priority();
  } else if (draw(100) > def.Probability()) {
    return 0;
  }
  const int32_t taken = takeRow(channelNumber, priority, followUp ? channel.primaryRow : -1);
  if (taken < 0) {
    // With no room for a follow-up the whole chain is dropped, so it isn't played with a part
    // missing.
    if (followUp) releaseRow(channel.primaryRow);
    return 0;
  }
  const uint32_t time = now();
  // Posts within one clock value count up from 0, and a new clock value starts again: three posts
  // in the same tick get 0, 1 and 2.
  engine.lastCounter = engine.anyPost && time == engine.lastPostTime ? static_cast<uint16_t>(engine.lastCounter + 1) : 0;
  engine.lastPostTime = time;
  engine.anyPost = true;
  Row& row = engine.rows[taken];
  row.definition = found;
  row.channel = static_cast<int8_t>(channelNumber);
  row.counter = engine.lastCounter;
  row.time = time;
  row.followUp = followUp ? 1 : 0;
  row.next = -1;
  row.active = true;
  std::memcpy(row.record, record, sizeof(row.record));
  if (followUp) {
    // The old tail must be linked before `lastRow` moves on to the new row.
    engine.rows[channel.lastRow].next = static_cast<int16_t>(taken);
  } else {
    ++channel.count;
    channel.primaryRow = taken;
  }
  channel.lastRow = taken;
  return 1;
}

// --- Choosing an alternative and its pieces -------------------------------

struct Fill {
  const int32_t* record;
  Definition def;
  Alternative alt;
  uint64_t lengthLimit;  // in time units; 0: none
  bool shuffle;
  // Carry the first payload byte of an item chosen in one slot to later slots, which can demand
  // the same value or use it as their group id.
  int32_t registers[kMostRegisters];
  bool registerSet[kMostRegisters];
  SlotChoice choice[kMostSlots];
  int32_t rounds;
};

// Start and end are counted in the group's units: 10 to 25 with unit 4 gives 60.
uint32_t itemLength(const Group& group, int item) { return (group.End(item) - group.Start(item)) * group.Unit(); }

bool inHistory(const Group& group, int item) {
  for (int h = 0; h < group.HistoryDepth(); ++h)
    if (group.History()[h] == item) return true;
  return false;
}

// A mask holds an argument position, a lowest and a highest value, both inclusive. Several masks
// on one position must all admit the value; a position without masks admits anything.
bool argumentAllowed(const Definition& def, int position, int32_t value) {
  for (int m = 0; m < def.MaskCount(); ++m) {
    const uint8_t* mask = def.Mask(m);
    if (mask[0] == position && (value < mask[1] || value > mask[2])) return false;
  }
  return true;
}

// Swaps each place, from the last down, with a random one at or before it, so all orders can come
// up.
void shuffleItems(uint8_t* items, int count) {
  for (int i = count - 1; i > 0; --i) std::swap(items[i], items[draw(i + 1)]);
}

// Candidates of a slot in the order they are tried: fresh items before the
// group's recent ones; the first drawn at random, or all shuffled.
int slotCandidates(Fill& fill, int slot, const Group& group, uint8_t* out) {
  const uint8_t reg = fill.alt.Register(slot);
  // The high bit asks this slot's item to match the register; on an own-group slot the same bit
  // means that the slot sets the register instead.
  const bool agrees = (reg & 0x80) && fill.alt.Kind(slot) != kOwnGroup && fill.alt.Kind(slot) != kRegisterGroup;
  uint8_t fresh[kMostGroupItems], recent[kMostGroupItems];
  int freshCount = 0, recentCount = 0;
  for (int i = 0; i < group.Count(); ++i) {
    // Continuation items and those marked used are never offered.
    if (group.Continues(i) || group.Used(i)) continue;
    bool passes = true;
    for (int j = 0; j < group.PayloadBytes() && passes; ++j) {
      // Each payload byte is a bit number in the slot's mask: payload 3 passes only if bit 3
      // (0x08) is set. A zero mask accepts any payload.
      const uint32_t mask = fill.alt.ValueMask(slot, j);
      if (mask && !(mask >> group.Payload(i, j) & 1)) passes = false;
    }
    if (agrees) {
      const int r = reg & 0x7F;
      // A register not set so far puts no demand on the item.
      if (fill.registerSet[r] && (group.PayloadBytes() == 0 || group.Payload(i, 0) != fill.registers[r])) passes = false;
    }
    if (!passes) continue;
    if (inHistory(group, i))
      recent[recentCount++] = static_cast<uint8_t>(i);
    else
      fresh[freshCount++] = static_cast<uint8_t>(i);
  }
  // A length limit may force many items to be tried, so the full order is random then. Without
  // one, normally only the first try matters, and a single swap is enough.
  if (fill.shuffle || fill.lengthLimit) {
    shuffleItems(fresh, freshCount);
    shuffleItems(recent, recentCount);
  } else if (freshCount) {
    std::swap(fresh[0], fresh[draw(freshCount)]);
  } else if (recentCount) {
    std::swap(recent[0], recent[draw(recentCount)]);
  }
  std::memcpy(out, fresh, freshCount);
  std::memcpy(out + freshCount, recent, recentCount);
  return freshCount + recentCount;
}

// Fills the slots depth first: it tries a candidate, recurses into the next slot and moves on to
// the next candidate if the rest can't be filled. `length` is the sum of the items chosen so far,
// tested against the limit only once all slots are filled.
bool fillFrom(Fill& fill, int slot, uint64_t length) {
  if (slot == fill.alt.SlotCount()) {
    ++fill.rounds;
    return !fill.lengthLimit || length <= fill.lengthLimit;
  }
  if (fill.rounds >= kMostRounds) return false;
  const uint8_t kind = fill.alt.Kind(slot);
  if (kind == kEmptySlot) {
    fill.choice[slot] = SlotChoice{};
    return fillFrom(fill, slot + 1, length);
  }
  const uint8_t reg = fill.alt.Register(slot);
  // Held in 64 bits and range-checked below, so a negative or oversized argument finds no group
  // instead of being cut to 16 bits.
  int64_t groupId = fill.alt.SlotGroup(slot);
  if (kind == kRegisterGroup) {
    if (!fill.registerSet[reg & 0x7F]) return false;
    groupId = fill.registers[reg & 0x7F];
  } else if (kind != kOwnGroup) {
    // For these kinds the kind itself is a position in the record, and the argument there is the
    // group id: kind 2 reads record[2].
    groupId = fill.record[kind];
    if (!argumentAllowed(fill.def, kind, fill.record[kind])) return false;
  }
  const int32_t place = groupId >= 0 && groupId <= 0xFFFF ? findGroup(static_cast<uint32_t>(groupId)) : -1;
  if (place < 0) return false;
  const Group group{engine.groups[place]};
  uint8_t candidates[kMostGroupItems];
  const int count = slotCandidates(fill, slot, group, candidates);
  // Dead ends count as rounds too; otherwise a search that never completes a filling would not be
  // bounded.
  if (count == 0) ++fill.rounds;
  const bool sets = kind == kOwnGroup && (reg & 0x80);
  for (int c = 0; c < count && fill.rounds < kMostRounds; ++c) {
    const int item = candidates[c];
    const int r = reg & 0x7F;
    // Saved so that a rejected candidate leaves no register value behind for the next try or for
    // earlier slots.
    const int32_t savedValue = fill.registers[r];
    const bool savedSet = fill.registerSet[r];
    if (sets) {
      // A group without payload sets the register to 0.
      fill.registers[r] = group.PayloadBytes() ? group.Payload(item, 0) : 0;
      fill.registerSet[r] = true;
    }
    fill.choice[slot] = SlotChoice{place, item, fill.alt.LoopOffset(slot)};
    if (fillFrom(fill, slot + 1, length + itemLength(group, item))) return true;
    if (sets) {
      fill.registers[r] = savedValue;
      fill.registerSet[r] = savedSet;
    }
  }
  return false;
}

// Code 0 fits any mode, 1 only mode 2, 2 any mode except 2; other codes fit none.
bool modeAdmits(int code, int mode) {
  switch (code) {
    case 0: return true;
    case 1: return mode == 2;
    case 2: return mode != 2;
    default: return false;
  }
}

// The alternatives in trying order: weighted ones by repeated weighted draws
// without replacement, then the unweighted in stored order.
int orderAlternatives(const Definition& def, uint8_t* order) {
  // With weights 3, 1 and 0 the first draw is from 4: a 3 passes over the first (3 - 3 = 0) and
  // picks the second. The first follows from the remaining 3, and the unweighted third comes last.
  int weights[256];
  int count = 0, total = 0;
  for (int a = 0; a < def.AlternativeCount(); ++a) {
    weights[a] = Alternative{def.Alternative(a)}.Weight();
    total += weights[a];
  }
  int remaining = total;
  while (remaining > 0) {
    int pick = draw(remaining);
    for (int a = 0; a < def.AlternativeCount(); ++a) {
      if (weights[a] <= 0) continue;
      if (pick < weights[a]) {
        order[count++] = static_cast<uint8_t>(a);
        remaining -= weights[a];
        // -1 marks an alternative as already placed and keeps it apart from a true weight of 0 in
        // the last loop.
        weights[a] = -1;
        break;
      }
      pick -= weights[a];
    }
  }
  for (int a = 0; a < def.AlternativeCount(); ++a)
    if (weights[a] == 0) order[count++] = static_cast<uint8_t>(a);
  return count;
}

// Tests the alternatives in drawn order and appends the first one that can be filled to the
// playlist. On failure the playlist is unchanged, so the caller can offer another record.
bool tryRecord(const int32_t* record, const uint8_t* definition, int32_t channelNumber) {
  const BankEntry* bank = bankHolding(definition);
  if (!bank) return false;
  const Definition def{definition};
  const ChannelState& channel = engine.channels[channelNumber];
  if (engine.playlistCount >= SNDEVT_PLAYLIST_ENTRIES) return false;
  // A playlist belongs to one channel until it is played.
  if (engine.playlistCount && engine.playlistChannel != channelNumber) return false;
  int mode = channel.mode;
  // Mode 1 applies only to definitions flagged for it; the others are treated as mode 0 and get no
  // length limit.
  if (mode == 1 && !(def.Flags() & kModeSensitive)) mode = 0;
  const uint64_t limit = mode ? GetLE16(bank->image + 20) : 0;
  uint8_t passed = 0, unknown = 0;
  if (engine.query) {
    // Conditions are asked in order of the argument they test. Those without an argument (position
    // 0) come last, in the extra pass where position equals the record size; that pass supplies 0
    // rather than reading past the record.
    for (int position = 1; position <= SNDEVT_RECORD_WORDS; ++position)
      for (int k = 0; k < def.ConditionCount(); ++k) {
        const uint8_t* entry = def.Condition(k);
        const bool here = position == SNDEVT_RECORD_WORDS ? entry[1] == 0 : entry[1] == position;
        if (!here) continue;
        const int32_t value = position == SNDEVT_RECORD_WORDS ? 0 : record[position];
        const int32_t answer = engine.query(record, entry[0], value, entry[2]);
        // Condition 0 is the top bit: condition 2 sets 0x80 >> 2 = 0x20. A negative answer means
        // unknown, and 0 leaves both bits clear, which counts as not passed.
        if (answer == 1) passed |= static_cast<uint8_t>(0x80 >> k);
        if (answer < 0) unknown |= static_cast<uint8_t>(0x80 >> k);
      }
  } else if (def.ConditionCount()) {
    // Without a query callback all conditions are unknown: for 3, the low byte of 0xFF00 >> 3 is
    // 0xE0, the top three bits.
    unknown = static_cast<uint8_t>(0xFF00 >> def.ConditionCount());
  }
  // Collects which arguments are present, one bit per position from bit 0. Code 1 counts a value
  // other than 0 as present, code 2 a value other than -1.
  uint32_t formed = 0;
  if (def.Flags() & kExactMask)
    for (int position = 1; position <= SNDEVT_RECORD_WORDS; ++position) {
      const int32_t value = position < SNDEVT_RECORD_WORDS ? record[position] : 0;
      const int code = def.ExactCode(position);
      if ((code == 1 && value != 0) || (code == 2 && value != -1)) formed |= 1u << (position - 1);
    }
  uint8_t order[256];
  const int count = orderAlternatives(def, order);
  for (int o = 0; o < count; ++o) {
    const Alternative alt{def.Alternative(order[o])};
    // The draw is 0 to 99, so a probability of 100 always passes and 0 never does.
    if (draw(100) >= alt.Probability()) continue;
    // Unknown conditions are taken out of the test and so can't rule an alternative out: tested
    // 0xC0 with unknown 0x40 compares only 0x80.
    const uint8_t tested = alt.Tested() & static_cast<uint8_t>(~unknown);
    if ((passed & tested) != (alt.Required() & tested)) continue;
    if ((def.Flags() & kExactMask) && alt.ExactMask() != formed) continue;
    if (!modeAdmits(alt.ModeCode(), mode)) continue;
    // The bank's limit is in hundredths of the time base: 250 with a base of 1000 allows 2500
    // units. Registers and choices start empty for each alternative.
    Fill fill{record, def, alt, limit * engine.timeBase / 100, alt.Shuffle(), {}, {}, {}, 0};
    if (!fillFrom(fill, 0, 0)) continue;
    PlaylistEntry& entry = engine.playlist[engine.playlistCount++];
    entry.definition = definition;
    entry.alternative = alt.p;
    entry.bankSub = bank->image[9];
    std::memcpy(entry.record, record, sizeof(entry.record));
    // Places beyond the alternative's slots are emptied, since the entry may still hold choices of
    // an earlier playlist.
    for (int s = 0; s < SNDEVT_ENTRY_SLOTS; ++s) entry.slots[s] = s < alt.SlotCount() ? fill.choice[s] : SlotChoice{};
    engine.playlistChannel = channelNumber;
    return true;
  }
  return false;
}

// Adds one entry for the record, or for a substitute offered by the next-record callback when the
// record itself can't be filled.
bool build(const int32_t* record, const uint8_t* definition, int32_t channelNumber) {
  const ChannelState& channel = engine.channels[channelNumber];
  const Definition def{definition};
  // Reaching the repeat limit ends the attempt at once, without asking for substitutes.
  if (def.RepeatLimit() && channel.lastPlayed == definition && channel.repeats >= def.RepeatLimit()) return false;
  if (tryRecord(record, definition, channelNumber)) return true;
  if (!engine.next) return false;
  for (int32_t n = 0; n < kMostNextRecords; ++n) {
    int32_t offered[SNDEVT_RECORD_WORDS] = {};
    // A negative return means nothing was offered, 0 that this record is the last, and a positive
    // value that more may follow.
    const int32_t more = engine.next(n, offered);
    if (more < 0) break;
    const BankEntry* bank = nullptr;
    const uint8_t* found = findDefinition(static_cast<uint32_t>(offered[0]), &bank);
    // A substitute must belong to a bank on the same channel, because the playlist serves only
    // one.
    if (found && bank->channel == channelNumber && tryRecord(offered, found, channelNumber)) return true;
    if (more == 0) break;
  }
  return false;
}

// The history is a ring inside the group's own memory: with depth 3 the index runs 0, 1, 2, 0, and
// the oldest item is overwritten.
void pushHistory(const Group& group, int item) {
  if (!group.HistoryDepth()) return;
  uint8_t& index = group.HistoryIndex();
  group.History()[index % group.HistoryDepth()] = static_cast<uint8_t>(item);
  index = static_cast<uint8_t>((index + 1) % group.HistoryDepth());
}

// Reports what is about to be played: first the arguments that named a group for one of the slots,
// then the payload values of the chosen items that are linked to a condition.
void notifyEntry(const PlaylistEntry& entry) {
  const Definition def{entry.definition};
  const Alternative alt{entry.alternative};
  for (int k = 0; k < def.ConditionCount(); ++k) {
    const uint8_t* condition = def.Condition(k);
    if ((condition[2] != 0 && condition[2] != 3) || condition[1] == 0) continue;
    bool used = false;
    for (int s = 0; s < alt.SlotCount(); ++s) used = used || alt.Kind(s) == condition[1];
    if (used) engine.notify(entry.record, condition[0], entry.record[condition[1]], entry.bankSub);
  }
  for (int s = 0; s < alt.SlotCount(); ++s) {
    const SlotChoice& choice = entry.slots[s];
    if (choice.group < 0) continue;
    const Group group{engine.groups[choice.group]};
    for (int j = 0; j < 4; ++j) {
      // 255 means no link. The payload value is reported as a single bit, so payload 3 goes out as
      // 8.
      const uint8_t link = alt.Link(s, j);
      if (link == 255 || j >= group.PayloadBytes()) continue;
      engine.notify(entry.record, def.Condition(link)[0], 1 << group.Payload(choice.item, j), entry.bankSub);
    }
  }
}

// Sends each chosen item to the play callback, slot by slot, and empties the playlist. Returns the
// total length in hundredths of the time base, or 0 if there was nothing to play: 1500 units at a
// base of 1000 return 150.
int32_t playPlaylist() {
  if (!engine.playlistCount) return 0;
  const int32_t channelNumber = engine.playlistChannel;
  uint64_t total = 0;
  for (int e = 0; e < engine.playlistCount; ++e) {
    const PlaylistEntry& entry = engine.playlist[e];
    if (engine.notify) notifyEntry(entry);
    for (const SlotChoice& choice : entry.slots) {
      if (choice.group < 0 || choice.group >= engine.groupCount || !engine.groups[choice.group]) continue;
      const Group group{engine.groups[choice.group]};
      // A marked item is no longer offered by slotCandidates; with marking off the item stays
      // available.
      if (group.KeepsUsed() && engine.marking) group.UsedBits()[choice.item / 8] |= static_cast<uint8_t>(1 << choice.item % 8);
      SndEvtPiece piece{};
      piece.groupPlace = choice.group;
      // The loop offset moves the start by whole lengths of the group: start 10, unit 4, total 100
      // and loop 2 give 40 + 800 = 840.
      piece.start = group.Start(choice.item) * group.Unit() + static_cast<uint32_t>(choice.loop) * group.Total() * group.Unit();
      piece.length = itemLength(group, choice.item);
      piece.id = static_cast<uint32_t>(entry.record[0]);
      piece.bankSub = entry.bankSub;
      piece.groupSecondId = group.SecondId();
      piece.channel = channelNumber;
      piece.item = choice.item;
      total += piece.length;
      if (engine.play) engine.play(piece);
      pushHistory(group, choice.item);
    }
  }
  ChannelState& channel = engine.channels[channelNumber];
  const uint8_t* first = engine.playlist[0].definition;
  // Only the first entry's definition counts for the repeat limit and the follow list; a different
  // one restarts the count at 1.
  channel.repeats = channel.lastPlayed == first ? channel.repeats + 1 : 1;
  channel.lastPlayed = first;
  engine.playlistCount = 0;
  engine.playlistChannel = -1;
  return static_cast<int32_t>(total * 100 / engine.timeBase);
}

bool inFollowList(const Definition& last, uint32_t number) {
  for (int i = 0; i < last.FollowCount(); ++i)
    if (last.Follow(i) == number) return true;
  return false;
}

// Releases expired primaries, then looks for the best one. If the last played event has a follow
// list, a first pass admits only events on it; a second pass over all runs if that finds nothing.
// Returns -1 when no row qualifies.
int32_t pickBest(int32_t channelNumber) {
  const ChannelState& channel = engine.channels[channelNumber];
  // Signed 64 bits, so a negative step offset can't wrap the age around to a huge value.
  const int64_t time = static_cast<int64_t>(now()) + engine.stepOffset;
  for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i) {
    const Row& row = engine.rows[i];
    if (!isPrimary(row) || row.channel != channelNumber) continue;
    const uint32_t lifetime = Definition{row.definition}.Lifetime();
    if (lifetime && time - static_cast<int64_t>(row.time) > lifetime) releaseRow(i);
  }
  const bool following = channel.lastPlayed && (Definition{channel.lastPlayed}.Flags() & kHasFollowList);
  for (int pass = following ? 0 : 1; pass < 2; ++pass) {
    int32_t best = -1;
    for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i) {
      const Row& row = engine.rows[i];
      if (!isPrimary(row) || row.channel != channelNumber) continue;
      const Definition def{row.definition};
      if (pass == 0 && !inFollowList(Definition{channel.lastPlayed}, def.Number())) continue;
      if (channel.mode == 1 && (def.Flags() & kModeSensitive)) {
        const BankEntry* bank = bankHolding(row.definition);
        // In mode 1 flagged events below the bank's minimum priority are passed over but stay
        // queued.
        if (bank && def.Priority() < static_cast<int32_t>(GetLE16(bank->image + 22))) continue;
      }
      if (best < 0) {
        best = i;
        continue;
      }
      const Row& held = engine.rows[best];
      const int32_t heldPriority = Definition{held.definition}.Priority();
      // Higher priority wins, then the later time, then the higher counter. Of two events with
      // priority 5 posted at times 100 and 120, the one from 120 is taken.
      if (def.Priority() != heldPriority) {
        if (def.Priority() > heldPriority) best = i;
      } else if (row.time != held.time) {
        if (row.time > held.time) best = i;
      } else if (row.counter > held.counter) {
        best = i;
      }
    }
    if (best >= 0) return best;
  }
  return -1;
}

bool postedBefore(const Row& row, const Row& than) {
  return row.time < than.time || (row.time == than.time && row.counter < than.counter);
}

// Plays a playlist already waiting for this channel; otherwise it goes through queued events until
// one yields something to play. Each round releases the event it tried, so the queue shrinks.
int32_t service(int32_t channelNumber) {
  if (engine.playlistCount && engine.playlistChannel == channelNumber) return playPlaylist();
  while (engine.channels[channelNumber].count > 0) {
    const int32_t best = pickBest(channelNumber);
    if (best < 0) break;
    Row& row = engine.rows[best];
    if (engine.filter && engine.filter(row.record) != 1) {
      // A refused event is dropped for good, and the next best gets its turn.
      releaseRow(best);
      continue;
    }
    // Older primaries are dropped along with the choice, unless their definition is flagged to
    // outlast a later event. This happens even if the chosen event can't be built afterwards.
    for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i) {
      const Row& other = engine.rows[i];
      if (i != best && isPrimary(other) && other.channel == channelNumber && postedBefore(other, row) &&
          !(Definition{other.definition}.Flags() & kKeptByLaterEvent))
        releaseRow(i);
    }
    engine.playlistCount = 0;
    if (build(row.record, row.definition, channelNumber)) {
      // Follow-ups extend the playlist in posting order and stop at the first that can't be built;
      // what was built before it is still played.
      for (int32_t at = row.next, steps = 0; validRow(at) && steps < SNDEVT_QUEUE_ROWS; at = engine.rows[at].next, ++steps)
        if (!engine.rows[at].active || !build(engine.rows[at].record, engine.rows[at].definition, channelNumber)) break;
    }
    // Released before playing, so a post made from the play callback finds these rows free.
    releaseRow(best);
    if (engine.playlistCount) return playPlaylist();
  }
  return 0;
}

// Forgets every queued row, played event and playlist entry that reads the image.
void forgetImage(const uint8_t* image, uint32_t bytes) {
  // Primaries go through releaseRow, which also keeps the channel's count and newest-chain fields
  // right.
  for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i)
    if (isPrimary(engine.rows[i]) && inImage(engine.rows[i].definition, image, bytes)) releaseRow(i);
  for (int32_t i = 0; i < SNDEVT_QUEUE_ROWS; ++i)
    if (engine.rows[i].active && inImage(engine.rows[i].definition, image, bytes)) engine.rows[i] = Row{};
  for (ChannelState& channel : engine.channels)
    if (inImage(channel.lastPlayed, image, bytes)) channel.lastPlayed = nullptr;
  // One entry reading the image empties the whole playlist, not just that entry.
  for (int e = 0; e < engine.playlistCount; ++e)
    if (inImage(engine.playlist[e].definition, image, bytes)) engine.playlistCount = 0;
}

// Makes one slice of the group unavailable by marking its items used, after clearing the earlier
// marks. With 10 items, 3 slices and seed 4, k is 1 and items 3, 4 and 5 are marked. A group
// without slices keeps its marks.
void markSlices(const Group& group) {
  const int slices = group.SliceCount();
  if (!slices) return;
  std::memset(group.UsedBits(), 0, (group.Count() + 7) / 8);
  const int k = static_cast<int>(engine.sliceSeed % static_cast<uint32_t>(slices));
  for (int i = group.Count() * k / slices; i < group.Count() * (k + 1) / slices; ++i)
    group.UsedBits()[i / 8] |= static_cast<uint8_t>(1 << i % 8);
}

}  // namespace

// Resets everything, including callbacks, banks, groups and the marking switch, so setup calls
// must follow it.
void SNDEVT_Init(SndEvtPlayCallback play, uint32_t seed, uint32_t timeBase) {
  engine = Engine{};
  engine.play = play;
  engine.seed = seed;
  // The time base is a divisor when lengths are returned, so 0 becomes 1.
  engine.timeBase = timeBase ? timeBase : 1;
  // Repeats a 16-bit seed in both halves of the word: 0x1234 becomes 0x12341234.
  engine.random.Seed(seed * 65537u);
  engine.initialised = true;
}

// Only lets go of the caller's images and groups; freeing them is left to the caller.
void SNDEVT_Shutdown() {
  if (!engine.initialised) return;
  engine.initialised = false;
  engine.play = nullptr;
  engine.query = nullptr;
  engine.notify = nullptr;
  engine.next = nullptr;
  engine.filter = nullptr;
  engine.time = nullptr;
  engine.groups = nullptr;
  engine.groupCount = 0;
  for (BankEntry& bank : engine.banks) bank = BankEntry{};
  for (Row& row : engine.rows) row = Row{};
  for (ChannelState& channel : engine.channels) channel = ChannelState{};
  engine.playlistCount = 0;
}

bool SNDEVT_IsInitialised() { return engine.initialised; }

void SNDEVT_SetQueryCallbacks(SndEvtQueryCallback query, SndEvtNotifyCallback notify) {
  if (!engine.initialised) return;
  engine.query = query;
  engine.notify = notify;
}

void SNDEVT_SetNextRecordCallback(SndEvtNextRecordCallback next) {
  if (engine.initialised) engine.next = next;
}

void SNDEVT_SetFilterCallback(SndEvtFilterCallback filter) {
  if (engine.initialised) engine.filter = filter;
}

void SNDEVT_SetTimeCallback(SndEvtTimeCallback time) {
  if (engine.initialised) engine.time = time;
}

void SNDEVT_SetStepOffset(int32_t offset) {
  if (engine.initialised) engine.stepOffset = offset;
}

void SNDEVT_SetMarking(bool on) { engine.marking = on; }

// Adds the image to a free place after checking it. Class and sub must be unique, since an id is
// resolved by them alone. Returns 1, or 0 when refused.
int32_t SNDEVT_RegisterBankOn(uint8_t* image, uint32_t bytes, int32_t channel) {
  if (!engine.initialised || !validChannel(channel)) {
    PRINT_print(PRINT_GENERAL, "SNDEVT_RegisterBankOn - engine not initialised or channel %d out of range\n", channel);
    return 0;
  }
  if (!CheckBank(image, bytes, "SNDEVT_RegisterBankOn")) return 0;
  BankEntry* free = nullptr;
  for (BankEntry& bank : engine.banks) {
    if (bank.image && bank.image[8] == image[8] && bank.image[9] == image[9]) {
      PRINT_print(PRINT_GENERAL, "SNDEVT_RegisterBankOn - class %u sub %u is registered already\n", image[8], image[9]);
      return 0;
    }
    if (!bank.image && !free) free = &bank;
  }
  if (!free) {
    PRINT_print(PRINT_GENERAL, "SNDEVT_RegisterBankOn - the bank table is full\n");
    return 0;
  }
  *free = BankEntry{image, bytes, channel};
  // Sets the choice bytes of all banks on this channel to 255, not just the new one's, so the
  // images must be writable.
  for (BankEntry& bank : engine.banks)
    if (bank.image && bank.channel == channel) {
      uint32_t count = 0;
      uint8_t* choices = ChoiceBytes(bank.image, &count);
      std::memset(choices, 255, count);
    }
  return 1;
}

int32_t SNDEVT_RegisterBank(uint8_t* image, uint32_t bytes) { return SNDEVT_RegisterBankOn(image, bytes, 0); }

void SNDEVT_UnregisterBank(const uint8_t* image, int32_t channel) {
  for (BankEntry& bank : engine.banks)
    if (image && bank.image == image && bank.channel == channel) {
      // Must run while the entry still holds the image's size, as queued rows and playlist entries
      // are matched by address range.
      forgetImage(image, bank.bytes);
      bank = BankEntry{};
    }
}

// Uses the caller's array directly and sets its pointers to null, so groups registered earlier are
// gone. The playlist is dropped because it refers to places in the old table.
void SNDEVT_SetGroupTable(int32_t count, uint8_t** groups) {
  if (!engine.initialised) return;
  engine.playlistCount = 0;
  engine.groupCount = groups && count > 0 ? count : 0;
  engine.groups = engine.groupCount ? groups : nullptr;
  for (int32_t i = 0; i < engine.groupCount; ++i) engine.groups[i] = nullptr;
}

// Returns the group's place, or -1. The group must come with a fresh history: index 0 and all
// places 255, the mark for empty.
int32_t SNDEVT_RegisterGroup(uint8_t* group, uint32_t bytes) {
  if (!engine.initialised || !engine.groups) return -1;
  if (!CheckGroup(group, bytes, "SNDEVT_RegisterGroup")) return -1;
  const Group view{group};
  bool empty = view.HistoryIndex() == 0;
  for (int h = 0; h < view.HistoryDepth(); ++h) empty = empty && view.History()[h] == 255;
  if (!empty) {
    PRINT_print(PRINT_GENERAL, "SNDEVT_RegisterGroup - group %u has a history already\n", view.Id());
    return -1;
  }
  for (int32_t i = 0; i < engine.groupCount; ++i)
    if (!engine.groups[i]) {
      engine.groups[i] = group;
      markSlices(view);
      return i;
    }
  PRINT_print(PRINT_GENERAL, "SNDEVT_RegisterGroup - the group table is full\n");
  return -1;
}

// Drops the playlist if it uses this group. The other places keep their numbers, and this one can
// be taken by a later registration.
void SNDEVT_UnregisterGroup(int32_t place) {
  if (place < 0 || place >= engine.groupCount) return;
  for (int e = 0; e < engine.playlistCount; ++e)
    for (const SlotChoice& choice : engine.playlist[e].slots)
      if (choice.group == place) engine.playlistCount = 0;
  engine.groups[place] = nullptr;
}

uint8_t* SNDEVT_GetGroup(int32_t place) {
  return place >= 0 && place < engine.groupCount ? engine.groups[place] : nullptr;
}

// Marks all registered groups anew; a sliced group thereby loses the used marks it gathered while
// playing.
void SNDEVT_SetSliceSeed(uint32_t seed) {
  engine.sliceSeed = seed;
  for (int32_t i = 0; i < engine.groupCount; ++i)
    if (engine.groups[i]) markSlices(Group{engine.groups[i]});
}

// The flag refuses a post made from the clock callback while another post is under way.
int32_t SNDEVT_Post(const int32_t* record) {
  if (!engine.initialised || engine.posting || !record) return 0;
  engine.posting = true;
  const int32_t result = post(record);
  engine.posting = false;
  return result;
}

// Arguments not given stay 0, and values beyond the record's room are left unread. The list must
// hold at least the clamped count of 32-bit integers.
int32_t SNDEVT_PostList(uint32_t id, int32_t count, va_list values) {
  int32_t record[SNDEVT_RECORD_WORDS] = {};
  record[0] = static_cast<int32_t>(id);
  count = std::clamp(count, 0, SNDEVT_MOST_VALUES);
  for (int32_t i = 0; i < count; ++i) record[1 + i] = va_arg(values, int32_t);
  return SNDEVT_Post(record);
}

int32_t SNDEVT_PostArgs(uint32_t id, int32_t count, ...) {
  va_list values;
  va_start(values, count);
  const int32_t posted = SNDEVT_PostList(id, count, values);
  va_end(values);
  return posted;
}

SndEvtPostCallback SNDEVT_GetPostCallback() { return engine.initialised ? &SNDEVT_PostArgs : nullptr; }

// Returns the length played in hundredths of the time base, or 0. The flag makes a nested call
// from a callback return 0, as it would alter the playlist being worked on.
int32_t SNDEVT_Service(int32_t channel) {
  if (!engine.initialised || engine.servicing || !validChannel(channel)) return 0;
  engine.servicing = true;
  const int32_t result = service(channel);
  engine.servicing = false;
  return result;
}

// Plays the row posted last on the channel, which may be a follow-up, without the filter or the
// choice by priority. Its whole chain is released, while other queued events stay.
int32_t SNDEVT_PlayLast(int32_t channelNumber) {
  if (!engine.initialised || engine.servicing || !validChannel(channelNumber)) return 0;
  ChannelState& channel = engine.channels[channelNumber];
  if (!validRow(channel.primaryRow) || !validRow(channel.lastRow)) return 0;
  engine.servicing = true;
  engine.playlistCount = 0;
  const Row& last = engine.rows[channel.lastRow];
  build(last.record, last.definition, channelNumber);
  releaseRow(channel.primaryRow);
  const int32_t result = playPlaylist();
  engine.servicing = false;
  return result;
}

// Empties the queue and the playlist but keeps channel modes, callbacks, banks and groups; history
// and used marks inside the groups also remain.
void SNDEVT_Reset() {
  for (Row& row : engine.rows) row = Row{};
  for (ChannelState& channel : engine.channels) {
    const int32_t mode = channel.mode;
    channel = ChannelState{};
    channel.mode = mode;
  }
  engine.playlistCount = 0;
}

void SNDEVT_SetChannelMode(int32_t mode, int32_t channel) {
  if (validChannel(channel)) engine.channels[channel].mode = mode;
}

// Counts chains, not their follow-up rows.
int32_t SNDEVT_QueuedCount(int32_t channel) { return validChannel(channel) ? engine.channels[channel].count : 0; }

const uint8_t* SNDEVT_FindDefinition(uint32_t id) {
  const BankEntry* bank = nullptr;
  return findDefinition(id, &bank);
}

int32_t SNDEVT_FindChannel(uint32_t id) {
  const BankEntry* bank = bankOf(id);
  return bank ? bank->channel : -1;
}

// Draws 0 to n-1 and avoids the key's latest min(n / 2, 10) draws: for n 6 the last 3 values are
// redrawn. With key -1 it is a plain draw that leaves no trace.
int32_t SNDEVT_Random(int32_t n, int32_t key) {
  if (n <= 0) return 0;
  if (key == -1) return draw(n);
  const int recent = std::min(n / 2, kMostRecentDraws);
  int32_t taken = -1, takenAge = -1;
  for (int t = 0; t < SNDEVT_RING_DRAWS; ++t) {
    const int32_t candidate = draw(n);
    int age = -1;  // -1: not among the key's recent draws
    // Walks back from the newest draw, counting only those of this key; age 0 is the key's latest
    // value. The ring is shared, so other keys can push older draws out.
    for (int back = 1, seen = 0; back <= SNDEVT_RING_DRAWS && seen < recent; ++back) {
      const Draw& d = engine.draws[(engine.drawIndex - back + SNDEVT_RING_DRAWS) % SNDEVT_RING_DRAWS];
      if (d.key != key) continue;
      if (d.value == candidate) {
        age = seen;
        break;
      }
      ++seen;
    }
    if (age < 0) {
      taken = candidate;
      break;
    }
    // If no try is fresh, the repeated value drawn longest ago is kept as the fallback.
    if (age > takenAge) {
      taken = candidate;
      takenAge = age;
    }
  }
  engine.draws[engine.drawIndex] = Draw{taken, key};
  engine.drawIndex = (engine.drawIndex + 1) % SNDEVT_RING_DRAWS;
  return taken;
}
