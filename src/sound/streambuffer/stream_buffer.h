#pragma once
// The stream buffer: chunked sound streams read ahead from files (through the
// platform's queued file operations) or copied from memory into a ring of
// caller memory, parsed into chunks and routed by tag to readers, which take
// and release them. Requests queue up; each ends at a chunk carrying its end
// tag (or at the end of its data).
//
// Chunk: a 32-bit tag, a 32-bit little-endian size counting the 8 header
// bytes, the payload. In the ring the size word's top byte holds the number of
// the reader the chunk went to, until the reader takes it. Tag 0xFFFFFFFF
// (size 8) marks a wrap to the ring start, 0xFFFFFFFE released space.
//
// The caller's block: a 400-byte header, the request slots (296 bytes each),
// the routes (12), the readers (16), then the ring from the next 64-byte
// boundary to the block's end. Places inside the block are kept as 32-bit
// offsets from its start. Every operation checks the "STRM" magic and does
// nothing (0 or null) on a wrong one or a null handle.

#include <cstdint>

struct StrmReader;

constexpr uint32_t STRM_WRAPTAG = 0xFFFFFFFFu;
constexpr uint32_t STRM_RELEASEDTAG = 0xFFFFFFFEu;
constexpr uint32_t STRM_MINDATA = 6144;
constexpr int STRM_PATHCHARS = 260;

enum StrmState { STRM_IDLE = 0, STRM_READING = 1, STRM_STALLED = 2 };
enum StrmRequestState { STRMREQ_FREE = 0, STRMREQ_QUEUED = 1, STRMREQ_READING = 2, STRMREQ_READ = 3, STRMREQ_CANCELLED = 4 };

// Bytes of header and tables; the caller adds at least STRM_MINDATA of data space.
uint32_t STRM_size(int requestSlots, int routes, int readers);
// Lays the buffer out in memory; the first reader, or null when the data space
// is under 6144 bytes, slots are outside 2..256, routes outside 1..16, or
// readers under 1 or above routes.
StrmReader* STRM_create(int requestSlots, int routes, int readers, void* memory, uint32_t totalBytes);
// Queue a request; its id, or 0 when no slot is free. A memory request of
// size 0 is measured by its chunks up to its end-tag chunk within limit bytes
// (0 when the end tag does not lie within them).
uint32_t STRM_addfile(StrmReader* reader, const char* path, uint32_t startOffset, uint32_t endTag);
uint32_t STRM_addmemory(StrmReader* reader, const void* data, uint32_t size, uint32_t endTag, uint32_t limit);
// The reader's next chunk (its reader number cleared), or null.
uint8_t* STRM_nextchunk(StrmReader* reader);
// Frees a taken chunk; ignored outside the ring or when already free.
void STRM_release(StrmReader* reader, uint8_t* chunk);
uint32_t STRM_available(const StrmReader* reader);
int STRM_state(const StrmReader* reader);
bool STRM_isidle(const StrmReader* reader);
uint32_t STRM_capacity(const StrmReader* reader);
uint32_t STRM_buffered(const StrmReader* reader);
void STRM_setthreshold(StrmReader* reader, uint32_t bytes);
void STRM_setpriorities(StrmReader* reader, int normal, int urgent);
void STRM_seturgent(StrmReader* reader, bool urgent);
// False (nothing changed) unless idle, the route is 1..routes, the reader
// number 1..readers, -1 or -2, and the last route stays a catch-all.
bool STRM_setroute(StrmReader* reader, int route, uint32_t mask, uint32_t value, int readerNumber);
StrmReader* STRM_reader(StrmReader* reader, int n);
int STRM_readernumber(const StrmReader* reader);
// The request whose data hold the reader's next chunk; 0 with nothing available.
uint32_t STRM_requestof(const StrmReader* reader);
int STRM_requeststate(const StrmReader* reader, uint32_t id);
void STRM_cancel(StrmReader* reader, uint32_t id);
void STRM_flush(StrmReader* reader);
// Flushes, waits for a pending read (running the periodic tasks on the main
// thread), invalidates the buffer and closes its file.
void STRM_close(StrmReader* reader);

// The read block size of a buffer (2048, 4096 or 8192 bytes).
int32_t STRM_blocksize(const StrmReader* reader);
