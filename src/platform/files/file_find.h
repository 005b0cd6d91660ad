#pragma once
// Directory searches by pattern ('*' and '?', no case), one record per search.

#include <cstdint>

constexpr uint32_t FILE_ATTR_READONLY = 0x01;
constexpr uint32_t FILE_ATTR_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTR_NORMAL = 0x80;
constexpr int FILE_FIND_NAME = 260;

struct FileFindRecord {
  uint32_t attributes;
  uint32_t size;  // low 32 bits
  void* handle;   // the running search; null when it found nothing or has ended
  char name[FILE_FIND_NAME];
};

// Starts a search; true with the first match in the record, false (handle null)
// when nothing matches.
bool FILE_findfirst(const char* pattern, FileFindRecord* record);
// True with the next match, false at the end.
bool FILE_findnext(FileFindRecord* record);
// Ends the search unless it has none.
void FILE_findclose(FileFindRecord* record);
