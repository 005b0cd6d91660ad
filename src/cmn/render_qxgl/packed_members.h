#pragma once
// Unpacking the members of a small in-memory archive that holds exactly the
// members its reader expects (a face's model, list and texture; a uniform's
// jersey, gloves and letters), each found by a piece of its name and each a
// packed block.

#include <cstddef>
#include <cstdint>

struct PackedMember {
  const char* contains;  // a piece of the member's name
  uint32_t flags;        // heap flags of its unpacked block
  void* block;           // out: the unpacked block (MEM_free), null on failure
  int32_t size;          // out: its size
};

// For an archive of exactly count members, unpacks each member named by its
// piece (the first in directory order) into a new block tagged tag. False,
// with nothing kept and a debug print naming caller, when the archive holds
// another count, a member is missing, is not packed, unpacks to 0 bytes or
// to other than its header says.
bool RENDER_UnpackMembers(const void* archive, size_t archiveSize, PackedMember* members, int count, const char* tag,
                          const char* caller);
