/*
 * Checks that the entries of a shape file image become global symbols named "shape_" plus a label
 * or directory name. SetUp builds a small image in memory, AddShapeSymbols enters its shapes in
 * the global pool, and RemoveShapeSymbols takes them out again; lookups compare each symbol with
 * the entry's address inside the image.
 */
#include "qxgl/core/shape_symbols.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/library_ledger.h"

namespace {

class ShapeSymbolsTest : public testing::Test {
 protected:
  void SetUp() override {
    plain = SHAPE_create(2, 2, 32, 0, 0, 0, 0, 0);
    shortLabel = SHAPE_addlabel(plain, "ice");
    longLabel = SHAPE_addlabel(plain, "crowds");
    ASSERT_TRUE(plain && shortLabel && longLabel);
    const FshEntry entries[] = {{{'a', 'b', ' ', ' '}, plain},
                                {{'r', 'i', 'n', 'k'}, shortLabel},
                                {{'c', 'r', 'w', 'd'}, longLabel},
                                {{'a', 'b', ' ', ' '}, plain}};
    // The first call has no buffer and only gives the size needed; the second writes into the
    // image of that size.
    image.resize(static_cast<size_t>(FSH_write(entries, 4, "G354", nullptr, 0)));
    ASSERT_EQ(FSH_write(entries, 4, "G354", image.data(), static_cast<int64_t>(image.size())),
              static_cast<int64_t>(image.size()));
    ASSERT_TRUE(FSH_check(image.data(), image.size()));
  }
  void TearDown() override {
    // The global pool outlives the ledger, so its blocks go back before the fixture ends.
    QXGL::GlobalSymbolPool().Destroy();
    for (Shape* shape : {longLabel, shortLabel, plain}) SHAPE_free(shape);
  }
  // Keeps a missing name apart from one that is found with a null address.
  const void* Symbol(const char* name) {
    bool found = false;
    const void* address = QXGL::FindGlobalSymbol(name, found);
    static const char absent = 0;  // stands for "absent", never a symbol's address
    return found ? address : &absent;
  }
  const void* Entry(int index) { return FSH_entry(image.data(), index); }

  LibraryLedger ledger;
  Shape* plain = nullptr;
  Shape* shortLabel = nullptr;
  Shape* longLabel = nullptr;
  std::vector<uint8_t> image;
};

TEST_F(ShapeSymbolsTest, EntriesAreNamedByShortLabelsOrByTheirDirectoryNames) {
  QXGL::AddShapeSymbols(image.data());
  EXPECT_EQ(Symbol("shape_ab"), Entry(0));  // trailing blanks removed; the later "ab" is not added again
  EXPECT_EQ(Symbol("shape_ice"), Entry(1));
  EXPECT_EQ(Symbol("shape_crwd"), Entry(2));  // a label of more than four characters is passed over
  EXPECT_EQ(QXGL::GlobalSymbolPool().Count(), 3);
  QXGL::RemoveShapeSymbols(image.data());
  EXPECT_EQ(QXGL::GlobalSymbolPool().Count(), 0);
}

TEST_F(ShapeSymbolsTest, ASymbolOfThatNameAlreadyThereIsNeitherReplacedNorRemoved) {
  int other = 0;
  QXGL::AddGlobalSymbol("shape_ice", &other);
  QXGL::AddShapeSymbols(image.data());
  EXPECT_EQ(Symbol("shape_ice"), &other);
  QXGL::RemoveShapeSymbols(image.data());
  // Of the three names in the pool, removal takes "shape_ab" and "shape_crwd" but must spare this
  // one, which is bound to an address outside the image.
  EXPECT_EQ(Symbol("shape_ice"), &other);
  EXPECT_EQ(QXGL::GlobalSymbolPool().Count(), 1);
}

}  // namespace
