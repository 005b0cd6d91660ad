#pragma once
// The user profiles file "USER.LOG" in the user folder's "USER" folder:
//
//   0   version 525, magic 0xBEEF, record count, record count again (the
//       one read), 32 zero bytes
//   48  profile records of 284 bytes, record n at 48 + 284 * n
//
// A record's bytes 0-35 (number, kind, flags, name) stay plain; bytes
// 36-283 (profile data, key and pad assignments, controller slot,
// checksum) are stored rotated right by one bit as one chain. The file is
// outside input: a header or record that does not check gives null, never
// trust. Every write replaces the file whole (platform/profiles/replace_file.h).

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t USERLOG_VERSION = 525;
constexpr int32_t USERLOG_MAGIC = 0xBEEF;
constexpr int USERLOG_ACTIONS = 18;
constexpr int USERLOG_DEFAULT_PROFILES = 7;  // USERLOG_open creates 8 records
constexpr int16_t USERLOG_KIND_RESERVED = 2;  // record 0
constexpr int16_t USERLOG_KIND_PROFILE = 1;
constexpr uint8_t USERLOG_SCRAMBLED = 0x01;
constexpr uint8_t USERLOG_BAD_CHECKSUM = 0x02;
constexpr int16_t USERLOG_SLOT_KEYBOARD = 0;
constexpr int16_t USERLOG_SLOT_NONE = 6;

struct UserLogHeader {
  int32_t version;
  int32_t magic;
  int32_t count;
  int32_t readCount;
  uint8_t zero[32];
};
static_assert(sizeof(UserLogHeader) == 48);

struct UserLogRecord {
  int32_t number;
  int16_t kind;
  uint8_t flags;
  uint8_t zero;
  char name[28];
  uint8_t data[172];
  int16_t keys[USERLOG_ACTIONS];  // keyboard scan codes, -1 for none
  int16_t pads[USERLOG_ACTIONS];  // pad button masks, -1 for none
  int16_t slot;                   // 0 keyboard, 1-5 pads, 6 none
  uint16_t checksum;
};
static_assert(sizeof(UserLogRecord) == 284);
static_assert(offsetof(UserLogRecord, keys) == 208 && offsetof(UserLogRecord, pads) == 244);
static_assert(offsetof(UserLogRecord, slot) == 280 && offsetof(UserLogRecord, checksum) == 282);

// The file's path.
std::string USERLOG_path();
// Writes a new file of n + 1 default records; false when it cannot.
bool USERLOG_create(int n);
// Opens the file (creating the default one when missing) and reads its
// header; false, with nothing left open, when it cannot or the header is not
// a profiles header. The caller closes the handle (FILE_close).
bool USERLOG_open(int32_t* handle, UserLogHeader* header);
// Profile n, unscrambled, into record or, when it is null, a new block
// (tag "newul", MEM_free it); null when n is not below the count, the file
// is cut short there, or the record is not a user profile. A record whose
// checksum does not match is returned with USERLOG_BAD_CHECKSUM set.
UserLogRecord* USERLOG_read(int n, UserLogRecord* record);
// Writes the record at its own number; 0 when written, 1 otherwise. The
// caller's record is left as it was.
int USERLOG_write(const UserLogRecord& record);

// The checksum a record's bytes 0-281 give: their 16-bit sum S, plus S's
// low byte.
uint16_t USERLOG_checksum(const UserLogRecord& record);
void USERLOG_scramble(UserLogRecord* record);
void USERLOG_unscramble(UserLogRecord* record);
