/*
 * Turns the replay ring into a highlight file, checks the bytes of such a file and starts the
 * playback of a loaded one. For saving, HLT_Write has HLT_BuildImage lay out header, set-up block,
 * provider table, ring state, frames and buffers, then has HLT_PackImage pack what follows the
 * header. HLT_CheckImage works on the unpacked image and reads the same layout, so a change to one
 * must be made in the other. Two environment variables steer the rest: one saves at a chosen step,
 * the other names a highlight to load through the replay manager.
 */
#include "replay/highlight_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/ai/game_setup.h"
#include "platform/files/file.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/pack.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "replay/data_manager.h"
#include "replay/data_provider.h"
#include "replay/replay_manager.h"

static_assert(sizeof(GameSetupBlock) == HLT_SETUP_BYTES, "the set-up block is stored as it stands");
static_assert(sizeof(DataProvider) == HLT_PROVIDER_BYTES, "a provider record is stored as it stands");
static_assert(HLT_PROVIDERS == REPLAY_PROVIDER_CAPACITY, "the stored table is the whole table");
static_assert(HLT_MOST_BUFFERS == REPLAY_BUFFER_SLOTS, "a loaded ring fits the buffer manager");

namespace {

constexpr int32_t kStateBytes = HLT_STATE_WORDS * 4;
// Adds up the parts in the order HLT_BuildImage writes them: after the fixed blocks, 16 bytes a
// frame, a 4-byte buffer count, and for each buffer a 4-byte size and its bytes. Anything added to
// the image has to be added here too, or the assertion below proves nothing.
constexpr int32_t kLargestRing = HLT_HEADER_BYTES + HLT_SETUP_BYTES + HLT_PROVIDERS * HLT_PROVIDER_BYTES + kStateBytes +
                                 DataManager::kMaxFrames * 16 + 4 + HLT_MOST_BUFFERS * (4 + REPLAY_BUFFER_LIMIT);
static_assert(kLargestRing < HLT_MOST_IMAGE_BYTES, "every ring this system records can be stored");
// A frame's time (step x 330) stays a positive 32-bit number.
constexpr int32_t kLatestStep = INT32_MAX / REPLAY_STEP_UNITS;

// The write address is taken after the resize, which may move the vector's storage.
void putWord(std::vector<uint8_t>* image, uint32_t value) {
  const size_t at = image->size();
  image->resize(at + 4);
  PutLE32(image->data() + at, value);
}

void putBytes(std::vector<uint8_t>* image, const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  image->insert(image->end(), p, p + n);
}

// Returns false so that a failed check can print its reason and leave in one statement.
bool refuse(const char* what, size_t at) {
  PRINT_print(PRINT_GENERAL, "HLT_CheckImage - %s (at byte %zu)\n", what, at);
  return false;
}

// REPLAY_NO_FRAME stands for the absence of a neighbour and is accepted beside real frame numbers.
bool isLink(uint32_t link, uint32_t frames) { return link < frames || link == REPLAY_NO_FRAME; }

// Every record of a frame's bytes lies inside the frame and names a provider
// of the table.
bool recordsFit(const uint8_t* data, int32_t size, size_t at) {
  // Goes by the frame's bytes, not by its record count, so the records must fill the size exactly.
  // In a frame of 10 bytes, a header announcing 6 passes and one announcing 7 is refused.
  ByteCursor records(data, static_cast<size_t>(size));
  while (!records.atEnd()) {
    const ReplayRecordHeader header{records.le32()};
    if (!records.ok()) return refuse("a frame ends inside a record header", at + records.position());
    // The header's five bits reach 31, while the stored table has 20 entries.
    if (header.provider() >= HLT_PROVIDERS) return refuse("a record names a provider above 19", at + records.position());
    if (!records.skip(static_cast<size_t>(header.size()))) return refuse("a record runs past its frame", at + records.position());
  }
  return true;
}

}  // namespace

