// Player objects: routine 27 moves a player between stopped, playing and
// released; its active kind's operations start, shape and stop the sound.
// The note kind plays a candidate's patch from the bank's first sample block;
// the stream kinds are installed by the stream players (stream_players.cpp).
#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/state.h"
#include "sound/programs/instance.h"
#include "sound/programs/player_kinds.h"
#include "sound/units/units.h"
#include "sound/voices/voices.h"

namespace {

// Marks a player whose sound is over or never started. Being negative, it makes kindOf return
// null, so the poll, update, release and stop steps all pass the player by. Its state can stay 1
// meanwhile; only a change of state can start another sound.
constexpr int8_t kEnded = -2;

using Player = SndPlayer;

int32_t clampInt(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }
// Maps the programs' 15-bit scale to 0..127: 0x4000 gives 64, 0x7FFF gives 127, and negative
// values give 0.
uint8_t level(int32_t value) { return static_cast<uint8_t>(clampInt(value / 256, 0, 127)); }

// The candidate list: {count, candidates}, inside the bank's code-and-data part.
const SndCandidate* candidate(Player& player, int32_t selector) {
  const auto* bank = reinterpret_cast<const uint8_t*>(player.instance().bank);
  // Without a bank both start and code are 0, so the range test below turns down every offset.
  const uint32_t code = player.instance().bank ? player.instance().bank->codeSize : 0;
  const uintptr_t at = player.object.candidates;
  const uintptr_t start = reinterpret_cast<uintptr_t>(bank);
  if (at < start || at + 4 > start + code) return nullptr;
  uint32_t count;
  std::memcpy(&count, reinterpret_cast<const void*>(at), 4);
  // The 64-bit sum keeps a huge count from wrapping round to a small end address.
  if (count == 0 || uint64_t{at} + 4 + uint64_t{count} * sizeof(SndCandidate) > start + code) return nullptr;
  // An out-of-range selector takes the nearest candidate: with three, -1 picks the first and 7 the
  // last.
  const int32_t index = std::min<int32_t>(std::max(selector, 0), static_cast<int32_t>(count) - 1);
  return reinterpret_cast<const SndCandidate*>(at + 4) + index;
}

// Changes one parameter of a sounding voice, with the same numbers and ranges as the switch in
// noteStart. The low byte of the handle is the voice's index.
void setParameter(int32_t handle, int number, int32_t value) {
  SndVoice* voice = SND_voice(handle & 0xFF);
  switch (number) {
    case 0: SND_setvoicepitch(handle, clampInt(value, 0, 0xFFFF)); break;
    case 1: SND_setvoicetimestretch(handle, clampInt(value, 0, 0xFFFF)); break;
    case 2:
      // The fields are written directly here, so the full handle must match: the index alone may
      // lead to a voice that carries another sound.
      if (voice && voice->handle == handle) {
        voice->fadeLevel = clampInt(value, 0, 0x7FFF) * 256;
        voice->fadeTarget = voice->fadeLevel;
        SND_applygain(handle & 0xFF);
      }
      break;
    // Both angles go in one call, so this case and the next read the angle they don't change back
    // from the voice.
    case 3: SND_setvoicedirection(handle, clampInt(value, 0, 0xFFFF), voice ? voice->elevation : 0); break;
    case 4: SND_setvoicedirection(handle, voice ? voice->azimuth : 0, clampInt(value, -0x4000, 0x3FFF)); break;
    case 5: SND_setvoicesend(handle, 0, level(value)); break;
    case 6: SND_setvoicelowpass(handle, clampInt(value, 0, 0xFFFF)); break;
    case 7: SND_setvoicehighpass(handle, clampInt(value, 0, 0xFFFF)); break;
    case 8: SND_setvoicedry(handle, level(value)); break;
    default: break;
  }
}

// With a 28-byte fixed part, entry 1 starts at 40, its last value is at 44 and its next value at
// 48.
uint32_t entryAt(int i) { return SND_playerentry(i); }

int32_t noteStart(Player& player, const SndCandidate& chosen) {
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  for (int i = 0; i < player.object.parameterCount; ++i) {
    const int32_t value = player.block.get(entryAt(i) + 8);
    // Recording the value as already applied keeps the first notePoll from sending it to the voice
    // again.
    player.block.put(entryAt(i) + 4, value);
    switch (player.block.byte(entryAt(i))) {
      case 0: parameters.pitchRatio = static_cast<uint16_t>(clampInt(value, 0, 0xFFFF)); break;
      case 1: parameters.timeStretch = static_cast<uint16_t>(clampInt(value, 0, 0xFFFF)); break;
      case 2: parameters.volume = level(value); break;
      case 3: parameters.azimuth = static_cast<uint16_t>(clampInt(value, 0, 0xFFFF)); break;
      case 4: parameters.elevation = static_cast<int16_t>(clampInt(value, -0x4000, 0x3FFF)); break;
      case 5: parameters.sendLevel = level(value); break;
      case 6: parameters.lowpass = static_cast<uint16_t>(clampInt(value, 0, 0xFFFF)); break;
      case 7: parameters.highpass = static_cast<uint16_t>(clampInt(value, 0, 0xFFFF)); break;
      case 8: parameters.dryLevel = level(value); break;
      default: break;
    }
  }
  const SndBank* bank = player.instance().bank;
  return SND_playnote(bank ? bank->slot1 : -1, chosen.value1, parameters);
}

void noteStop(Player& player) { SND_stopvoice(player.object.handle); }

// Silences the note but doesn't stop it. The active kind stays set, so a return to state 1 goes
// through noteUpdate instead of starting a new sound.
void noteRelease(Player& player) {
  SND_setvoicevolume(player.object.handle, 0);
  SND_setvoicepitch(player.object.handle, 0);
}

// Restores the two parameters that noteRelease zeroed. notePoll can't do it, since it skips values
// that equal the last ones sent.
void noteUpdate(Player& player) {
  for (int i = 0; i < player.object.parameterCount; ++i) {
    const int number = player.block.byte(entryAt(i));
    if (number == 0 || number == 2) setParameter(player.object.handle, number, player.block.get(entryAt(i) + 8));
  }
}

// A note has ended when no voice of its sound plays, nor of its group while
// the note's own (the group's leader) is held for the others.
bool noteEnded(int32_t handle) {
  if (SND_voicestale(handle) == 0) return false;
  const SndVoice* voice = SND_voice(handle & 0xFF);
  // Past this line the voice is a held one with a group; the sound lasts while another voice of
  // that group plays.
  if (!voice || voice->handle != handle || voice->state != SNDVOICE_HELD || voice->group == 0) return true;
  for (int v = 0; v < snd.voiceCount; ++v) {
    const SndVoice& other = snd.voices[v];
    if (other.group == voice->group && other.handle >= 0 && other.state == SNDVOICE_PLAYING) return false;
  }
  return true;
}

int32_t notePoll(Player& player) {
  const int32_t handle = player.object.handle;
  // This must come before the parameter and report steps, which work on the voice behind the
  // handle.
  if (noteEnded(handle)) return -1;
  for (int i = 0; i < player.object.parameterCount; ++i) {
    const int32_t value = player.block.get(entryAt(i) + 8);
    if (value == player.block.get(entryAt(i) + 4)) continue;
    player.block.put(entryAt(i) + 4, value);
    setParameter(handle, player.block.byte(entryAt(i)), value);
  }
  if (player.object.reportFlag) {
    const SndVoice& voice = *SND_voice(handle & 0xFF);
    // Ticks count as 10 ms: 150 ticks are 1500 ms, so 96000 frames at 48000 Hz (2000 ms) leave 500
    // ms.
    const int64_t played = int64_t{static_cast<int32_t>(snd.tickStamp - voice.startStamp)} * 10;
    const int64_t length = voice.sampleRate ? int64_t{voice.sampleFrames} * 1000 / voice.sampleRate : 0;
    const uint32_t outputs = entryAt(player.object.parameterCount);
    player.block.put(outputs, static_cast<int32_t>(played));
    // A looping voice has no end to count down to and reports 0 remaining.
    player.block.put(outputs + 4, voice.loopEnd > 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(length - played, 0)));
  }
  return 1;
}

