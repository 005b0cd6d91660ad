// Shape entries found by name, and a model's texture groups moved to them.
#include <gtest/gtest.h>

#include <vector>

#include "model_fixture.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "qxgl/models/model.h"
#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/tar.h"

namespace {

using namespace modeltest;

// A shape file of the entries, each over a 2 x 2 shape with the label given ("" none).
class ShapeFile {
 public:
  // The constructor copies exactly four characters of the name into the directory entry, so
  // shorter names are padded with blanks by hand, as in "ab  ". The fifth character only holds the
  // terminator.
  struct Entry {
    const char name[5];
    const char* label;
  };
  explicit ShapeFile(const std::vector<Entry>& entries) {
    std::vector<FshEntry> directory;
    for (const Entry& entry : entries) {
      Shape* shape = SHAPE_create(2, 2, 32, 0, 0, 0, 0, 0);
      if (*entry.label) {
        // The labelled shape is a separate object, so the plain one is freed here and replaced.
        // The list then holds one shape per entry for the destructor to free.
        Shape* labelled = SHAPE_addlabel(shape, entry.label);
        SHAPE_free(shape);
        shape = labelled;
      }
      shapes.push_back(shape);
      FshEntry fsh{};
      std::copy(entry.name, entry.name + 4, fsh.name);
      fsh.shape = shape;
      directory.push_back(fsh);
    }
    const int count = static_cast<int>(directory.size());
    // The first write gets no buffer and only returns the size needed. The second fills the image,
    // which by then has exactly that size.
    image.resize(static_cast<size_t>(FSH_write(directory.data(), count, "G354", nullptr, 0)));
    FSH_write(directory.data(), count, "G354", image.data(), static_cast<int64_t>(image.size()));
    EXPECT_TRUE(FSH_check(image.data(), image.size()));
  }
  ~ShapeFile() {
    for (Shape* shape : shapes) SHAPE_free(shape);
  }
  // A copy would hold the same shape pointers and free them a second time.
  ShapeFile(const ShapeFile&) = delete;
  ShapeFile& operator=(const ShapeFile&) = delete;
  const void* Data() const { return image.data(); }
  // The result points into the image and not at the shape the entry was made from, so it is valid
  // only while this object lives.
  Shape* At(int index) const { return const_cast<Shape*>(FSH_entry(image.data(), index)); }

 private:
  std::vector<Shape*> shapes;
  std::vector<uint8_t> image;
};

TEST(FindShapeEntry, MatchesShortLabelsOrDirectoryNamesWithoutTrailingBlanks) {
  const ShapeFile file({{"jers", ""}, {"ab  ", ""}, {"rink", "ice"}, {"crwd", "crowds"}});
  struct Case {
    const char* name;
    int entry;  // -1: none
  };
  // A label of up to four characters replaces the directory name: entry 2 answers to "ice" and no
  // longer to "rink". The label "crowds" is too long, so entry 3 keeps answering to "crwd".
  // Trailing blanks are dropped from the stored name only, so "ab" matches and "ab  " does not.
  const Case cases[] = {{"jers", 0}, {"ab", 1},  {"ab  ", -1}, {"ice", 2},  {"rink", -1},
                        {"crwd", 3}, {"crow", -1}, {"crowds", -1}, {"Jers", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(QXGL::FindShapeEntry(file.Data(), c.name), c.entry < 0 ? nullptr : file.At(c.entry)) << c.name;
  EXPECT_EQ(QXGL::FindShapeEntry(nullptr, "jers"), nullptr);
}

TEST_F(ModelTest, ShapesFromAFileMoveTheGroupsItNamesAndANullFileMovesAllToTheFailShape) {
  ModelText model{.name = "model", .single = {3}, .textures = "groups", .variation = 1, .variations = 2};
  ASSERT_TRUE(Load({model}, "local groups\n  word g_jersey 2 tar_a0 tar_b0 g_skin 1 tar_c0 0\n"
                            "local g_jersey\n  string jers\nlocal g_skin\n  string skin\nalign 4\n"
                            "object tar_a0 QXGL::TAR\n  zero 48\nobject tar_a1 QXGL::TAR\n  zero 48\n"
                            "object tar_b0 QXGL::TAR\n  zero 48\nobject tar_b1 QXGL::TAR\n  zero 48\n"
                            "object tar_c0 QXGL::TAR\n  zero 48\nobject tar_c1 QXGL::TAR\n  zero 48\n"));
  QXGL::Model* found = Find("model");
  ASSERT_TRUE(found->Accepted());
  const auto tar = [&](const char* name) {
    void* address = nullptr;
    EXPECT_TRUE(loader->GetAddr("QXGL::TAR", name, &address)) << name;
    return static_cast<QXGL::TAR*>(address);
  };
  const ShapeFile file({{"jers", ""}, {"pads", ""}});
  const ShapeFile other(std::vector<ShapeFile::Entry>{{"skin", ""}});
  // The skin group gets its shape before the file is applied. The file has no "skin" entry, so the
  // later check can tell a kept texture from one that was never set.
  found->SetGroupShapeByName("skin", other.At(0));
  EXPECT_EQ(tar("tar_c1")->GetShape(), other.At(0));
  found->SetShapesFromFile(file.Data());
  EXPECT_EQ(tar("tar_a1")->GetShape(), file.At(0));
  EXPECT_EQ(tar("tar_b1")->GetShape(), file.At(0));
  EXPECT_EQ(tar("tar_a0")->GetShape(), QXGL::FailShape()) << "another variation stays";
  EXPECT_EQ(tar("tar_c1")->GetShape(), other.At(0)) << "a group the file lacks keeps its texture";
  found->SetShapesFromFile(nullptr);
  for (const char* name : {"tar_a1", "tar_b1", "tar_c1"}) EXPECT_EQ(tar(name)->GetShape(), QXGL::FailShape()) << name;
}

}  // namespace
