#pragma once
// The callbacks through which the manager loads database images: members of
// the database archive "db/db.viv", loaded whole through the file locations.
// One process-wide buffer and read position serve every load (the loads run
// one at a time on the main thread). Reads are bounded by the member's size:
// a short image is a short read, never a read past the buffer.

#include "tdb/image.h"

constexpr const char* DB_ARCHIVE = "db/db.viv";
// The debug channel of the database manager, named "database".
constexpr int PRINT_DATABASE = 14;

// open loads the member of DB_ARCHIVE with the name given; close frees it.
TdbFileOps dbFileOps_Archive();

// Loads the named image of the archive into an engine slot; the engine status
// (a debug print names the image when it is not 0).
int dbFileOps_LoadImage(int32_t slot, const char* name);
