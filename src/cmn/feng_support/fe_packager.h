#pragma once
// The source of front-end package images: three archive slots whose whole
// archives may be held in memory, and the slot-0 archive opened from disk as
// the current archive when a package is in none of them. Images come back
// unpacked in blocks the engine frees (FEngFree).

#include <cstdint>

constexpr int FENG_ARCHIVE_SLOTS = 3;
constexpr int FENG_ARCHIVE_PATH = 256;

class FEngPackager {
 public:
  // The slots start as "fe/FEng.viv", "fe/Online.viv" and "fe/PlayNow.viv".
  FEngPackager();
  ~FEngPackager();
  FEngPackager(const FEngPackager&) = delete;
  FEngPackager& operator=(const FEngPackager&) = delete;

  // A path equal to the slot's (ignoring case) changes nothing; another one
  // frees the archive held for the slot. False for a bad slot or a path of
  // 256 characters or more.
  bool SetArchive(int slot, const char* path);
  // Loads the slot's whole archive unless it is held already; false when it
  // cannot be loaded or is no archive.
  bool LoadArchive(int slot);
  void FreeArchives();
  // The unpacked image of the member name: from the held archives in slot
  // order, else from the slot-0 archive on disk (its directory read and the
  // archive opened once). Null when found nowhere or it does not unpack.
  void* GetPackage(const char* name, uint32_t* size);
  // Frees the disk archive's directory and closes it.
  void FreeFallback();

  const char* ArchivePath(int slot) const;
  bool IsLoaded(int slot) const;
  // How many package images came from the disk archive.
  uint32_t DiskLoads() const { return diskLoads; }

 private:
  struct Slot {
    char path[FENG_ARCHIVE_PATH] = {};
    uint8_t* image = nullptr;
    int32_t size = 0;
  };
  Slot slots[FENG_ARCHIVE_SLOTS];
  void* fallbackDirectory = nullptr;
  bool fallbackTried = false;
  uint32_t diskLoads = 0;
};

// Archive slot 0 becomes path and slot 1 "fe/online.viv".
void FE_SetOnlineArchives(const char* path);
