#pragma once
// The fuzz targets' seed files are written by the project's own writers: each
// seed has a test that makes it with the writer and compares it with the file
// under fuzz/corpus/<target>/, so the seeds and the wire or file format never
// drift apart. GELVARO_WRITE_FUZZ_SEEDS=1 writes the files instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline void ExpectFuzzSeed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = std::filesystem::path(GELVARO_FUZZ_CORPUS) / target / name;
  const char* write = std::getenv("GELVARO_WRITE_FUZZ_SEEDS");
  if (write && std::string(write) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path << " is missing: run the test with GELVARO_WRITE_FUZZ_SEEDS=1";
  const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(stored, bytes) << path << " differs from what the writer makes now";
}

// The transport fuzz target's input: a selector byte, then each piece as a
// 16-bit little-endian length and its bytes.
inline std::vector<uint8_t> TransportFuzzInput(uint8_t selector, const std::vector<std::vector<uint8_t>>& pieces) {
  std::vector<uint8_t> input{selector};
  for (const std::vector<uint8_t>& piece : pieces) {
    input.push_back(static_cast<uint8_t>(piece.size()));
    input.push_back(static_cast<uint8_t>(piece.size() >> 8));
    input.insert(input.end(), piece.begin(), piece.end());
  }
  return input;
}