using Kind = SndPlayerKind;
const Kind kNoteKind{noteStart, noteStop, noteRelease, noteUpdate, notePoll};
// Kinds 0 (note), 1 (stream segment), 2 (looping stream) and an unused fourth.
const Kind* kinds[4] = {&kNoteKind, nullptr, nullptr, nullptr};

// Null for a negative or out-of-range kind and for a stream kind with no operations installed;
// callers treat all of these as nothing to do.
const Kind* kindOf(int8_t kind) { return kind >= 0 && kind < 4 ? kinds[kind] : nullptr; }

// Changes the active kind only in the loaded copy, so store must follow; the report outputs go
// straight to the block.
void markEnded(Player& player) {
  player.object.activeKind = kEnded;
  if (player.object.reportFlag) {
    const uint32_t outputs = entryAt(player.object.parameterCount);
    player.block.put(outputs, 0);
    player.block.put(outputs + 4, 0);
  }
}

// Works on a copy. If the object doesn't fit the instance the copy stays zeroed, and callers test
// block.ok() before they use it.
Player load(SndBlock& block) {
  Player player{block, {}};
  if (const uint8_t* at = block.address(0, sizeof(SndPlayerObject))) std::memcpy(&player.object, at, sizeof player.object);
  return player;
}

// Writes back only the fields this code changes, at their SndPlayerObject offsets; the selector
// and state input are left as they are.
void store(Player& player) {
  SndBlock& block = player.block;
  block.put(8, player.object.handle);
  block.putbyte(12, player.object.state);
  block.putbyte(13, player.object.previousState);
  block.putbyte(16, static_cast<uint8_t>(player.object.activeKind));
}

}  // namespace

