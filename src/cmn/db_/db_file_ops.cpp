/*
 * Serves the table engine's file callbacks from a memory copy of an archive member. Open fetches
 * the whole member, read and skip move a position through it, and close frees it; they share one
 * buffer, so a second open discards the first. dbFileOps_LoadImage hands these callbacks to
 * TDB_LoadImage and frees whatever is still held afterwards.
 */
#include "cmn/db_/db_file_ops.h"

#include <cstring>

#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "tdb/status.h"

namespace {

constexpr uint32_t LOAD_FLAGS = 0;
// FILELOC_loadtext adds four zero bytes after the member.
constexpr int32_t TEXT_PADDING = 4;

uint8_t* buffer = nullptr;
uint32_t bufferSize = 0;
uint32_t position = 0;

int archiveOpen(TdbFileContext*, uint32_t, const char* name, uint32_t) {
  if (buffer) MEM_free(buffer);
  buffer = reinterpret_cast<uint8_t*>(FILELOC_loadtext(name, DB_ARCHIVE, LOAD_FLAGS));
  // The padding is taken off so that reads end at the member's own length: a block of 1004 bytes
  // gives a size of 1000.
  bufferSize = buffer ? uint32_t(MEM_size(buffer) - TEXT_PADDING) : 0;
  position = 0;
  if (!buffer) {
    PRINT_print(PRINT_DATABASE, "dbFileOps - %s is not in %s\n", name, DB_ARCHIVE);
    return TDB_SHORT_READ;
  }
  return TDB_OK;
}

int archiveClose(TdbFileContext*) {
  if (!buffer) return TDB_SHORT_READ;
  MEM_free(buffer);
  buffer = nullptr;
  bufferSize = 0;
  return TDB_OK;
}

// A request past the end still copies what is left and reports that count: with 10 bytes left, a
// read of 16 gives 10 and TDB_SHORT_READ.
int archiveRead(TdbFileContext*, void* destination, uint32_t count, uint32_t* bytesRead) {
  const uint32_t left = position < bufferSize ? bufferSize - position : 0;
  const uint32_t taken = count < left ? count : left;
  if (taken) std::memcpy(destination, buffer + position, taken);
  position += taken;
  *bytesRead = taken;
  return taken == count ? TDB_OK : TDB_SHORT_READ;
}

int archiveWrite(TdbFileContext*, const void* source, uint32_t count, uint32_t* bytesWritten) {
  const uint32_t left = position < bufferSize ? bufferSize - position : 0;
  const uint32_t taken = count < left ? count : left;
  if (taken) std::memcpy(buffer + position, source, taken);
  *bytesWritten = taken;
  return TDB_OK;
}

int archiveSkip(TdbFileContext*, uint32_t count) {
  if (count > bufferSize - position) return TDB_SHORT_READ;
  position += count;
  return TDB_OK;
}

int archiveSpare(TdbFileContext*) { return TDB_OK; }

}  // namespace

TdbFileOps dbFileOps_Archive() {
  return TdbFileOps{archiveOpen, archiveClose, archiveRead, archiveWrite, archiveSkip, archiveSpare, nullptr};
}

int dbFileOps_LoadImage(int32_t slot, const char* name) {
  const TdbFileOps ops = dbFileOps_Archive();
  const int status = TDB_LoadImage(slot, name, TDB_LOAD_REPLACE, &ops);
  // The buffer is still set when the engine returned without calling close; it would otherwise
  // stay allocated until the next open.
  if (buffer) archiveClose(nullptr);
  if (status != TDB_OK)
    PRINT_print(PRINT_DATABASE, "dbFileOps_LoadImage - %s of %s did not load (status %d)\n", name, DB_ARCHIVE, status);
  return status;
}
