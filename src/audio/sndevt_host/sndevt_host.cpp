/*
 * Connects speech bank files to the sound-event engine and the engine to the stream channels.
 * Starting loads the bank files into one static host, registers their images with the engine and
 * installs the post, name and shutdown hooks. From then on the frame step services the engine's
 * channels, and the engine answers through playPiece, which turns a group place back into a bank,
 * a file and a text. The engine is given pointers to storage the host owns, so release withdraws
 * the group table before the vectors are emptied.
 */
#include "audio/sndevt_host/sndevt_host.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <map>

#include "audio/announcer.h"
#include "audio/audio_ticks.h"
#include "audio/game_audio.h"
#include "audio/sndevt/sndevt.h"
#include "audio/sound_event_post.h"
#include "audio/stream_channels.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

constexpr char kMagic[4] = {'S', 'E', 'V', '1'};
constexpr uint32_t kBankHeaderBytes = 24;
constexpr int kPbpFolder = 13;
constexpr int32_t kRingRecords = 64;
// Limits only the kept list of pieces; a piece beyond it is still played.
constexpr int32_t kMostPieces = 4096;
constexpr uint32_t kQuietTicks = 60;  // half a second of the tick clock
constexpr int kAnnouncerStream = 1;
constexpr int kStreams = AUDIO_CHANNELS;

struct HostBank {
  const char* name;
  uint32_t eventClass, sub;
  bool required;
};
// The commentary bank first: its class and sub pack the cues' numbers.
constexpr HostBank kBanks[] = {
    {"COMMENT", 3, 3, true}, {"ANNOUNCE", 7, 7, false}, {"SECOND", 1, 1, false}, {"CROWD", 4, 4, false}};
constexpr int kBankCount = sizeof(kBanks) / sizeof(kBanks[0]);
// Runs parallel to kBanks, so the two must keep the same order. The commentary bank has -1 because
// it belongs to no announcer set.
constexpr int kAnnouncerSet[kBankCount] = {-1, AUDIO_ANNOUNCER, AUDIO_ANNOUNCER_SECOND, AUDIO_CROWD_COMMANDS};

// A non-empty asfPath marks a bank that loaded in full, since loadBank sets it last; registered
// tells whether the engine then took it.
struct LoadedBank {
  SpeechBankFile file;
  std::string asfPath;
  bool registered = false;
};

// Leads from the engine's group place back to the bank and the group's index in it; -1 marks a
// place no bank has filled.
struct GroupOwner {
  int bank = -1;
  int index = -1;
};

