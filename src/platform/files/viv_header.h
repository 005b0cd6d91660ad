#pragma once
// The directory of one archive file kept open for reading, with single
// members read from it on demand. Only directories of 4-byte offsets and
// sizes are read; names are kept to 31 characters, sorted without case.

#include <cstdint>

class VIVHeader {
 public:
  static constexpr int kNameBytes = 32;
  struct Entry {
    uint32_t size;
    uint32_t offset;
    char name[kNameBytes];
  };
  static_assert(sizeof(Entry) == 40);

  VIVHeader() = default;
  ~VIVHeader();
  VIVHeader(const VIVHeader&) = delete;
  VIVHeader& operator=(const VIVHeader&) = delete;

  // Closes an open archive, then opens path (resolved through the file
  // locations) and reads its directory; false when it has none or cannot
  // be read.
  bool Open(const char* path);
  // Reads the entries from the directory's bytes; the number read (at most
  // the capacity allocated by Open).
  int ParseDirectory(const uint8_t* directory, uint32_t length);
  const Entry* Find(const char* name) const;
  // The member's position in the archive file, 0 when missing.
  uint32_t MemberOffset(const char* name) const;
  // A new block (tag: the name, flags) with the member, unpacked when
  // packed; null when missing or when it cannot be read whole.
  void* LoadMember(const char* name, uint32_t flags);
  void Close();

  int Count() const { return count; }

 private:
  int32_t handle = 0;
  int32_t fileSize = 0;
  Entry* entries = nullptr;
  int capacity = 0;
  int count = 0;
};
