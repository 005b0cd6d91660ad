#include "modgen/model_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "modgen/module_text.h"

namespace {

TEST(ModelTextTest, AModelTextIsToldApartByItsFirstStatement) {
  EXPECT_TRUE(modgen::IsModelText("# a figure\n\nmodel fig\n"));
  EXPECT_FALSE(modgen::IsModelText("section .data\nmodel fig\n"));
  EXPECT_FALSE(modgen::IsModelText(""));
}

TEST(ModelTextTest, TheModuleTextOfAModelReadsAsAModule) {
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText("model odd-name\ngeoprim Draw\nstate SetCullMode=1\nvertices\n"
                                      "vertex 0 0 0 0xFF00FF00\nindices 0 0 0\nfloats 1 2\nwords 3\n"
                                      "library QXGL::ViewPort::gpModelMatrix\ntexture skin ab\n"
                                      "assign QXGL::gLibraryFlag 7\n",
                                      "f", &text, &error))
      << error;
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

TEST(ModelTextTest, FaultsNameTheSourceAndLine) {
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"part a\n", "f:1: part before the first model"},
      {"model a\nvertex 0 0 0\n", "f:2: vertex outside a geoprim"},
      {"model a\ngeoprim M\nvertex 0 0 0\n", "f:3: vertex outside a vertices argument"},
      {"model a\ngeoprim M\nvertices\nvertex 0 0x1 0\n", "f:4: a vertex position is three numbers"},
      {"model a\ngeoprim M\nvertices\nvertex 0 0 zero\n", "f:4: 'zero' is not a vertex value"},
      {"model a\ngeoprim M\nindices 70000\n", "f:3: an index is 0..65535"},
      {"model a\nchild same b\n", "f:2: no model b before this one"},
      {"model b\nmodel a\nchild same b\nmodel c\nchild local b\n", "f:5: b is already a child"},
      {"model b local\nmodel a\n", "f: the local model b is nobody's child"},
      {"model a\ntexture skin toolong\n", "f:2: a shape name has at most four characters: toolong"},
      {"model a\nmodel a\n", "f:2: a second model a"},
      {"model a\ngeoprim M\npart p\n", "f:3: a part after geoprims outside any part"},
      {"model a\nvariations 0\n", "f:2: variations 1..256"},
      {"model a\nmatrix 1 0 0\n", "f:2: matrix wants 16 numbers"},
      {"model a\nwobble\n", "f:2: unknown statement wobble"},
      {"# nothing\n", "f:1: no model"},
  };
  for (const auto& row : rows) {
    std::string text, error;
    EXPECT_FALSE(modgen::ModelModuleText(row.text, "f", &text, &error)) << row.text;
    EXPECT_EQ(error, row.message) << row.text;
  }
}

}  // namespace
