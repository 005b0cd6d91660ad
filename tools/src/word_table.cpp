/*
 * Lays out word blocks as little-endian bytes and packs them. Both block builders share withTexts,
 * which writes offsets and texts and leaves any room before the table as zeros; the keyed builder
 * then fills that room with its header and hashes.
 */
#include "word_table.h"

#include <algorithm>

#include "platform/text/name_hash.h"
#include "platform/files/pack.h"
#include "platform/text/wordapi.h"

namespace tools {

namespace {

void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The offset table at offsetsAt, then the texts after it.
std::vector<uint8_t> withTexts(size_t offsetsAt, const std::vector<std::string>& texts) {
  // Offsets count from the start of the block, not of the texts: "ab" and "c" with offsetsAt 0 get
  // 8 and 11, and the block is 13 bytes long.
  std::vector<uint8_t> out(offsetsAt + 4 * texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    putLe32(out, offsetsAt + 4 * i, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), texts[i].begin(), texts[i].end());
    out.push_back(0);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> buildKeyedWords(const std::vector<Word>& words) {
  const size_t count = words.size();
  std::vector<std::string> texts;
  for (const Word& word : words) texts.push_back(word.text);
  std::vector<uint8_t> out = withTexts(WORDAPI_KEYED_HEADER + 4 * count, texts);
  putLe32(out, 0, WORDAPI_KEYED_MARK);
  putLe32(out, 4, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) putLe32(out, WORDAPI_KEYED_HEADER + 4 * i, NameHash(words[i].name.c_str()));
  return out;
}

std::vector<uint8_t> buildUnkeyedWords(const std::vector<std::string>& texts) { return withTexts(0, texts); }

std::vector<uint8_t> packWords(const std::vector<uint8_t>& block) {
  if (block.empty() || block.size() > 0x7FFFFFFF) return {};
  std::vector<uint8_t> out(PACK_bound(block.size()));
  int32_t size = PACK_packsmall(block.data(), static_cast<int32_t>(block.size()), out.data(), true);
  // A result of zero or less becomes an empty vector, the sign of failure for callers.
  out.resize(static_cast<size_t>(std::max(size, 0)));
  return out;
}

}  // namespace tools
