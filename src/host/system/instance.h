#pragma once
// One running copy per user: an exclusive lock on a lock file named after the
// program, held until the process ends.

namespace host {

// True when this process holds the lock of name (it is the only copy); false
// when another process holds it. A lock file that cannot be made counts as held
// by nobody, so the game still starts.
bool acquireInstanceLock(const char* name);

}  // namespace host
