/*
 * Keeps player profiles as fixed-size records behind a header in USER.LOG. Reading opens the file,
 * creating a default one if it cannot be opened, and undoes the record's bit rotation before
 * checking its sum. Writing loads the whole file, patches one record in memory and replaces the
 * file through PROFILE_replacefile. Records are copied to and from disk as they lie in memory, so
 * changing the structs changes the file format.
 */
#include "platform/profiles/userlog.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/rawfile.h"
#include "platform/memory/heap.h"
#include "platform/profiles/replace_file.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

// Bytes before this one are never rotated. The flags must lie there, since USERLOG_unscramble
// reads them before it undoes the rotation.
constexpr int kScrambledFirst = 36;
constexpr int kRecordBytes = static_cast<int>(sizeof(UserLogRecord));
constexpr int kHeaderBytes = static_cast<int>(sizeof(UserLogHeader));
constexpr uint32_t kRecordFlags = 256;
// More profiles than any controller set needs; keeps a file's size sane.
constexpr int kMostProfiles = 1000;

constexpr int16_t kDefaultKeys[USERLOG_ACTIONS] = {200, 208, 203, 205, 46, 45, 57, 44, 1,
                                                   33,  30,  -1,  -1,  29, 210, 2, 31, -1};
constexpr int16_t kDefaultPads[USERLOG_ACTIONS] = {0,    0,  0,  0,  2,  1,   4,    8, 512,
                                                   1024, 64, -1, -1, 32, 16, 128, 2048, -1};

// The keyboard and pad words by language code (Latin-1).
constexpr const char* kProfileWords[][2] = {
    {"Keyboard", "Joypad"},          {"Tangentbord", "Gamepad"},
    {"Tastatur", "Gamepad"},         {"N\xE4pp\xE4imist\xF6", "Gamepad"},
    {"Clavier", "Manette"},          {"Kl\xE1vesnice", "Joypad"},
};

uint8_t* bytesOf(UserLogRecord* record) { return reinterpret_cast<uint8_t*>(record); }
const uint8_t* bytesOf(const UserLogRecord* record) { return reinterpret_cast<const uint8_t*>(record); }

// The record's offset in the file; -1 when it lies beyond what a file offset holds.
int64_t recordOffset(int64_t n) {
  // Worked out in 64 bits so that a large n cannot overflow before the range test.
  const int64_t offset = kHeaderBytes + int64_t{kRecordBytes} * n;
  return n < 0 || offset + kRecordBytes > INT32_MAX ? -1 : offset;
}

UserLogRecord defaultRecord(int i) {
  UserLogRecord record{};
  record.number = i;
  record.kind = i == 0 ? USERLOG_KIND_RESERVED : USERLOG_KIND_PROFILE;
  // Records 1 to 6 get slots 0 to 5; record 0 and those from 7 up get none.
  record.slot = int16_t(i == 0 || i > 6 ? USERLOG_SLOT_NONE : i - 1);
  std::memcpy(record.keys, kDefaultKeys, sizeof record.keys);
  std::memcpy(record.pads, kDefaultPads, sizeof record.pads);
  const int32_t language = g_Settings.language;
  // An unknown language falls back to the first row. With language 4, record 1 is named "Clavier"
  // and record 3 "Manette 2".
  const auto& words = kProfileWords[language >= 0 && language < 6 ? language : 0];
  if (i == 1)
    std::snprintf(record.name, sizeof record.name, "%s", words[0]);
  else
    std::snprintf(record.name, sizeof record.name, "%s %d", words[1], i - 1);
  return record;
}

}  // namespace

std::string USERLOG_path() { return FILELOC_makepath(FILELOC_USER, false) + "USER.LOG"; }

uint16_t USERLOG_checksum(const UserLogRecord& record) {
  const uint8_t* bytes = bytesOf(&record);
  uint16_t sum = 0;
  for (size_t i = 0; i < offsetof(UserLogRecord, checksum); ++i) sum = uint16_t(sum + bytes[i]);
  // The stored sum runs on over the word's own low byte, which holds the sum so far.
  return uint16_t(sum + (sum & 0xFF));
}

// Rotates the bytes from kScrambledFirst to the end right by one bit, as one long ring: the last
// byte's low bit enters at the top of the first. If that bit is 1, a first byte of 0x03 becomes
// 0x81 and hands a 1 to the next byte. The sum is taken before the flag is set, and
// USERLOG_unscramble clears the flag before comparing.
void USERLOG_scramble(UserLogRecord* record) {
  record->checksum = USERLOG_checksum(*record);
  uint8_t* bytes = bytesOf(record);
  uint8_t carry = bytes[kRecordBytes - 1] & 1;
  for (int i = kScrambledFirst; i < kRecordBytes; ++i) {
    const uint8_t next = bytes[i] & 1;
    bytes[i] = uint8_t((bytes[i] >> 1) | (carry << 7));
    carry = next;
  }
  record->flags |= USERLOG_SCRAMBLED;
}

