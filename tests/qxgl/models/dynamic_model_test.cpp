// Dynamic models and draw records on the recording device.
#include "qxgl/models/dynamic_model.h"

#include <vector>

#include "model_fixture.h"
#include "qxgl/effects/viewport.h"

namespace {

using namespace modeltest;

TEST_F(ModelTest, ADynamicModelGrowsTo16Then32Then64AndKeepsItsOrder) {
  QXGL::DynamicModel model;
  // Only the addresses of these blocks matter; nothing is drawn from them.
  std::vector<QXGL::ArgumentBlock> blocks(64);
  for (uint32_t i = 0; i < 64; ++i) {
    ASSERT_EQ(model.AddGeoprim(&blocks[i]), static_cast<int32_t>(i));
    // Growth happens on the add that would not fit: the 17th geoprim (i = 16) brings 32 and the
    // 33rd brings 64. The order check below shows that earlier entries survive both moves.
    const uint32_t expected = i < 16 ? 16 : i < 32 ? 32 : 64;
    EXPECT_EQ(model.Capacity(), expected) << i;
  }
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(model.Geoprim(i), &blocks[i]) << i;
  model.Destroy();
  EXPECT_EQ(model.Count(), 0u);
  EXPECT_EQ(model.Capacity(), 0u);
}

TEST_F(ModelTest, ADynamicModelRunsItsGeoprimsInOrderWithItsWorldMatrix) {
  ModelText model{.name = "model", .single = {3, 6}};
  ASSERT_TRUE(Load({model}));
  const uint32_t* table = Find("model")->geoprimTable.get();
  QXGL::DynamicModel dynamic;
  // In the fixture's table word 0 is zero, word 1 is the count 2, and words 2 and 3 name the
  // geoprims of 3 and 6 vertices. Adding them in reverse tells the model's own order from the
  // table's.
  dynamic.AddGeoprim(static_cast<QXGL::ArgumentBlock*>(QXGL::WordAddress(table[3])));
  dynamic.AddGeoprim(static_cast<QXGL::ArgumentBlock*>(QXGL::WordAddress(table[2])));
  dynamic.world.m[12] = 5.0f;
  ClearLogs();
  dynamic.RenderWithMatrix();
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{6, 3}));
  ASSERT_EQ(Log().worlds.size(), 2u);
  EXPECT_EQ(Log().worlds[0].m[3][0], 5.0f);
  EXPECT_EQ(QXGL::ViewPort::CurrentMatrices().model.m[12], 5.0f);
}

// A block of three arguments: Parameters, vertices, indices.
struct ThreeArguments {
  // Cast to ArgumentBlock below, so the word ahead of the arguments must stay for them to fall
  // where the record expects them.
  uint32_t reserved = 0;
  QXGL::MethodArgument arguments[3] = {};
};

TEST_F(ModelTest, ADrawRecordBoundsItsCountsByItsLimit) {
  ThreeArguments block;
  const float vertices[40] = {};
  const uint16_t indices[10] = {};
  const void* data[3] = {nullptr, vertices, indices};
  QXGL::DrawRecord record(reinterpret_cast<QXGL::ArgumentBlock*>(&block), data, 3, 6, 0, 2);
  struct Case {
    uint32_t vertices, indices;
    uint32_t drawnVertices, drawnIndices;
    uint32_t dataInPlace;
  };
  // The limit is 6, so 10 vertices and 9 indices are both cut to 6. An index count of 0 does not
  // mean an empty draw: the first case gets 6.
  for (const Case& c : {Case{10, 0, 6, 6, 0}, Case{4, 3, 4, 3, 1}, Case{2, 9, 2, 6, 1}}) {
    ASSERT_TRUE(record.Draw(c.vertices, c.indices));
    EXPECT_EQ(block.arguments[1].count, c.drawnVertices) << c.vertices;
    EXPECT_EQ(block.arguments[1].data.get(), vertices);
    EXPECT_EQ(block.arguments[2].count, c.drawnIndices) << c.vertices;
    EXPECT_EQ(block.arguments[2].data.get(), indices);
    EXPECT_EQ(block.arguments[0].count, 1u);
    const auto* parameters = static_cast<const QXGL::MethodParameters*>(block.arguments[0].data.get());
    ASSERT_EQ(parameters, &record.parameters);
    EXPECT_EQ(parameters->indexCount, c.drawnIndices);
    EXPECT_EQ(parameters->vertexCount, c.drawnVertices);
    EXPECT_EQ(parameters->primitiveCount, 0u);
    EXPECT_EQ(parameters->dataInPlace, c.dataInPlace) << "data in place after the first use";
    // The record stores the counts asked for, not the bounded ones: 10 stays 10 although 6 are
    // drawn.
    EXPECT_EQ(record.vertexCount, c.vertices);
    EXPECT_EQ(record.indexCount, c.indices);
  }
  // A busy record refuses to draw and reports it by returning false.
  record.busy = true;
  EXPECT_FALSE(record.Draw(1, 1));
  record.busy = false;
}

TEST_F(ModelTest, ADynamicModelDrawsItsRecordsWithTheirStoredCounts) {
  ModelText model{.name = "model", .single = {3}};
  ASSERT_TRUE(Load({model}));
  auto* geoprim = static_cast<QXGL::ArgumentBlock*>(QXGL::WordAddress(Find("model")->geoprimTable.get()[2]));
  const uint32_t parameters = 0;
  const void* data[1] = {&parameters};
  auto* record = new QXGL::DrawRecord(geoprim, data, 1, 30, 0, -1);
  // This first draw stores the count of 12 that the model uses later. ClearLogs below removes it
  // from the log, so the 12 found there, rather than the 3 in the module text, comes from the
  // model's own draw.
  ASSERT_TRUE(record->Draw(12, 0));
  QXGL::DynamicModel dynamic;
  dynamic.AddDrawRecord(record);
  dynamic.world.m[13] = 7.0f;
  ClearLogs();
  dynamic.RenderWithMatrix();
  EXPECT_EQ(Drawn(), std::vector<uint32_t>{12});
  ASSERT_EQ(Log().worlds.size(), 1u);
  EXPECT_EQ(Log().worlds[0].m[3][1], 7.0f) << "the record draws with the model's world matrix";
}

}  // namespace
