/*
 * Compiles descriptor text into an image: a 16-byte header, 84 bytes per record, then the names
 * the records refer to. CompileDescriptor gathers the records, each taking the module ID given
 * last before it, and calls WriteDescriptor only when the whole text has parsed. The space for
 * records is reserved first, so names can be appended while their offsets are filled in.
 */
#include "sndgen/descriptor_writer.h"

#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "sndgen/text_tokens.h"
#include "sndgen/tvi_writer.h"

namespace sndgen {

std::vector<uint8_t> WriteDescriptor(const std::vector<DescriptorRecordSource>& records) {
  std::vector<uint8_t> out(16 + 84 * records.size(), 0);
  std::memcpy(out.data(), "A1CD", 4);
  PutLE16(&out[10], static_cast<uint32_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    const size_t at = 16 + 84 * r;
    for (int h = 0; h < 4; ++h) PutLE32(&out[at + 8 * h + 4], 0xFFFFFFFDu);
    for (int e = 0; e < 3; ++e) out[at + 48 + e] = records[r].used[e];
    for (int n = 0; n < 4; ++n) {
      const NameRef& name = n == 0 ? records[r].function : records[r].events[n - 1];
      // References start at 52 and take 8 bytes each, the function's first, so the fourth ends at
      // 84; record 1 starts at 100 and has its function's reference at 152. An unused event still
      // gets a reference, to an empty name.
      const size_t reference = at + 52 + 8 * n;
      PutLE32(&out[reference], static_cast<uint32_t>(out.size()));
      PutLE16(&out[reference + 4], name.moduleId);
      PutLE16(&out[reference + 6], name.key >= 0 ? static_cast<uint16_t>(name.key) : DefaultKey(name.name));
      out.insert(out.end(), name.name.begin(), name.name.end());
      out.push_back(0);
    }
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

bool CompileDescriptor(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  Tokens tokens(text);
  std::vector<DescriptorRecordSource> records;
  // -1 means no module yet, and a record is then refused.
  int64_t moduleId = -1;
  std::string word;
  while (tokens.Next(&word)) {
    if (word == "module") {
      if (!tokens.Number(&moduleId, 0, 0xFFFF, error)) return false;
      continue;
    }
    if (word != "record" || moduleId < 0) return tokens.Fail("expected \"module ID\" then \"record FUNCTION\"", error);
    DescriptorRecordSource record;
    if (!tokens.Next(&record.function.name)) return tokens.Fail("a function name is missing", error);
    record.function.moduleId = static_cast<uint16_t>(moduleId);
    std::string option;
    while (tokens.Peek(&option) && (option == "begin" || option == "update" || option == "end")) {
      tokens.Next(&option);
      const int e = option == "begin" ? 0 : option == "update" ? 1 : 2;
      if (!tokens.Next(&record.events[e].name)) return tokens.Fail("an event name is missing", error);
      record.events[e].moduleId = static_cast<uint16_t>(moduleId);
      record.used[e] = true;
    }
    records.push_back(record);
  }
  // The header stores the count in 16 bits, so one record more would wrap it to 0.
  if (records.size() > 0xFFFF) return tokens.Fail("more than 65535 records", error);
  *image = WriteDescriptor(records);
  return true;
}

}  // namespace sndgen
