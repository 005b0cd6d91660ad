#pragma once
// chkgen's writer: the body-check tables from a text description. Each file
// is an 8-byte header (two zero words), the record count and the records of
// 32-bit little-endian words.
//
// Description, one record a line ('#' comments), all of one kind:
//   reaction GROUP KEY A A1 A2 B B1 B2 C C1 C2   -> "chkreact.bin" (44-byte records)
//     group 0-6 (at most 8 records a group), direction key 0-7, three
//     animations each followed by two values
//   checkid VALUE ANIMATION APPROACH CONTACT REACTION   -> "chkiddat.bin" (20-byte records)
//     at most 39 records, the check id being the line's position; the
//     approach frame at least 5
// The writer refuses what the game's readers refuse, so that every file it
// writes reads back whole.

#include <cstdint>
#include <string>
#include <vector>

namespace chkgen {

constexpr int kHeaderWords = 2;
constexpr int kReactionFields = 11;
constexpr int kCheckIdFields = 5;
constexpr int kGroups = 7;
constexpr int kGroupRecords = 8;
constexpr int kDirectionKeys = 8;
constexpr int kMostCheckIds = 39;
constexpr int kLeastApproachFrame = 5;

bool BuildCheckFile(const std::string& description, std::vector<uint8_t>* file, std::string* error);

}  // namespace chkgen