struct Host {
  bool running = false;
  LoadedBank banks[kBankCount];
  std::vector<uint8_t*> table;
  std::vector<GroupOwner> owners;  // by group place
  // Indexed by engine channel; -1 means no registered bank uses the channel.
  int8_t streamOf[SNDEVT_CHANNELS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<HostPiece> pieces;
  std::map<std::string, int32_t> names;  // lowered last name -> name value
  uint32_t commentaryHeard = 0;           // the tick stream channel 0 was last heard playing
  bool speaking[SNDEVT_CHANNELS] = {};    // each bank's stream at the last service
};
Host host;

// The announcer's and the crowd's posts, told on the "commentary" channel as the ring's are.
int32_t postTold(uint32_t id, int32_t count, ...) {
  PRINT_print(PRINT_COMMENTARY, "post 0x%08x with %d values at frame %u\n", id, count, AUDIO_OutputFrame());
  // Variable arguments cannot be handed on directly, so they travel as a va_list. The caller must
  // pass exactly count 32-bit values.
  va_list values;
  va_start(values, count);
  const int32_t posted = SNDEVT_PostList(id, count, values);
  va_end(values);
  return posted;
}

// Returns false so that a failed check can log and leave in one statement.
bool refuse(const char* what) {
  PRINT_print(PRINT_GENERAL, "AUDIO_ReadSpeechBank - %s\n", what);
  return false;
}

// The piece goes on its bank's stream channel, from the group's file at its offset.
void playPiece(const SndEvtPiece& piece) {
  // The place indexes owners, so it is checked before use. A place without an owner has no file to
  // play from and the piece is dropped.
  if (piece.groupPlace < 0 || piece.groupPlace >= static_cast<int32_t>(host.owners.size())) return;
  const GroupOwner owner = host.owners[static_cast<size_t>(piece.groupPlace)];
  if (owner.bank < 0 || piece.channel < 0 || piece.channel >= SNDEVT_CHANNELS) return;
  const int stream = host.streamOf[piece.channel];
  const LoadedBank& bank = host.banks[owner.bank];
  // Groups and texts are read in equal number, so one index serves both.
  const std::string& text = bank.file.texts[static_cast<size_t>(owner.index)];
  PRINT_print(PRINT_COMMENTARY, "piece \"%s\" on stream %d (event 0x%08x, group %d) at frame %u\n", text.c_str(),
              stream, piece.id, piece.groupSecondId, AUDIO_OutputFrame());
  // The piece has been logged by now, so the log also shows pieces that have no stream to go to.
  if (stream < 0) return;
  if (host.pieces.size() < kMostPieces) host.pieces.push_back({stream, bank.asfPath, piece.start, text});
  AUDIO_PlayStreamFile(stream, bank.asfPath.c_str(), piece.start);
}

std::string lowered(const char* text, size_t size) {
  // strnlen stops at the terminator or at size, so a name that fills its whole field is still read
  // within bounds.
  std::string out(text, strnlen(text, size));
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A name word the banks speak, else the name of the entry's last name (the
// roster keeps them capitalised), else -1.
int32_t lookUpName(int32_t word, const char* lastName, size_t size) {
  // The map is keyed by name, so a value takes a linear search. A word of -1 matches nothing, as
  // the stored values are unsigned 16-bit ids, and the last name decides.
  for (const auto& [name, value] : host.names)
    if (value == word) return word;
  const auto found = host.names.find(lowered(lastName, size));
  return found == host.names.end() ? -1 : found->second;
}

void learnNames(const SpeechBankFile& file) {
  for (size_t g = 0; g < file.groups.size(); ++g) {
    const int32_t id = static_cast<int32_t>(GetLE16(file.groups[g].data()));
    // The range excludes its end: first 100 with count 50 takes ids 100 to 149. When two groups
    // share a text, emplace keeps the first one's id.
    if (id >= file.nameFirst && id < file.nameFirst + file.nameCount)
      host.names.emplace(lowered(file.texts[g].data(), file.texts[g].size()), id);
  }
}

// Serves both as the engine's shutdown hook and as the cleanup of a failed start. The list of
// pieces is left alone, so it can be read after the match until the next start clears it.
void release() {
  AUDIO_UnregisterAnnouncer();
  SNDEVT_SetGroupTable(0, nullptr);
  for (LoadedBank& bank : host.banks) bank = LoadedBank{};
  host.table.clear();
  host.owners.clear();
  for (int8_t& stream : host.streamOf) stream = -1;
  host.running = false;
  host.names.clear();
  AUDIO_SetNameLookup(nullptr);
}

bool loadBank(const std::string& folder, int which) {
  LoadedBank& bank = host.banks[which];
  const std::string path = folder + kBanks[which].name + ".SEV";
  int32_t length = 0;
  // A missing file and a failed load both give null here; only a required bank's absence is
  // logged.
  void* bytes = FILELOC_exists(path.c_str()) ? FILELOC_loadpacklen(path.c_str(), 0, &length) : nullptr;
  if (!bytes) {
    if (kBanks[which].required) PRINT_print(PRINT_GENERAL, "AUDIO_StartSoundEventHost - no \"%s\"\n", path.c_str());
    return false;
  }
  const bool read = AUDIO_ReadSpeechBank(static_cast<const uint8_t*>(bytes), static_cast<size_t>(length), &bank.file);
  // The reader has copied what it needs into bank.file, so the raw bytes are freed before the
  // result is looked at.
  MEM_free(bytes);
  if (!read) return false;
  const uint8_t* image = bank.file.bank.data();
  // The image's own class and sub must agree with kBanks, because posts are built from those
  // numbers. The reader demands at least 24 bytes, so bytes 8 and 9 exist.
  if (image[8] != kBanks[which].eventClass || image[9] != kBanks[which].sub) {
    PRINT_print(PRINT_GENERAL, "AUDIO_StartSoundEventHost - \"%s\" holds class %u sub %u\n", path.c_str(), image[8],
                image[9]);
    return false;
  }
  bank.asfPath = folder + kBanks[which].name + ".ASF";
  return true;
}

}  // namespace

// Reads strictly in file order: header, bank image, group images, texts. After a refusal out may
// hold the parts read so far, so callers must go by the result.
bool AUDIO_ReadSpeechBank(const uint8_t* bytes, size_t size, SpeechBankFile* out) {
  *out = SpeechBankFile{};
  ByteCursor cursor(bytes, size);
  const uint8_t* magic = cursor.take(4);
  if (!magic || std::memcmp(magic, kMagic, 4) != 0) return refuse("not a speech bank");
  out->channel = cursor.u8();
  out->stream = cursor.u8();
  const uint32_t groups = cursor.le16();
  out->perSecond = cursor.le32();
  out->nameFirst = cursor.le16();
  out->nameCount = cursor.le16();
  const uint32_t bankBytes = cursor.le32();
  // Tested once for the whole header, before its numbers are used as indexes or sizes.
  if (!cursor.ok() || out->channel >= SNDEVT_CHANNELS || out->stream >= kStreams || out->perSecond == 0)
    return refuse("a header out of range");
  const uint8_t* bank = cursor.take(bankBytes);
  if (!bank || bankBytes % 4 || bankBytes < kBankHeaderBytes) return refuse("the bank image is cut short");
  out->bank.assign(bank, bank + bankBytes);
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t groupBytes = cursor.le32();
    // The size is tested before the bytes are taken. The least size of 4 also lets learnNames read
    // the two-byte id.
    const uint8_t* group = cursor.ok() && groupBytes % 4 == 0 && groupBytes >= 4 ? cursor.take(groupBytes) : nullptr;
    if (!group) return refuse("a group image is cut short");
    out->groups.emplace_back(group, group + groupBytes);
  }
  for (uint32_t g = 0; g < groups; ++g) {
    const uint8_t length = cursor.u8();
    const uint8_t* text = cursor.ok() ? cursor.take(length) : nullptr;
    if (!text) return refuse("the texts are cut short");
    // The text has no terminator in the file; its length byte limits it to 255 characters.
    out->texts.emplace_back(reinterpret_cast<const char*>(text), length);
  }
  return cursor.atEnd() ? true : refuse("bytes after the texts");
}

