#pragma once
// Loads members of several .viv archives for their callers: collect the
// wanted names, find which archive holds each (the first added that does),
// then load them archive by archive in the order the members lie in the
// archive, each request getting its own unpacked copy. Names no archive
// holds are loaded through the file locations on their own. Copies nobody
// fetched are reported and freed when the loader is released; fetched ones
// belong to the caller (MEM_free).

#include <cstdint>

class CMultipleFileLoader {
 public:
  static constexpr int kPathBytes = 256;

  CMultipleFileLoader() { Clear(); }
  ~CMultipleFileLoader() { Release(); }
  CMultipleFileLoader(const CMultipleFileLoader&) = delete;
  CMultipleFileLoader& operator=(const CMultipleFileLoader&) = delete;

  void Clear();
  // Allocates both tables (flags | 0x500); false when they cannot be had.
  bool Init(int requestCapacity, int archiveCapacity, uint32_t flags);
  // Adds an archive: whole loads and unpacks it, else only its header and
  // directory are loaded. The new number of archives (unchanged when full).
  int AddFile(const char* path, bool whole);
  // Adds a request; placement 0 places its copy at the high end of the
  // heap. The new number of requests (unchanged when full).
  int Request(const char* name, int placement);
  void ResolveAll();
  // The first request not yet fetched whose name begins with name (without
  // case), else the first of any; its copy (size stored when asked), or null.
  void* Find(const char* name, int32_t* size = nullptr);
  void Release();
  void ReleaseEntry() { Release(); }

  int Archives() const { return archivesAdded; }
  int Requests() const { return requestsAdded; }
  int Unheld() const { return unheld; }

 private:
  struct Archive {
    uint8_t* image;
    int32_t imageSize;
    char path[kPathBytes];
    int32_t whole;
    int32_t found;
  };
  struct Entry {
    char name[kPathBytes];
    void* data;
    int32_t size;
    int32_t archive;
    int32_t placement;
    int32_t useCount;
  };

  void ResolveArchive(int index);
  void ResolveGroup(int group);
  void CopyOut(Entry* entry, const uint8_t* source, uint32_t sourceSize, bool mayBePacked);

  Archive* archives;
  Entry* requests;
  int archiveCapacity;
  int requestCapacity;
  int archivesAdded;
  int requestsAdded;
  uint32_t baseFlags;
  int unheld;
};
