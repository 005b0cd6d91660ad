/*
 * Checks a description line by line while gathering its numbers in one flat list, and turns that
 * list into file bytes only after the last line has passed. The file vector is emptied first, so a
 * refused description leaves it empty. The field count is checked before the per-kind checks,
 * which index the fields directly.
 */
#include "chkgen/check_writer.h"

#include "atrgen/keyword_lines.h"

namespace chkgen {

namespace {

bool CheckReaction(const aidata::KeywordLine& line, int (&groupCounts)[kGroups], std::string* error) {
  const int64_t group = line.fields[0], key = line.fields[1];
  if (group < 0 || group >= kGroups) return aidata::LineError(line, "a reaction group is 0-6", error);
  if (key < 0 || key >= kDirectionKeys) return aidata::LineError(line, "a direction key is 0-7", error);
  // Counts this record before comparing, so the eighth of a group passes and the ninth is refused.
  if (++groupCounts[group] > kGroupRecords)
    return aidata::LineError(line, "group " + std::to_string(group) + " holds at most 8 records", error);
  return true;
}

// The count already includes this line: 39 passes, 40 does not.
bool CheckId(const aidata::KeywordLine& line, int count, std::string* error) {
  if (count > kMostCheckIds) return aidata::LineError(line, "at most 39 check ids", error);
  if (line.fields[2] < kLeastApproachFrame) return aidata::LineError(line, "the approach frame is at least 5", error);
  return true;
}

}  // namespace

bool BuildCheckFile(const std::string& description, std::vector<uint8_t>* file, std::string* error) {
  file->clear();
  std::vector<aidata::KeywordLine> lines;
  if (!aidata::ReadKeywordLines(description, &lines, error)) return false;
  std::string fileKind;
  int groupCounts[kGroups] = {};
  std::vector<int32_t> words;
  int records = 0;
  for (const aidata::KeywordLine& line : lines) {
    const bool reaction = line.keyword == "reaction";
    if (!reaction && line.keyword != "checkid")
      return aidata::LineError(line, "unknown record \"" + line.keyword + "\"", error);
    // The first line sets the kind and each later one has to match it, since the file stores
    // neither the kind nor the record size.
    if (!fileKind.empty() && line.keyword != fileKind)
      return aidata::LineError(line, "one file holds records of one kind", error);
    fileKind = line.keyword;
    const size_t fields = reaction ? kReactionFields : kCheckIdFields;
    if (line.fields.size() != fields)
      return aidata::LineError(line, line.keyword + " takes " + std::to_string(fields) + " numbers", error);
    for (int64_t field : line.fields)
      if (field == aidata::kAnyField) return aidata::LineError(line, "\"*\" stands for nothing here", error);
    ++records;
    if (reaction ? !CheckReaction(line, groupCounts, error) : !CheckId(line, records, error)) return false;
    for (int64_t field : line.fields) words.push_back(static_cast<int32_t>(field));
  }
  for (int n = 0; n < kHeaderWords; ++n) aidata::PutWord(file, 0);
  // The count is of records, not words: two reactions give 8 + 4 + 2 * 44 = 100 bytes.
  aidata::PutWord(file, records);
  for (int32_t word : words) aidata::PutWord(file, word);
  return true;
}

}  // namespace chkgen
