/*
 * Runs a directory search by collecting every match when it starts and handing the matches out one
 * by one through the caller's record, whose handle owns the collected list until FILE_findclose.
 */
#include "platform/files/file_find.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/files/directory_search.h"
#include "platform/runtime/print.h"

namespace {

struct FileSearch {
  std::vector<host::DirectoryEntry> entries;
  // Index of the next entry to look at; skipped entries advance it too.
  size_t next = 0;
};

// Fills the record from the next entry whose name fits it; false at the end.
bool takeNext(FileSearch* search, FileFindRecord* record) {
  while (search->next < search->entries.size()) {
    const host::DirectoryEntry& entry = search->entries[search->next++];
    // The limit counts the terminator, so names of up to 259 characters pass.
    if (entry.name.size() >= FILE_FIND_NAME) {
      PRINT_print(PRINT_FILE, "FILE_findnext - name too long, passed over: %s\n", entry.name.c_str());
      continue;
    }
    record->attributes = entry.directory ? FILE_ATTR_DIRECTORY : FILE_ATTR_NORMAL;
    if (entry.readOnly) record->attributes |= FILE_ATTR_READONLY;
    record->size = static_cast<uint32_t>(entry.size);
    std::snprintf(record->name, sizeof(record->name), "%s", entry.name.c_str());
    return true;
  }
  return false;
}

}  // namespace

bool FILE_findfirst(const char* pattern, FileFindRecord* record) {
  // Overwrites the handle, so a record with a running search must be closed before it is reused.
  record->handle = nullptr;
  auto* search = new (std::nothrow) FileSearch;
  if (!search) {
    PRINT_error("FILE_findfirst - out of memory\n");
    return false;
  }
  if (!host::findMatching(pattern, &search->entries) || !takeNext(search, record)) {
    delete search;
    return false;
  }
  record->handle = search;
  return true;
}

// Reaching the end does not free the search; FILE_findclose does.
bool FILE_findnext(FileFindRecord* record) {
  auto* search = static_cast<FileSearch*>(record->handle);
  return search && takeNext(search, record);
}

void FILE_findclose(FileFindRecord* record) {
  delete static_cast<FileSearch*>(record->handle);
  record->handle = nullptr;
}
