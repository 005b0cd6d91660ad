// Feeds reaction tables to their reader: a file is taken whole or refused
// whole (no reactions then); a taken file files every record in a group 0-6
// of at most 8, and every pick answers an animation of the group or 429.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/ai/checks/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size % sizeof(int32_t) != 0) return 0;  // the loader refuses a file of part words
  std::vector<int32_t> words(size / sizeof(int32_t));
  if (size) std::memcpy(words.data(), data, size);
  const bool taken = CHECK_ParseReactions(words);
  int filed = 0;
  for (int group = 0; group < CHECK_REACTION_GROUPS; ++group) {
    const int count = CHECK_ReactionCount(group);
    if (count > CHECK_GROUP_RECORDS) __builtin_trap();
    filed += count;
    for (int index = 0; index < count; ++index)
      if (CHECK_Reaction(group, index)->words[0] != group) __builtin_trap();
    for (int key = 0; key < CHECK_DIRECTION_KEYS; ++key) {
      const int animation = CHECK_PickReaction(group, key);
      bool known = animation == CHECK_NO_REACTION;
      for (int index = 0; index < count; ++index)
        for (int word : {2, 5, 8}) known |= CHECK_Reaction(group, index)->words[word] == animation;
      if (!known) __builtin_trap();
    }
  }
  if (!taken && filed != 0) __builtin_trap();
  if (taken && filed != words[2]) __builtin_trap();
  return 0;
}
