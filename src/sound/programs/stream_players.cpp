// Stream players: a pool of stream channels that the stream kinds of player
// objects take by priority. Kind 1 plays one segment of the bank's stream
// file; kind 2 plays an intro and then repeats a part for as long as it
// plays. The service queues the segments with the library lock left, so the
// file work never holds up the mix, and defers the programs meanwhile.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/core/state.h"
#include "sound/programs/player_kinds.h"
#include "sound/programs/programs.h"
#include "sound/streams/streams.h"

namespace {

constexpr int kRequests = 3;
constexpr int kPacketSlots = 45;
constexpr int kIntroPrebufferMs = 1000;
constexpr int kParameterCount = 9;
// A pool holds at most 128 players, because the low 7 bits of a handle have to name the record.
// The mask below keeps a handle to 30 bits, so as an int32_t it stays non-negative and can share a
// return value with error codes.
constexpr uint32_t kNumberBits = 0x7F;
constexpr uint32_t kHandleBits = 0x3FFFFFFF;
constexpr size_t kPathBytes = 64;
// Indexed by the parameter numbers that applyParameter switches on. A number that the object does
// not list keeps its value from here, so volume (2) starts at 0x7FFF, which levelOf turns into the
// full 127.
constexpr int32_t kDefaults[kParameterCount] = {4096, 4096, 0x7FFF, 0, 0, 0, 0xFFFF, 0, 0x7FFF};

struct StreamPlayer {
  StreamPlayer* next;
  StreamPlayer* previous;
  uint32_t handle;  // generation above the number in the low 7 bits
  int priority;
  // Start order from pool.stamps; among equal priorities takePlayer gives up the oldest.
  uint32_t stamp;
  int channel;
  // Stays -1 until the intro has been accepted. The service repeats the second part while this is
  // 0 or more, so a kind 1 player never enters that loop.
  int32_t request;  // the intro's request handle of a looping player
  // The player's own copy of the bank's name, cut to 63 characters and a terminator.
  char path[kPathBytes];
  uint32_t base;
  bool active;
  bool started;
  SndCandidate candidate;
  int32_t parameters[kParameterCount];
};

// Null players means that no pool is set up. Once SND_streaminit has finished, a player is in
// exactly one of the two lists, and its active flag says which.
struct Pool {
  StreamPlayer* players = nullptr;
  int count = 0;
  StreamPlayer* free = nullptr;
  StreamPlayer* active = nullptr;
  uint32_t stamps = 0;
};
Pool pool;

// The head passed in must be that of the list p is in: a p without a predecessor overwrites it.
void unlink(StreamPlayer*& head, StreamPlayer* p) {
  (p->previous ? p->previous->next : head) = p->next;
  if (p->next) p->next->previous = p->previous;
  p->next = p->previous = nullptr;
}
void push(StreamPlayer*& head, StreamPlayer* p) {
  p->previous = nullptr;
  p->next = head;
  if (head) head->previous = p;
  head = p;
}

// Finds the record by number, then compares the whole handle, so that a handle from an earlier use
// fails. Handle 0x85 names record 5; once that record is taken again it holds 0x105 and 0x85 gives
// null. The active test is needed as well, because a freed player keeps its handle until it is
// next taken.
StreamPlayer* playerOf(int32_t handle) {
  if (handle < 0 || !pool.players) return nullptr;
  const auto number = static_cast<int>(static_cast<uint32_t>(handle) & kNumberBits);
  if (number >= pool.count) return nullptr;
  StreamPlayer* p = &pool.players[number];
  return p->active && p->handle == static_cast<uint32_t>(handle) ? p : nullptr;
}

// Stops the channel and gives the player back to the free list.
void freePlayer(StreamPlayer* p) {
  SND_streamstop(p->channel);
  unlink(pool.active, p);
  push(pool.free, p);
  p->active = p->started = false;
}

// The free list first, else the active player of the lowest priority below
// the candidate's (the oldest of equals), which is stopped; null for none.
StreamPlayer* takePlayer(int priority) {
  StreamPlayer* taken = pool.free;
  if (!taken) {
    // Only strictly lower priorities qualify, so an equal candidate cannot push out a playing one.
    // The signed difference keeps the age order when the stamps wrap: 0xFFFFFFFE against 2 gives
    // -4, so the first counts as older.
    for (StreamPlayer* p = pool.active; p; p = p->next)
      if (p->priority < priority &&
          (!taken || p->priority < taken->priority ||
           (p->priority == taken->priority && static_cast<int32_t>(p->stamp - taken->stamp) < 0)))
        taken = p;
    if (!taken) return nullptr;
    // Going through the free list lets the unlink below serve both a free player and one taken
    // from another sound.
    freePlayer(taken);
  }
  unlink(pool.free, taken);
  push(pool.active, taken);
  taken->active = true;
  // Adding 0x80 raises the generation and leaves the number alone: 0x05 becomes 0x85, then 0x105.
  // The handles of the previous use stop matching here.
  taken->handle = (taken->handle + kNumberBits + 1) & kHandleBits;
  return taken;
}

// Brings a 16-bit style value to the 0 to 127 range: 0x4000 gives 64, and negative values give 0.
int levelOf(int32_t value) { return std::clamp(value / 256, 0, 127); }

// Passes parameter number n of the player to its channel.
void applyParameter(const StreamPlayer& p, int n) {
  // The stored value stays as the program gave it; clamping happens only on the way to the
  // channel.
  const int32_t v = p.parameters[n];
  switch (n) {
    case 0: SND_streampitch(p.channel, std::clamp(v, 0, 0xFFFF)); break;
    case 1: SND_streamtimestretch(p.channel, std::clamp(v, 0, 0xFFFF)); break;
    case 2: SND_streamvolume(p.channel, levelOf(std::clamp(v, 0, 0x7FFF))); break;
    // The direction call takes both values at once, so a change of either number sends the pair.
    case 3:
    case 4: SND_streamdirection(p.channel, std::clamp(p.parameters[3], 0, 0xFFFF), std::clamp(p.parameters[4], -0x4000, 0x3FFF)); break;
    case 5: SND_streamsend(p.channel, levelOf(v)); break;
    case 6: SND_streamlowpass(p.channel, std::clamp(v, 0, 0xFFFF)); break;
    case 7: SND_streamhighpass(p.channel, std::clamp(v, 0, 0xFFFF)); break;
    case 8: SND_streamdry(p.channel, levelOf(v)); break;
    default: break;
  }
}

// The two report words sit directly behind the last parameter entry, so their place depends on the
// object's parameter count.
void writeReport(SndPlayer& player, int32_t position, int32_t remaining) {
  if (!player.object.reportFlag) return;
  const uint32_t outputs = SND_playerentry(player.object.parameterCount);
  player.block.put(outputs, position);
  player.block.put(outputs + 4, remaining);
}

// Takes and fills a player but queues no sound: started is still false here, and playerService
// queues the first segment on its next pass. The file work therefore stays out of the program's
// call.
int32_t streamStart(SndPlayer& player, const SndCandidate& chosen) {
  StreamPlayer* p = takePlayer(chosen.priority);
  if (!p) {
    PRINT_print(SND_PRINT, "SND_playerupdate - no stream player below priority %d\n", chosen.priority);
    return SNDERR_NOFREE;
  }
  p->priority = chosen.priority;
  p->stamp = pool.stamps++;
  p->candidate = chosen;
  p->request = -1;
  const SndBank* bank = player.instance().bank;
  const char* name = bank && bank->name ? bank->name.get() : "";
  std::snprintf(p->path, sizeof p->path, "%s", name);
  p->base = bank ? static_cast<uint32_t>(bank->value) : 0;
  std::copy(std::begin(kDefaults), std::end(kDefaults), p->parameters);
  // In an entry, byte 0 is the parameter number, offset 8 the current value and offset 4 the value
  // last passed on. Copying 8 to 4 here lets streamPoll send later changes only. If a number is
  // listed twice, the later entry wins.
  for (int i = 0; i < player.object.parameterCount; ++i) {
    const int n = player.block.byte(SND_playerentry(i));
    const int32_t value = player.block.get(SND_playerentry(i) + 8);
    player.block.put(SND_playerentry(i) + 4, value);
    if (n < kParameterCount) p->parameters[n] = value;
  }
  // All nine are sent, not just the listed ones, since the channel has served other players before
  // and their settings must not carry over.
  for (int n = 0; n < kParameterCount; ++n) applyParameter(*p, n);
  // Until streamPoll has a real position, the program reads 0 played and the largest possible
  // remainder.
  writeReport(player, 0, INT32_MAX);
  return static_cast<int32_t>(p->handle);
}

void streamStop(SndPlayer& player) {
  if (StreamPlayer* p = playerOf(player.object.handle)) freePlayer(p);
}

// Silences the channel without stopping it: the player stays active and keeps its place in the
// pool until streamStop, its end or a higher priority frees it. The stored parameters are
// untouched, so a later update can raise volume and pitch again.
void streamRelease(SndPlayer& player) {
  if (const StreamPlayer* p = playerOf(player.object.handle)) {
    SND_streamvolume(p->channel, 0);
    SND_streampitch(p->channel, 0);
  }
}

// Sends pitch (0) and volume (2) whether or not they changed. Offset 4 is left as it is, so a
// changed value is sent once more by streamPoll.
void streamUpdate(SndPlayer& player) {
  StreamPlayer* p = playerOf(player.object.handle);
  if (!p) return;
  for (int i = 0; i < player.object.parameterCount; ++i) {
    const int n = player.block.byte(SND_playerentry(i));
    if (n != 0 && n != 2) continue;
    p->parameters[n] = player.block.get(SND_playerentry(i) + 8);
    applyParameter(*p, n);
  }
}

// Returns -1 once the player is gone or finished, otherwise 1.
int32_t streamPoll(SndPlayer& player) {
  StreamPlayer* p = playerOf(player.object.handle);
  if (!p) return -1;
  for (int i = 0; i < player.object.parameterCount; ++i) {
    const int32_t value = player.block.get(SND_playerentry(i) + 8);
    if (value == player.block.get(SND_playerentry(i) + 4)) continue;
    player.block.put(SND_playerentry(i) + 4, value);
    const int n = player.block.byte(SND_playerentry(i));
    // An unknown number is skipped after its value was marked as seen, so it is not compared as
    // changed again.
    if (n >= kParameterCount) continue;
    p->parameters[n] = value;
    applyParameter(*p, n);
  }
  SndStreamStatus status{};
  SND_streamstatus(p->channel, &status);
  // Without the started test, a player still waiting for the service would have no requests and
  // look finished. A refused kind 1 segment ends here too. Kind 2 is left out, as it plays until
  // it is stopped or taken.
  if (p->started && status.activeRequests == 0 && p->candidate.kind == 1) {
    freePlayer(p);
    return -1;
  }
  SndStreamPosition position{};
  if (status.activeRequests > 0 && SND_streamposition(status.firstHandle, &position) == 0 && position.state != 3)
    writeReport(player, position.playedMs, position.remainingMs);
  return 1;
}

const SndPlayerKind kStreamKind{streamStart, streamStop, streamRelease, streamUpdate, streamPoll};

// Queues a segment with the lock left; the player must still be the same one after.
int32_t queueSegment(StreamPlayer* p, int prebuffer, uint32_t offset) {
  // Everything the call needs is copied first, because the record may be given to another sound
  // while the lock is left.
  const uint32_t handle = p->handle;
  const int channel = p->channel;
  char path[kPathBytes];
  std::memcpy(path, p->path, sizeof path);
  SND_unlock();
  const int32_t request = SND_streamplay(channel, prebuffer, path, offset);
  SND_lock();
  // A changed handle means that the record now belongs to another sound. A player that was merely
  // freed keeps its handle, which is why the service also tests active.
  if (p->handle != handle) return SNDERR_BADHANDLE;
  return request;
}

void playerService() {
  SndLockHold hold;
  SND_deferprograms();
  for (StreamPlayer* p = pool.active; p;) {
    StreamPlayer* next = p->next;
    if (!p->started) {
      // Set before the lock is left, so the first segment is tried once, whether it is accepted or
      // refused.
      p->started = true;
      const bool looping = p->candidate.kind == 2;
      // value1 and value2 are offsets from the bank's base in the stream file: base 0x800 and
      // value1 0x2000 start at 0x2800. For kind 2, value1 is the intro and value2 the repeated
      // part.
      const int32_t request = queueSegment(p, looping ? kIntroPrebufferMs : 0,
                                           p->base + static_cast<uint32_t>(p->candidate.value1));
      if (request < 0) PRINT_print(SND_PRINT, "SND_streamplayerservice - %s refused its segment (%d)\n", p->path, request);
      else if (looping) p->request = request;
    }
    // A looping player fills every free request record with the repeating part.
    SndStreamStatus status{};
    // The status is read anew in each round, since queueSegment leaves the lock. With only the
    // intro active, the part is queued twice to reach three requests; later passes replace those
    // that have ended.
    while (p->active && p->request >= 0 && SND_streamstatus(p->channel, &status) == 0 &&
           status.activeRequests < kRequests &&
           queueSegment(p, 0, p->base + static_cast<uint32_t>(p->candidate.value2)) >= 0) {
    }
    p = next;
  }
  SND_resumeprograms();
}

// The service hook and the kinds go first, so that nothing new is started on channels about to
// close. The records lie in the caller's memory and are just forgotten, not freed.
void shutdownPlayers() {
  SND_removeservicehook(playerService);
  SND_setshutdownhook(SNDHOOK_STREAMPLAYERS, nullptr);
  SND_setplayerkind(1, nullptr);
  SND_setplayerkind(2, nullptr);
  for (int i = 0; i < pool.count; ++i)
    if (pool.players[i].channel >= 0) SND_streamclose(pool.players[i].channel);
  pool = Pool{};
}

}  // namespace

