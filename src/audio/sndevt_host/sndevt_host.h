#pragma once
// The match's host of the sound-event engine: it reads the speech banks of
// the game folder's "PBP" (COMMENT, ANNOUNCE, CROWD, and SECOND when present),
// starts the engine on the tick clock with the match seed, registers the
// banks and their sample groups, answers the definitions' conditions, and
// queues each piece the engine picks on its bank's stream channel. The
// commentary bank (engine channel 0) is the active bank of the posts; the
// announcer banks (class 7 sub 7, class 1 sub 1) and the crowd commands
// (class 4 sub 4) are the announcer's sets. Started at the match's sound
// start, released by AUDIO_ShutdownSoundEvents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One ".SEV" file (docs/formats/sndevt.md), its images copied out.
struct SpeechBankFile {
  uint8_t channel = 0;  // engine channel
  uint8_t stream = 0;   // stream channel of its pieces
  uint32_t perSecond = 1;
  uint16_t nameFirst = 0, nameCount = 0;
  std::vector<uint8_t> bank;
  std::vector<std::vector<uint8_t>> groups;
  std::vector<std::string> texts;  // one per group
};
// False (with a debug print naming the caller) for a file that is not one,
// cut short, or whose sizes do not add up; the engine checks the images.
bool AUDIO_ReadSpeechBank(const uint8_t* bytes, size_t size, SpeechBankFile* out);

// Condition codes of the commentary data (docs/formats/sndevt.md): 1 the
// argument equals the kind, 2 it has a bit of the kind, 3 the voice word is
// the kind, 4 the period is the kind, 5 the clock's minute is the kind, 6
// setting kind is on (0: colour commentary). Other codes are unknown (-1).
int32_t AUDIO_SoundEventCondition(const int32_t* record, int32_t code, int32_t value, int32_t kind);

// Starts the engine with the banks of folder (ending in '/'); false when the
// commentary bank cannot be had (posting then stays off).
bool AUDIO_StartSoundEventHost(const std::string& folder, uint32_t seed);
// The same with the game folder's "PBP" and the match seed.
bool AUDIO_StartMatchSoundEvents();
bool AUDIO_SoundEventHostRunning();

// The sound-event step of the match frame: an announcer or crowd channel
// with queued events is serviced once its stream has stopped and stream
// channel 0 has been quiet for half a second. Then, unless the lesson
// narrator holds the queue or an announcement still waits, and while stream
// channel 0 is stopped, the commentary queue is flushed when busy, else
// serviced; the music is ducked while channel 0 plays.
void AUDIO_FrameSoundEvents(bool narratorHolds);

// The engine's piece as heard: stream channel, file, byte offset and text.
struct HostPiece {
  int32_t stream;
  std::string path;
  uint32_t offset;
  std::string text;
};
// The pieces queued since the host started (for tests and the transcript).
const std::vector<HostPiece>& AUDIO_HostPieces();