int32_t AUDIO_SoundEventCondition(const int32_t*, int32_t code, int32_t value, int32_t kind) {
  switch (code) {
    case 1: return value == kind;
    // Reduces the common bits to 1 or 0: value 6 with kind 2 gives 1.
    case 2: return (value & kind) != 0;
    case 3: return AUDIO_GetVoice() == kind;
    case 4: return CLOCK_GetPeriod() == kind;
    case 5: return CLOCK_GetMinutes() == kind;
    // A setting other than 0 answers -1, like an unknown code, and not 0 for off.
    case 6: return kind == 0 ? g_Settings.sound.colour != 0 : -1;
    default: return -1;
  }
}

bool AUDIO_StartSoundEventHost(const std::string& folder, uint32_t seed) {
  AUDIO_ShutdownSoundEvents();
  // The shutdown above returns early when posting was not set up, so a host that still runs is
  // released here.
  if (host.running) release();
  if (!loadBank(folder, 0)) return false;
  // These banks are optional, so their results are ignored; one that fails keeps an empty asfPath
  // and is skipped below.
  for (int b = 1; b < kBankCount; ++b) loadBank(folder, b);
  size_t groupCount = 0;
  // An upper bound: a bank read but turned away for its class still counts, which only leaves
  // places unused.
  for (const LoadedBank& bank : host.banks) groupCount += bank.file.groups.size();
  // The commentary bank's rate is the one given to the engine for the whole run.
  SNDEVT_Init(playPiece, seed, host.banks[0].file.perSecond);
  SNDEVT_SetTimeCallback(AUDIO_Ticks);
  SNDEVT_SetQueryCallbacks(AUDIO_SoundEventCondition, nullptr);
  host.table.assign(groupCount, nullptr);
  host.owners.assign(groupCount, GroupOwner{});
  // The table already has its full size when its address is handed over; growing it later could
  // move it.
  SNDEVT_SetGroupTable(static_cast<int32_t>(groupCount), host.table.data());
  for (int b = 0; b < kBankCount; ++b) {
    LoadedBank& bank = host.banks[b];
    if (bank.asfPath.empty()) continue;
    bank.registered = SNDEVT_RegisterBankOn(bank.file.bank.data(), static_cast<uint32_t>(bank.file.bank.size()),
                                            bank.file.channel) == 1;
    if (!bank.registered) continue;
    host.streamOf[bank.file.channel] = static_cast<int8_t>(bank.file.stream);
    for (size_t g = 0; g < bank.file.groups.size(); ++g) {
      std::vector<uint8_t>& image = bank.file.groups[g];
      const int32_t place = SNDEVT_RegisterGroup(image.data(), static_cast<uint32_t>(image.size()));
      if (place >= 0) host.owners[static_cast<size_t>(place)] = GroupOwner{b, static_cast<int>(g)};
    }
    learnNames(bank.file);
    if (kAnnouncerSet[b] >= 0)
      AUDIO_SetAnnouncerBankSet(kAnnouncerSet[b], AnnouncerBankSet{true, bank.file.channel, 0xFFFF, 99});
  }
  // Without the commentary bank nothing is left running, even if other banks registered.
  if (!host.banks[0].registered) {
    SNDEVT_Shutdown();
    release();
    return false;
  }
  // The shutdown at the top freed the ring and cleared the hook and forwarding, so each start sets
  // them again.
  AUDIO_AllocateEventRing(kRingRecords);
  AUDIO_SetSoundEventsActive(true, kBanks[0].eventClass, kBanks[0].sub);
  AUDIO_SetPostHook(postTold);
  AUDIO_SetEventForwarding(1);
  AUDIO_SetSoundEventShutdown(release);
  // The match's game events reach the announcer and the situation cues.
  AUDIO_RegisterAnnouncer();
  AUDIO_SetNameLookup(lookUpName);
  host.pieces.clear();
  // Dated back by the quiet time, so the announcer and crowd need not wait on the first frame.
  host.commentaryHeard = AUDIO_Ticks() - kQuietTicks;
  for (bool& speaking : host.speaking) speaking = false;
  host.running = true;
  PRINT_print(PRINT_COMMENTARY, "the sound-event engine runs with %zu groups and %zu names, seed %u\n", groupCount,
              host.names.size(), seed);
  return true;
}