// Accepts five fixed letters, three digits and the extension, letters in either case, as in
// "zyvsg007.hlt". The length is tested first so that the fixed positions below exist. As each
// character is checked, no path separator can get into the path HLT_Write builds.
bool HLT_IsName(const char* name) {
  if (!name || std::strlen(name) != 12) return false;
  // The cast matters because toupper and isdigit are undefined for negative values, which a plain
  // char can hold.
  auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  for (int i = 0; i < 5; ++i)
    if (upper(name[i]) != "ZYVSG"[i]) return false;
  for (int i = 5; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return name[8] == '.' && upper(name[9]) == 'H' && upper(name[10]) == 'L' && upper(name[11]) == 'T';
}

// When the image turns out too large it is left filled, so callers must go by the result and not
// by the vector's contents.
bool HLT_BuildImage(const char* title, const void* setupBlock, const DataProviderManager* providers,
                    const DataManager& ring, std::vector<uint8_t>* image) {
  if (!ring.frames || !ring.bufferManager || !setupBlock) {
    PRINT_print(PRINT_GENERAL, "HLT_BuildImage - there is no recording to store\n");
    return false;
  }
  image->assign(HLT_HEADER_BYTES, 0);
  uint8_t* header = image->data();
  PutLE32(header, HLT_TAG);
  PutLE16(header + 4, HLT_VERSION);
  // A longer title is cut and then has no terminating 0; behind a shorter one the zeros of the
  // fresh header remain.
  if (title) std::memcpy(header + HLT_TITLE_OFFSET, title, std::min(std::strlen(title), size_t(HLT_TITLE_BYTES)));
  const int32_t setupAt = HLT_HEADER_BYTES;
  const int32_t providersAt = setupAt + HLT_SETUP_BYTES;
  const int32_t stateAt = providersAt + HLT_PROVIDERS * HLT_PROVIDER_BYTES;
  PutLE32(header + HLT_SETUP_OFFSET_AT, static_cast<uint32_t>(setupAt));
  PutLE32(header + HLT_PROVIDERS_OFFSET_AT, static_cast<uint32_t>(providersAt));
  PutLE32(header + HLT_STATE_OFFSET_AT, static_cast<uint32_t>(stateAt));
  // The header fields must be complete before this first append, since it may move the storage and
  // leave the header pointer dangling.
  putBytes(image, setupBlock, HLT_SETUP_BYTES);
  for (int i = 0; i < HLT_PROVIDERS; ++i) {
    // Owners and callbacks are this process's address words: stored as 0.
    DataProvider record;
    // Slots without a provider are written too, so that the table keeps its full length, and they
    // need an index below 20 to pass HLT_CheckImage.
    record.index = i;
    if (providers && providers->table && i < providers->capacity) {
      std::memcpy(record.name, providers->table[i].name, sizeof record.name);
      record.name[REPLAY_PROVIDER_NAME_CHARS] = 0;
      record.index = providers->table[i].index;
    }
    putBytes(image, &record, sizeof record);
  }
  // The order is part of the format: HLT_CheckImage takes words 0 and 1 as frame positions, 2 and
  // 3 as links and 4 as the frame count.
  const int32_t state[HLT_STATE_WORDS] = {ring.currentFrame, ring.oldestFrame, ring.lastClosed,
                                          ring.walkIndex,    ring.frameCount,  ring.wrapCount};
  for (int32_t word : state) putWord(image, static_cast<uint32_t>(word));
  putBytes(image, ring.frames, static_cast<size_t>(ring.frameCount) * sizeof(ReplayFrame));
  const DataBufferManager& buffers = *ring.bufferManager;
  putWord(image, static_cast<uint32_t>(buffers.count));
  for (int b = 0; b < buffers.count; ++b) {
    const DataBuffer* buffer = buffers.At(b);
    const int32_t size = buffer && buffer->data ? buffer->Capacity() : 0;
    putWord(image, static_cast<uint32_t>(size));
    if (size > 0) putBytes(image, buffer->data, static_cast<size_t>(size));
  }
  if (image->size() > static_cast<size_t>(HLT_MOST_IMAGE_BYTES)) {
    PRINT_print(PRINT_GENERAL, "HLT_BuildImage - %zu bytes are more than a highlight holds\n", image->size());
    return false;
  }
  return true;
}

// The header is copied unpacked, so tag and version can be read without unpacking the body.
bool HLT_PackImage(const std::vector<uint8_t>& image, std::vector<uint8_t>* file) {
  if (image.size() < static_cast<size_t>(HLT_HEADER_BYTES)) return false;
  const int32_t bodyBytes = static_cast<int32_t>(image.size()) - HLT_HEADER_BYTES;
  file->assign(image.begin(), image.begin() + HLT_HEADER_BYTES);
  // Makes room for the largest result the packer can produce; the vector is cut to the real size
  // once that is known.
  file->resize(HLT_HEADER_BYTES + PACK_bound(static_cast<size_t>(bodyBytes)));
  const int32_t packed = PACK_pack(image.data() + HLT_HEADER_BYTES, bodyBytes, file->data() + HLT_HEADER_BYTES, true);
  // Zero counts as a failure as well as a negative result, so a file without a body is not passed
  // on.
  if (packed <= 0) {
    PRINT_print(PRINT_GENERAL, "HLT_PackImage - the body could not be packed\n");
    return false;
  }
  file->resize(static_cast<size_t>(HLT_HEADER_BYTES + packed));
  return true;
}

bool HLT_Write(const char* name, const char* title) {
  if (!HLT_IsName(name)) {
    PRINT_print(PRINT_GENERAL, "HLT_Write - \"%s\" is not a highlight file name\n", name ? name : "");
    return false;
  }
  const DataManager* ring = ReplayManager::Ring();
  if (!FILESYS_isrunning()) {
    PRINT_print(PRINT_GENERAL, "HLT_Write - no file system to write %s to\n", name);
    return false;
  }
  std::vector<uint8_t> image, file;
  // The order of this chain counts: the ring is tested before it is dereferenced, and packing
  // starts from a finished image.
  if (!ring || !HLT_BuildImage(title, &g_GameSetup, ReplayManager::Providers(), *ring, &image) ||
      !HLT_PackImage(image, &file))
    return false;
  FILELOC_initfolders();
  const std::string path = std::string("U:\\") + name;
  if (!FILE_save(path.c_str(), file.data(), static_cast<int32_t>(file.size()))) {
    PRINT_print(PRINT_GENERAL, "HLT_Write - %s could not be written\n", name);
    return false;
  }
  return true;
}

// Checks offsets, counts and links before anything relies on them, each value before it is used to
// find the next. The blocks are found through the header's offsets, so they need not stand where
// HLT_BuildImage puts them.
bool HLT_CheckImage(const uint8_t* image, size_t size) {
  ByteCursor cursor(image, size);
  const uint32_t tag = cursor.le32();
  const uint16_t version = cursor.le16();
  // Tag and version have been read already, but they mean nothing until this test shows that the
  // bytes were there.
  if (!cursor.ok() || size < static_cast<size_t>(HLT_HEADER_BYTES)) return refuse("the header is cut short", size);
  if (tag != HLT_TAG) return refuse("not a highlight (wrong tag)", 0);
  if (version != HLT_VERSION) return refuse("a version other than 1", 4);
  cursor.seek(HLT_SETUP_OFFSET_AT);
  const uint32_t setupAt = cursor.le32(), providersAt = cursor.le32(), stateAt = cursor.le32();
  // The first half guards the subtraction: with 1,000 bytes and an offset of 1,200, the unsigned
  // difference would wrap to a huge number and pass. The provider table is tested in the same way.
  if (setupAt > size || size - setupAt < static_cast<size_t>(HLT_SETUP_BYTES))
    return refuse("the set-up block passes the end", HLT_SETUP_OFFSET_AT);
  if (providersAt > size || size - providersAt < static_cast<size_t>(HLT_PROVIDERS * HLT_PROVIDER_BYTES))
    return refuse("the provider table passes the end", HLT_PROVIDERS_OFFSET_AT);
  for (int i = 0; i < HLT_PROVIDERS; ++i) {
    const size_t at = providersAt + static_cast<size_t>(i) * HLT_PROVIDER_BYTES + offsetof(DataProvider, index);
    // Compared unsigned, so a negative index turns into a large number and is refused too.
    if (GetLE32(image + at) >= static_cast<uint32_t>(HLT_PROVIDERS)) return refuse("a provider index above 19", at);
  }
  if (!cursor.seek(stateAt)) return refuse("the ring state starts past the end", HLT_STATE_OFFSET_AT);
  uint32_t words[HLT_STATE_WORDS];
  for (uint32_t& word : words) word = cursor.le32();
  if (!cursor.ok()) return refuse("the ring state is cut short", stateAt);
  const uint32_t frameCount = words[4];
  // Limits the count before it is multiplied into a table size and used as the bound for links.
  if (frameCount < 1 || frameCount > static_cast<uint32_t>(DataManager::kMaxFrames))
    return refuse("a frame count outside 1 to 2,046", stateAt + 16);
  // The current and the oldest frame must exist, whereas the last closed frame and the walk
  // position may be REPLAY_NO_FRAME. With 100 frames, 99 is the highest position accepted.
  if (words[0] >= frameCount || words[1] >= frameCount || !isLink(words[2], frameCount) || !isLink(words[3], frameCount))
    return refuse("a ring position outside the frame table", stateAt);
  const size_t framesAt = cursor.position();
  const uint8_t* table = cursor.take(frameCount * sizeof(ReplayFrame));
  if (!table) return refuse("the frame table passes the end", framesAt);
  const uint32_t bufferCount = cursor.le32();
  if (!cursor.ok()) return refuse("the buffer count passes the end", cursor.position());
  // Must come before the loop, because the two arrays below have HLT_MOST_BUFFERS places.
  if (bufferCount > static_cast<uint32_t>(HLT_MOST_BUFFERS)) return refuse("more than 50 buffers", cursor.position() - 4);
  const uint8_t* bufferData[HLT_MOST_BUFFERS] = {};
  int32_t bufferSize[HLT_MOST_BUFFERS] = {};
  for (uint32_t b = 0; b < bufferCount; ++b) {
    const uint32_t bytes = cursor.le32();
    if (!cursor.ok() || bytes == 0 || bytes > static_cast<uint32_t>(REPLAY_BUFFER_LIMIT))
      return refuse("a buffer size of 0, above 65,536 or past the end", cursor.position());
    bufferData[b] = cursor.take(bytes);
    if (!bufferData[b]) return refuse("a buffer passes the end", cursor.position());
    bufferSize[b] = static_cast<int32_t>(bytes);
  }
  for (uint32_t i = 0; i < frameCount; ++i) {
    ReplayFrame f;
    // The offset of the ring state is free, so the table may be unaligned; each entry is copied
    // out before its fields are read.
    std::memcpy(&f, table + i * sizeof f, sizeof f);
    const size_t at = framesAt + i * sizeof f;
    if (!isLink(static_cast<uint32_t>(f.next()), frameCount) || !isLink(static_cast<uint32_t>(f.prev()), frameCount) ||
        !isLink(static_cast<uint32_t>(f.newer()), frameCount) || !isLink(static_cast<uint32_t>(f.older()), frameCount))
      return refuse("a frame links outside the frame table", at);
    if (f.step() > kLatestStep) return refuse("a frame's step is past the clock's range", at);
    // Frames the ring evicted keep stale sizes over bytes since overwritten;
    // playback only reaches closed ones (and bounds every read regardless).
    if (!f.closed()) continue;
    // Tested before the number is used as an index, because array places from bufferCount on hold
    // no buffer.
    if (static_cast<uint32_t>(f.buffer()) >= bufferCount) return refuse("a frame names a missing buffer", at);
    // A frame may end exactly with its buffer: offset 60,000 and size 5,536 pass in a buffer of
    // 65,536 bytes, and one byte more is refused.
    if (f.offset() + f.size() > bufferSize[f.buffer()]) return refuse("a frame passes the end of its buffer", at);
    if (!recordsFit(bufferData[f.buffer()] + f.offset(), f.size(), at)) return false;
  }
  return true;
}

// The setting holds a step, a colon and a file name, such as "1200:ZYVSG001.HLT", which saves when
// recordedSteps is 1,200. The step is matched exactly, so nothing is saved if no call is made with
// that number.
void HLT_SaveAtStep(int32_t recordedSteps) {
  // Looked up on the first call and kept, so when it is unset later calls end after a null test.
  static const char* const setting = std::getenv("GELVARO_SAVE_HIGHLIGHT");
  if (!setting) return;
  char* rest = nullptr;
  const long step = std::strtol(setting, &rest, 10);
  // If strtol read no digits, rest still equals setting. Otherwise it points at the first
  // character after the number, which must be the colon, and the name starts one further on.
  if (rest == setting || *rest != ':' || step != recordedSteps) return;
  if (HLT_Write(rest + 1, "Highlight"))
    PRINT_print(PRINT_GENERAL, "HLT_Write - step %d written to %s\n", recordedSteps, rest + 1);
}

bool HLT_LoadFromSetting() {
  const char* name = std::getenv("GELVARO_HIGHLIGHT");
  if (!name || !*name) return false;
  if (!ReplayManager::LoadHighlight(name)) return false;
  // Written once the load has succeeded, so after a failure this function leaves the three fields
  // as they were.
  g_GameSetup.data.savedFileTag = HLT_TAG;
  g_GameSetup.data.savedFileNumber = 0;
  g_GameSetup.data.saveKind = GAMESETUP_HIGHLIGHT;
  return true;
}

// Does nothing unless the replay manager holds a highlight, so the load has to come first.
void HLT_PlayLoaded() {
  const DataManager* ring = ReplayManager::Ring();
  if (!ReplayManager::IsHighlight() || !ring) return;
  // Takes in the whole recording, from the oldest frame kept to the last one closed. The frame
  // still open for recording is left out.
  const int32_t from = ring->TimeOf(ring->oldestFrame), to = ring->TimeOf(ring->lastClosed);
  ReplayManager::PlayRange(from, to, 100.0f);
  // Printed after PlayRange, so the mode shown is the one in force once that call has returned.
  PRINT_print(PRINT_GENERAL, "HLT_PlayLoaded - playing the highlight from %d to %d (mode %d)\n", from, to,
              ReplayManager::State());
}