int SND_streaminit(void* memory, uint32_t size, int count) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  if (pool.players) shutdownPlayers();
  // The records, then the channels' shares, each on a 16-byte boundary (the
  // channels' records hold pointers).
  auto* base = static_cast<uint8_t*>(memory);
  // The outer modulo turns 16 into 0 for an aligned address; one ending in 8 skips 8 bytes. The
  // sums are 64-bit, so a large count cannot wrap past the size check.
  const uint64_t skip = (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16;
  const uint64_t records = skip + ((sizeof(StreamPlayer) * uint64_t(std::max(count, 0)) + 15) & ~uint64_t{15});
  if (!memory || count < 1 || count > static_cast<int>(kNumberBits) + 1 || records >= size) {
    PRINT_print(SND_PRINT, "SND_streaminit - no room for %d players in %u bytes\n", count, size);
    return SNDERR_NOFREE;
  }
  // Rounded down to keep every share aligned: 100000 bytes for 3 players give 33328 each, not
  // 33333.
  const uint32_t share = static_cast<uint32_t>((size - records) / static_cast<uint64_t>(count)) & ~15u;
  const uint32_t need = SND_streambuffersize(kRequests, kPacketSlots);
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  parameters.sendLevel = 0;
  // From here on the pool lives in the caller's memory, which must stay in place until the players
  // are shut down.
  pool.players = reinterpret_cast<StreamPlayer*>(base + skip);
  for (int i = 0; i < count; ++i) new (&pool.players[i]) StreamPlayer{};
  pool.count = count;
  for (int i = 0; i < count; ++i) {
    StreamPlayer& p = pool.players[i];
    p.handle = static_cast<uint32_t>(i);
    p.channel = SND_streamopen(parameters, kRequests, kPacketSlots, base + records + uint64_t{share} * i, share);
    if (p.channel < 0) {
      PRINT_print(SND_PRINT, "SND_streaminit - player %d got no stream channel (%d)\n", i, p.channel);
      shutdownPlayers();
      return SNDERR_NOFREE;
    }
  }
  // Pushed from last to first, so player 0 is at the head and is taken first. The kinds and the
  // service are registered only after this, when all channels are open.
  for (int i = count - 1; i >= 0; --i) push(pool.free, &pool.players[i]);
  SND_setplayerkind(1, &kStreamKind);
  SND_setplayerkind(2, &kStreamKind);
  SND_setshutdownhook(SNDHOOK_STREAMPLAYERS, shutdownPlayers);
  SND_addservicehook(playerService);
  // The result is the number of bytes by which a share exceeds a channel's need, which tells the
  // caller how far the memory could shrink.
  return static_cast<int>(share - need);
}

// Closes the whole pool, not just what is playing: kinds 1 and 2 stay unregistered until
// SND_streaminit runs again. Without a pool it still returns 0.
int SND_stopallstreams() {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  if (pool.players) shutdownPlayers();
  return 0;
}
