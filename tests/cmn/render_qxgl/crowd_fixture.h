/*
 * Sets up the heap and a repeatable random generator for the crowd tests and builds seat trees in
 * memory. A plan text becomes a list of nodes, and the arena writer turns the nodes into the bytes
 * a test hands to the reader; single leaves can be made directly. Builder errors are reported as
 * non-fatal test failures, so a value still comes back. Derived fixtures run this SetUp first and
 * this TearDown last.
 */
#pragma once
// The crowd's tests: the game heap, the runtime's rand injected and seeded,
// seat trees written by the arena writer from small seating plans.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arena_crowd.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/memory.h"

namespace crowdtest {

using Bytes = std::vector<uint8_t>;

class CrowdFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    random.Seed(141);
    RUNTIME_setrandgenerator(&random);
  }
  // The generator is a member of the fixture, so the runtime must let go of it before the fixture
  // is destroyed.
  void TearDown() override { RUNTIME_setrandgenerator(nullptr); }
  RuntimeRandom random;
};

// A small oval of stands: two rings round a rink of half width 2040.
inline std::vector<tools::CrowdNodeSpec> SmallStands(const char* rings = "ring 440 1000 170 500 8 120 2 6\n"
                                                                         "ring 1580 2000 1000 1300 4 160 4 10\n") {
  tools::CrowdPlanSpec plan;
  std::vector<tools::CrowdNodeSpec> nodes;
  std::string error;
  const std::string text = std::string("outline 2040 4800 960\n") + rings;
  EXPECT_TRUE(tools::readCrowdPlanText(text, &plan, &error)) << error;
  EXPECT_TRUE(tools::buildCrowdTree(plan, &nodes, &error)) << error;
  return nodes;
}

inline Bytes TreeBytes(const std::vector<tools::CrowdNodeSpec>& nodes) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(tools::writeCrowdTree(nodes, &bytes, &error)) << error;
  return bytes;
}

inline tools::CrowdNodeSpec Leaf(float x, float z, int persons) {
  tools::CrowdNodeSpec leaf;
  leaf.leaf = true;
  // Persons sit 10 apart along x, and the box below leaves 20 around them: three persons at x =
  // 100 give a box from 80 to 150.
  for (int i = 0; i < persons; ++i) leaf.persons.push_back({x + 10.0f * i, 100.0f, z, 0.5f, 0xFF000000u});
  leaf.min[0] = x - 20;
  leaf.min[1] = 100;
  leaf.min[2] = z - 20;
  leaf.max[0] = x + 10.0f * persons + 20;
  leaf.max[1] = 400;
  leaf.max[2] = z + 20;
  return leaf;
}

inline int PersonCount(const std::vector<tools::CrowdNodeSpec>& nodes) {
  int count = 0;
  for (const auto& node : nodes) count += static_cast<int>(node.persons.size());
  return count;
}

}  // namespace crowdtest
