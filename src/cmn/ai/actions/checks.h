#pragma once
// The body-check tables, read at match set-up: the check reactions (data file
// 309, "chkreact.bin": 11-word records filed by reaction group 0-6, at most 8
// a group) and the check-id data (data file 310, "chkiddat.bin": at most 39
// records of 5 words, the check id being the record's position).

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int CHECK_REACTION_WORDS = 11;
constexpr int CHECK_REACTION_GROUPS = 7;
constexpr int CHECK_GROUP_RECORDS = 8;
constexpr int CHECK_ID_WORDS = 5;
constexpr int CHECK_MAX_IDS = 39;

struct CheckReaction {
  int32_t words[CHECK_REACTION_WORDS];
};

// True when the file was read; a missing or refused file leaves the table empty.
bool CHECK_LoadIdData();
bool CHECK_LoadReactions();
// Files the reaction records by group; a record whose group is outside 0-6 or
// whose group is full is passed over with a debug print.
void CHECK_FileReactions(const std::vector<int32_t>& rows);
int CHECK_IdCount();
// Word n of check id's record; 0 outside the table.
int32_t CHECK_IdWord(int checkId, int n);
int CHECK_ReactionCount(int group);
const CheckReaction* CHECK_Reaction(int group, int index);
