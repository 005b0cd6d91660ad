#pragma once
// One whole archive held in memory under a name, handing out copies of its
// members (unpacked when they are packed).

#include <cstdint>
#include <string>

class CPreloadedArchive {
 public:
  static constexpr const char* kEmptyName = "NoFileLoaded";

  CPreloadedArchive() = default;
  ~CPreloadedArchive();
  CPreloadedArchive(const CPreloadedArchive&) = delete;
  CPreloadedArchive& operator=(const CPreloadedArchive&) = delete;

  // Frees the current image and loads the archive whole (FILELOC_loadpack
  // with flags | 0x500), taking path as its name. Returns the address just
  // past the path's terminating NUL, so that callers can step through a list
  // of NUL-separated names.
  const char* Load(const char* path, uint32_t flags);
  // Frees the image (once; after the heap has shut down there is nothing
  // left to free) and resets the name; 0 when there was none.
  int Free();
  // "\" in the name counts as "/".
  bool HasMember(const char* name) const;
  // A new block (tag: the name, the given flags) with the member's bytes,
  // unpacked when packed; null when the member is missing, does not unpack
  // or nothing is loaded.
  void* LoadMember(const char* name, uint32_t flags) const;
  // The member's bytes inside the image (not a copy); null when missing.
  const uint8_t* MemberData(const char* name, uint32_t* size) const;

  const std::string& Name() const { return name; }
  bool IsLoaded() const { return image != nullptr; }

 private:
  uint8_t* image = nullptr;
  int32_t imageSize = 0;
  std::string name = kEmptyName;
};

// A copy of packed or plain member bytes in a new block of flags (tag: the
// name), with extra zero bytes after it; null when it does not unpack. The
// copy's length (without the extra bytes) is stored.
void* FILELOC_copymember(const uint8_t* data, uint32_t size, const char* tag, uint32_t flags, int32_t extra,
                         int32_t* length);
