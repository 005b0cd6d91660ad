// The body-check tables; the checks that read them come with the body checks.
#include "cmn/ai/actions/checks.h"

#include "cmn/ai/actions/ai_data_files.h"
#include "platform/runtime/print.h"

namespace {

// The records lie end to end, so check id 2 starts at word 10.
std::vector<int32_t> idRows;
CheckReaction reactions[CHECK_REACTION_GROUPS][CHECK_GROUP_RECORDS];
// Only this many records of a group are current; filing again resets the counts and leaves old
// words in the slots beyond them.
int reactionCounts[CHECK_REACTION_GROUPS] = {};

}  // namespace

bool CHECK_LoadIdData() { return AIDATA_LoadTable(AIDATA_CHECK_IDS, {CHECK_ID_WORDS, CHECK_MAX_IDS}, &idRows); }

bool CHECK_LoadReactions() {
  std::vector<int32_t> rows;
  bool read =
      AIDATA_LoadTable(AIDATA_CHECK_REACTIONS, {CHECK_REACTION_WORDS, CHECK_REACTION_GROUPS * CHECK_GROUP_RECORDS},
                       &rows);
  // Runs after a failed load too: the rows are then empty, so the counts drop to zero and no
  // earlier reactions stay visible.
  CHECK_FileReactions(rows);
  return read;
}

void CHECK_FileReactions(const std::vector<int32_t>& rows) {
  for (int& count : reactionCounts) count = 0;
  // A tail shorter than a whole record is not read: 25 words file two records.
  for (size_t first = 0; first + CHECK_REACTION_WORDS <= rows.size(); first += CHECK_REACTION_WORDS) {
    int32_t group = rows[first];
    // The first word of a record is its group. Within a group the first eight keep their file
    // order and a ninth is dropped.
    if (group < 0 || group >= CHECK_REACTION_GROUPS || reactionCounts[group] == CHECK_GROUP_RECORDS) {
      PRINT_print(PRINT_GENERAL, "CHECK_FileReactions - record %zu of group %d passed over\n",
                  first / CHECK_REACTION_WORDS, group);
      continue;
    }
    CheckReaction& record = reactions[group][reactionCounts[group]++];
    for (int n = 0; n < CHECK_REACTION_WORDS; ++n) record.words[n] = rows[first + n];
  }
}

int CHECK_IdCount() { return static_cast<int>(idRows.size() / CHECK_ID_WORDS); }

int32_t CHECK_IdWord(int checkId, int n) {
  if (checkId < 0 || checkId >= CHECK_IdCount() || n < 0 || n >= CHECK_ID_WORDS) return 0;
  return idRows[static_cast<size_t>(checkId) * CHECK_ID_WORDS + n];
}

int CHECK_ReactionCount(int group) {
  return group >= 0 && group < CHECK_REACTION_GROUPS ? reactionCounts[group] : 0;
}

const CheckReaction* CHECK_Reaction(int group, int index) {
  // A group out of range has a count of 0, so this one test refuses it too.
  if (index < 0 || index >= CHECK_ReactionCount(group)) return nullptr;
  return &reactions[group][index];
}
