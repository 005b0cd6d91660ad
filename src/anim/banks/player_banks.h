#pragma once
// The match's animation banks: the player bank (index resolved in three name
// variants), the facial-expression bank and the hand bank, loaded at match
// start and released at its end.

#include <cstdint>

class CAnimBank;
struct KeyedBank;

constexpr int32_t kPlayerIndexEntries = 647;
constexpr int32_t kFaceExprIndexEntries = 13;
constexpr int32_t kHandAnimIndexEntries = 37;

// Each loads its bank module and, with an index path, the index of the fixed
// number of entries, resolved. False (and a message) when a file is missing or
// refused; the bank then answers none.
bool LoadPlayerBanks(const char* modulePath, const char* indexPath);
bool LoadFacialExprBanks(const char* modulePath, const char* indexPath);
bool LoadHandAnimBanks(const char* modulePath, const char* indexPath);
void UnloadPlayerBanks();
void UnloadFacialExprBanks();
void UnloadHandAnimBanks();

// The unchanged-name animation of player entry i; null outside.
const void* ANIM_GetPlayerAnim(int32_t i);
// The three pointers of player entry i (name, "_t" form, "_e" form); null outside.
const void* const* ANIM_GetBoneOffset(int32_t i);
// The address of entry i's pointer; null outside or without the bank.
const void* const* ANIM_GetFaceExprAnim(int32_t i);
const void* const* ANIM_GetHandAnim(int32_t i);
// The frame count of player entry i's body animation (its object's
// duration), measured once when the bank loads; 0 outside, without the bank
// or when the library could not measure it.
float ANIM_GetPlayerAnimFrames(int32_t i);
// The id of the player bank's "zyvflags" property (0 when absent).
uint16_t ANIM_GetPlayerFlagsId();
// The loaded banks, null when none.
CAnimBank* ANIM_GetPlayerBank();
CAnimBank* ANIM_GetFaceExprBank();
CAnimBank* ANIM_GetHandAnimBank();
