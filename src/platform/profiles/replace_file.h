#pragma once
// Replaces a file whole: the new bytes go to a temporary file beside it
// (path + ".tmp"), which is closed, flushed to the disk and renamed over the
// file, so a write that stops half-way (a full disk, a crash, a power cut)
// leaves the previous file as it was. Main thread only: the temporary name is shared.

#include <cstdint>

// True when the file now holds exactly the length bytes; on false the
// previous file is untouched and no temporary file is left.
bool PROFILE_replacefile(const char* path, const void* data, int32_t length);

// For tests: every later replace writes only the first bytes of its data and
// then fails, as a write cut off by a full disk would; -1 writes whole again.
void PROFILE_failwritesafter(int32_t bytes);