void SND_setplayerkind(int kind, const SndPlayerKind* operations) {
  if (kind == 1 || kind == 2) kinds[kind] = operations;
}

int32_t SND_playerupdate(SndBlock& block) {
  Player player = load(block);
  if (!block.ok()) return 0;
  SndPlayerObject& object = player.object;
  // 0 is stopped, 1 playing, 2 released; an input of -5 counts as 0 and 7 as 2.
  const auto next = static_cast<uint8_t>(std::clamp(object.stateInput, 0, 2));
  if (next != object.state) {
    const Kind* active = kindOf(object.activeKind);
    if (next == 1) {
      if (active) {
        active->update(player);
      } else if (!(object.state == 2 && object.previousState == 1)) {
        const SndCandidate* chosen = candidate(player, object.selector);
        const Kind* kind = chosen ? kindOf(static_cast<int8_t>(chosen->kind)) : nullptr;
        const int32_t handle = kind ? kind->start(player, *chosen) : SNDERR_NOFREE;
        object.handle = handle;
        // A failed start still moves the player to state 1, so it isn't tried again on each pass.
        if (handle < 0)
          markEnded(player);
        else
          object.activeKind = static_cast<int8_t>(chosen->kind);
      }
    } else if (next == 2) {
      if (active) active->release(player);
    } else {
      if (active) active->stop(player);
      if (active) markEnded(player);
    }
    object.previousState = object.state;
    object.state = next;
  }
  int32_t result = 0;
  // Also runs in the pass that started the sound. Released players aren't polled, so an end during
  // release is noticed only after a return to state 1.
  if (object.state == 1) {
    if (const Kind* active = kindOf(object.activeKind)) {
      result = active->poll(player);
      if (result < 0) {
        markEnded(player);
        result = 0;
      }
    }
  }
  store(player);
  return result;
}

// Stops whatever still sounds, whatever the player's state. A player that can't be loaded is
// skipped so that the others are still stopped.
void SND_stopplayers(SndInstance& instance) {
  const SndTemplate* owner = instance.owner;
  for (int p = 0; p < owner->playerCount; ++p) {
    SndBlock block(instance, SND_templateoffset(owner, p));
    Player player = load(block);
    if (!block.ok()) continue;
    if (const Kind* active = kindOf(player.object.activeKind)) {
      active->stop(player);
      player.object.activeKind = kEnded;
      store(player);
    }
  }
}
