/*
 * Turns a credits area number into an archive member name, that member's bytes into text, and the
 * text's markup into the form the pages show. The three steps share no state; the caller fetches
 * the bytes between the first and the second.
 */
#include "automation/credits_text.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace {

// Replaces every pattern, consuming extra characters after each one found.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement,
                       size_t extra) {
  // Copies the text between matches and never rescans a replacement, so a replacement cannot be
  // matched again in the same pass.
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t at = 0;
  while (at < text.size()) {
    size_t found = text.find(pattern, at);
    if (found == std::string_view::npos) break;
    out.append(text, at, found - at);
    out.append(replacement);
    // The clamp matters when the pattern ends the text and there is no extra character left to
    // skip.
    at = std::min(text.size(), found + pattern.size() + extra);
  }
  if (at < text.size()) out.append(text, at);
  return out;
}

}  // namespace

const char* CREDITS_membername(int32_t area) {
  static const char* const kMembers[] = {
      "credits_development.txt", "credits_qa.txt",    "credits_localization.txt", "credits_qxcsupport.txt",
      "credits_legal_pc.txt",    "credits_audio.txt", "credits_specialthanks.txt",
  };
  if (area < 0 || area >= static_cast<int32_t>(std::size(kMembers))) return nullptr;
  return kMembers[area];
}

bool CREDITS_membertext(const uint8_t* bytes, size_t size, std::string* text) {
  text->clear();
  // An empty member is a success with empty text, not an error.
  if (!bytes || size == 0) return true;
  uint32_t unpacked = PACK_size(bytes, size);
  // A size of 0 is taken to mean that the bytes are not packed.
  if (unpacked == 0) {
    text->assign(reinterpret_cast<const char*>(bytes), size);
    return true;
  }
  // Nothing is allocated on the header's word alone: no code makes more than
  // PACK_MAX_COPY bytes from the four it takes.
  if (static_cast<uint64_t>(unpacked) > static_cast<uint64_t>(size) * (PACK_MAX_COPY / 4 + 1)) {
    PRINT_print(PRINT_GENERAL, "CREDITS_membertext - %zu packed bytes cannot make the %u the header says\n", size,
                unpacked);
    return false;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(unpacked) + 1, 0);
  if (PACK_unpackto(bytes, size, buffer.data(), unpacked) != unpacked) {
    PRINT_print(PRINT_GENERAL, "CREDITS_membertext - packed member does not unpack to %u bytes\n", unpacked);
    return false;
  }
  text->assign(reinterpret_cast<const char*>(buffer.data()), unpacked);
  return true;
}

// Only the last pass drops an extra character: a C mark followed by "-b" leaves the line break and
// "b".
std::string CREDITS_rewrite(std::string_view text) {
  std::string out = replaceAll(text, "<T>", "<P>", 0);
  out = replaceAll(out, "<H>", "<P>", 0);
  out = replaceAll(out, "<I>", "   ", 0);
  return replaceAll(out, "<C>", "<BR>", 1);
}