bool AUDIO_StartMatchSoundEvents() {
  return AUDIO_StartSoundEventHost(FILELOC_makepath(kPbpFolder, false), g_GameSetup.data.matchSeed);
}

bool AUDIO_SoundEventHostRunning() { return host.running; }

void AUDIO_FrameSoundEvents(bool narratorHolds) {
  if (!host.running) return;
  // The announcer and the crowd speak once the commentator has been quiet a
  // while; until a waiting announcement has been heard the commentary queue
  // is left alone (its flush would drop the announcement with it).
  const uint32_t now = AUDIO_Ticks();
  if (AUDIO_IsStreamPlaying(0)) host.commentaryHeard = now;
  // The log tells where each voice falls quiet, so that the next piece can be found in the WAV.
  for (int channel = 0; channel < SNDEVT_CHANNELS; ++channel) {
    const int stream = host.streamOf[channel];
    const bool playing = stream >= 0 && AUDIO_IsStreamPlaying(stream);
    // Compares with the state at the last service, so each end is logged once.
    if (host.speaking[channel] && !playing)
      PRINT_print(PRINT_COMMENTARY, "stream %d ends at frame %u\n", stream, AUDIO_OutputFrame());
    host.speaking[channel] = playing;
  }
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x2C is 60 ticks.
  const bool quiet = now - host.commentaryHeard >= kQuietTicks;
  bool announcementWaits = false;
  for (int channel = 1; channel < SNDEVT_CHANNELS; ++channel) {
    const int stream = host.streamOf[channel];
    // Skips channels without a bank and those that share stream 0 with the commentary.
    if (stream <= 0 || SNDEVT_QueuedCount(channel) == 0) continue;
    if (quiet && AUDIO_IsStreamStopped(stream)) SNDEVT_Service(channel);
    // The count is asked again because the service above may have emptied the queue. Only the
    // announcer's stream holds the commentary back; waiting crowd events do not.
    announcementWaits = announcementWaits || (stream == kAnnouncerStream && SNDEVT_QueuedCount(channel) > 0);
  }
  if (!narratorHolds && !announcementWaits && AUDIO_IsStreamStopped(0)) {
    // Servicing sets busy and flushing clears it, so the two take turns: a flush comes once the
    // serviced speech has stopped, and the next service waits for a later frame.
    if (AUDIO_IsSoundEventBusy()) AUDIO_FlushSoundEvents();
    else AUDIO_ServiceSoundEvents();
  }
  if (AUDIO_IsStreamPlaying(0)) AUDIO_DuckStreams();
  else AUDIO_UnduckStreams();
}

const std::vector<HostPiece>& AUDIO_HostPieces() { return host.pieces; }