void USERLOG_unscramble(UserLogRecord* record) {
  // Records from USERLOG_create are stored without the flag and pass through unchanged.
  if (!(record->flags & USERLOG_SCRAMBLED)) return;
  uint8_t* bytes = bytesOf(record);
  uint8_t carry = bytes[kScrambledFirst] >> 7;
  // Runs from the end backwards, each byte taking the top bit of the one after it; the last takes
  // the top bit of the first, saved before the loop.
  for (int i = kRecordBytes - 1; i >= kScrambledFirst; --i) {
    const uint8_t next = bytes[i] >> 7;
    bytes[i] = uint8_t((bytes[i] << 1) | carry);
    carry = next;
  }
  record->flags &= uint8_t(~USERLOG_SCRAMBLED);
  // A wrong sum only marks the record. USERLOG_read still returns it, so callers must look at the
  // flag.
  if (USERLOG_checksum(*record) != record->checksum) record->flags |= USERLOG_BAD_CHECKSUM;
}

bool USERLOG_create(int n) {
  if (n < 0 || n >= kMostProfiles) {
    PRINT_error("USERLOG_create - %d profiles asked\n", n);
    return false;
  }
  // One more than asked, for the reserved record 0: 5 profiles make 6 records.
  const int count = n + 1;
  std::vector<uint8_t> image(size_t(kHeaderBytes) + size_t(kRecordBytes) * size_t(count));
  const UserLogHeader header{USERLOG_VERSION, USERLOG_MAGIC, count, count, {}};
  std::memcpy(image.data(), &header, sizeof header);
  for (int i = 0; i < count; ++i) {
    const UserLogRecord record = defaultRecord(i);
    std::memcpy(image.data() + recordOffset(i), &record, sizeof record);
  }
  return PROFILE_replacefile(USERLOG_path().c_str(), image.data(), int32_t(image.size()));
}

// On true the caller owns the handle and must close it; on false it is 0.
bool USERLOG_open(int32_t* handle, UserLogHeader* header) {
  const std::string path = USERLOG_path();
  *handle = 0;
  if (!FILE_open(path.c_str(), FILE_READONLY, FILE_CALL_PRIORITY, handle)) {
    // The result is not needed, because the second open shows whether a file is there now.
    USERLOG_create(USERLOG_DEFAULT_PROFILES);
    if (!FILE_open(path.c_str(), FILE_READONLY, FILE_CALL_PRIORITY, handle)) {
      *handle = 0;
      return false;
    }
  }
  const bool whole = FILE_read(*handle, 0, header, kHeaderBytes, FILE_CALL_PRIORITY) == kHeaderBytes;
  // A file with a wrong header is refused, not replaced by a default one.
  if (whole && header->magic == USERLOG_MAGIC && header->version == USERLOG_VERSION) return true;
  PRINT_print(PRINT_FILE, "USERLOG_open - %s is not a profiles file\n", path.c_str());
  FILE_close(*handle, FILE_CALL_PRIORITY);
  *handle = 0;
  return false;
}

// With a null record the result comes from MEM_alloc and the caller must free it. A caller's own
// buffer may be overwritten even when null is returned, because the kind is tested after the read.
UserLogRecord* USERLOG_read(int n, UserLogRecord* record) {
  int32_t handle = 0;
  UserLogHeader header{};
  if (!USERLOG_open(&handle, &header)) return nullptr;
  const int64_t offset = recordOffset(n);
  UserLogRecord* out = nullptr;
  if (n < header.readCount && offset >= 0) {
    out = record ? record : static_cast<UserLogRecord*>(MEM_alloc("newul", kRecordBytes, kRecordFlags));
    if (out && FILE_read(handle, int32_t(offset), out, kRecordBytes, FILE_CALL_PRIORITY) == kRecordBytes) {
      USERLOG_unscramble(out);
    } else {
      PRINT_print(PRINT_FILE, "USERLOG_read - profile %d lies beyond the end of the file\n", n);
      if (out && !record) MEM_free(out);
      out = nullptr;
    }
  }
  FILE_close(handle, FILE_CALL_PRIORITY);
  if (out && out->kind != USERLOG_KIND_PROFILE) {
    if (!record) MEM_free(out);
    return nullptr;
  }
  return out;
}

// Returns 0 on success and 1 on failure.
int USERLOG_write(const UserLogRecord& record) {
  int32_t handle = 0;
  UserLogHeader header{};
  if (!USERLOG_open(&handle, &header)) return 1;
  // The open served to check the header and to create a missing file; the handle is closed before
  // the file is replaced.
  FILE_close(handle, FILE_CALL_PRIORITY);
  const int64_t offset = recordOffset(record.number);
  if (record.number >= header.readCount || offset < 0) {
    PRINT_error("USERLOG_write - profile %d is not in the file\n", record.number);
    return 1;
  }
  const std::string path = USERLOG_path();
  int32_t length = 0;
  uint8_t* file = static_cast<uint8_t*>(FILE_loadlenquiet(path.c_str(), &length, MEM_HIGH));
  if (!file) return 1;
  std::vector<uint8_t> image(file, file + length);
  MEM_free(file);
  // A file shorter than its header claims is padded with zeros up to the end of this record.
  if (image.size() < size_t(offset + kRecordBytes)) image.resize(size_t(offset + kRecordBytes));
  // Scrambling works in place, so a copy keeps the caller's record readable.
  UserLogRecord stored = record;
  USERLOG_scramble(&stored);
  std::memcpy(image.data() + offset, &stored, sizeof stored);
  return PROFILE_replacefile(path.c_str(), image.data(), int32_t(image.size())) ? 0 : 1;
}
