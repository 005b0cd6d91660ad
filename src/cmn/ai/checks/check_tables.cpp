// The body-check tables and the reaction pick.
#include <iterator>

#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "platform/runtime/print.h"

namespace {

// Records lie end to end, so word n of id c is at c * CHECK_ID_WORDS + n; word 3 of id 2 is
// element 13.
std::vector<int32_t> idRows;
CheckReaction reactions[CHECK_REACTION_GROUPS][CHECK_GROUP_RECORDS];
// Only the first reactionCounts[g] records of group g are valid, which is why zeroing the counts
// is enough to empty the table.
int reactionCounts[CHECK_REACTION_GROUPS] = {};

void clearReactions() {
  for (int& count : reactionCounts) count = 0;
}

}  // namespace

bool CHECK_ParseIdData(const std::vector<int32_t>& words) {
  return AIDATA_ParseTable(words, "chkiddat.bin", {CHECK_ID_WORDS, CHECK_MAX_IDS}, &idRows);
}

bool CHECK_ParseReactions(const std::vector<int32_t>& words) {
  // Emptied before anything can fail, so a refused file never leaves the previous records in use.
  clearReactions();
  std::vector<int32_t> rows;
  if (!AIDATA_ParseTable(words, "chkreact.bin",
                         {CHECK_REACTION_WORDS, CHECK_REACTION_GROUPS * CHECK_GROUP_RECORDS}, &rows))
    return false;
  // The first pass only checks groups and tallies them; nothing is stored until every record has
  // passed, so a bad last record cannot leave a half-filled table.
  int counts[CHECK_REACTION_GROUPS] = {};
  for (size_t first = 0; first < rows.size(); first += CHECK_REACTION_WORDS) {
    const int32_t group = rows[first];
    if (group < 0 || group >= CHECK_REACTION_GROUPS || counts[group] == CHECK_GROUP_RECORDS) {
      PRINT_print(PRINT_GENERAL, "CHECK_ParseReactions - \"chkreact.bin\": record %zu of group %d refused\n",
                  first / CHECK_REACTION_WORDS, group);
      return false;
    }
    ++counts[group];
  }
  for (size_t first = 0; first < rows.size(); first += CHECK_REACTION_WORDS) {
    const int32_t group = rows[first];
    // The count serves as the next free slot, which keeps file order within a group; the tally
    // above guarantees the slot exists.
    CheckReaction& record = reactions[group][reactionCounts[group]++];
    for (int n = 0; n < CHECK_REACTION_WORDS; ++n) record.words[n] = rows[first + n];
  }
  return true;
}

bool CHECK_LoadIdData() {
  std::vector<int32_t> words;
  // Cleared here as well because a failed load skips the parser.
  idRows.clear();
  return AIDATA_LoadWords(AIDATA_CHECK_IDS, &words) && CHECK_ParseIdData(words);
}

bool CHECK_LoadReactions() {
  std::vector<int32_t> words;
  clearReactions();
  return AIDATA_LoadWords(AIDATA_CHECK_REACTIONS, &words) && CHECK_ParseReactions(words);
}

void CHECK_FreeData() {
  idRows.clear();
  clearReactions();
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
  // A group out of range counts as 0 records, so this one test rejects a bad group as well as a
  // bad index.
  if (index < 0 || index >= CHECK_ReactionCount(group)) return nullptr;
  return &reactions[group][index];
}

int CHECK_PickReaction(int group, int key) {
  // Animations A, B and C sit at words 2, 5 and 8.
  for (int index = 0; index < CHECK_ReactionCount(group); ++index) {
    const CheckReaction& record = reactions[group][index];
    if (record.words[1] != key) continue;
    // Each record with the key gets its own draw, and a negative animation passes the search on to
    // the next one. A draw of 2 reads word 8; if that is -1, the record is skipped even when words
    // 2 and 5 hold animations, so a group with matching records can still end in
    // CHECK_NO_REACTION.
    const int pick = AI_Random(3);
    const int32_t animation = record.words[2 + 3 * pick];
    if (animation >= 0) return animation;
  }
  return CHECK_NO_REACTION;
}
