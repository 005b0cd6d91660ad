// Accent folding against the folding table typed here as UTF-8 text.
#include "cmn/render_qxgl/fold_accents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// UTF-8 of characters below U+0100 as their Latin-1 (and Windows-1252) bytes.
std::string Latin1(const char* utf8) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      // A two-byte character keeps its top two bits in the lead byte and its low six in the next:
      // É is C3 89, so 3 << 6 gives C0 and adding 09 gives C9. The extra step below passes the
      // second byte, so longer sequences don't fit here.
      out += static_cast<char>(((p[0] & 0x03) << 6) | (p[1] & 0x3F));
      ++p;
    }
  }
  return out;
}

TEST(FoldAccents, EveryByteFoldsAsTheTableSays) {
  const std::string source = Latin1("ÀÁÂÃÇÈÉÊËÌÍÎÏÐÑÒÓÔÕØÙÚÛÝàáâãäåçèéêëìíîïðñòóôõöøùúûüýÿ");
  const std::string target = "AAAACEEEEIIIIDNOOOOOUUUYAAAAAACEEEEIIIIDNOOOOOOUUUUYY";
  ASSERT_EQ(source.size(), 53u);
  ASSERT_EQ(target.size(), 53u);
  // Byte 0 is left out because it ends the text.
  for (int byte = 1; byte < 256; ++byte) {
    char text[2] = {static_cast<char>(byte), 0};
    RENDER_FoldAccents(text);
    const size_t at = source.find(static_cast<char>(byte));
    // Bytes absent from the source list are expected back unchanged, which covers ASCII as well.
    const char expected = at == std::string::npos ? static_cast<char>(byte) : target[at];
    EXPECT_EQ(static_cast<unsigned char>(text[0]), static_cast<unsigned char>(expected)) << "byte " << byte;
  }
}

TEST(FoldAccents, UpperCaseRingAIsKeptAndLowerCaseAcuteEFolds) {
  std::string text = Latin1("Ångé");
  RENDER_FoldAccents(text.data());
  EXPECT_EQ(text, Latin1("ÅngE"));
  // These capitals are missing from the table although ä, å, ö and ü fold to plain letters.
  for (const char* kept : {"Ä", "Å", "Æ", "Ö", "Ü"}) {
    std::string upper = Latin1(kept);
    RENDER_FoldAccents(upper.data());
    EXPECT_EQ(upper, Latin1(kept));
  }
}

TEST(FoldAccents, NullAndEmptyTextsAreLeftAlone) {
  RENDER_FoldAccents(nullptr);
  char empty[1] = {0};
  RENDER_FoldAccents(empty);
  EXPECT_EQ(empty[0], 0);
}

}  // namespace
