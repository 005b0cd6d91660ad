#pragma once
// One running copy per user: an exclusive lock on a lock file named after the
// program, held until the process ends.

namespace host {

// True when this process holds the lock of name (it is the only copy); false
// when another process holds it. The lock file lives in the runtime folder, or
// in the settings folder when none can be made there; when neither can hold
// one, that is said on stderr and the lock counts as held by nobody, so the
// game still starts.
bool acquireInstanceLock(const char* name);

}  // namespace host
