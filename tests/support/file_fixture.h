#pragma once
// A running file system over a scratch game folder: the game heap, the file
// system with its default pools, error reports collected from any thread,
// and helpers that make files and small archives.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/memory.h"
#include "platform/print.h"
#include "temp_home.h"

// Error reports of every thread, in the order they came.
class SharedErrors {
 public:
  SharedErrors() {
    std::lock_guard<std::mutex> hold(lock());
    text().clear();
    PRINT_seterroroutput(record);
  }
  ~SharedErrors() { PRINT_seterroroutput(nullptr); }
  SharedErrors(const SharedErrors&) = delete;
  SharedErrors& operator=(const SharedErrors&) = delete;

  std::string reports() const {
    std::lock_guard<std::mutex> hold(lock());
    return text();
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock());
    text().clear();
  }

 private:
  static std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
  }
  static std::string& text() {
    static std::string reported;
    return reported;
  }
  static void record(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> hold(lock());
    text() += line;
  }
};

inline std::vector<uint8_t> patternBytes(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
  return bytes;
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A "BIGF" archive (4-byte big-endian offsets and sizes) holding the members in order.
inline std::vector<uint8_t> makeArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
  auto put32 = [](std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  size_t header = 16;
  for (const auto& member : members) header += 8 + member.first.size() + 1;
  std::vector<uint8_t> image(header);
  std::memcpy(image.data(), "BIGF", 4);
  put32(image, 8, static_cast<uint32_t>(members.size()));
  put32(image, 12, static_cast<uint32_t>(header));
  size_t entry = 16;
  for (const auto& member : members) {
    put32(image, entry, static_cast<uint32_t>(image.size()));
    put32(image, entry + 4, static_cast<uint32_t>(member.second.size()));
    std::memcpy(image.data() + entry + 8, member.first.c_str(), member.first.size() + 1);
    entry += 8 + member.first.size() + 1;
    image.insert(image.end(), member.second.begin(), member.second.end());
  }
  return image;
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
  }
  void TearDown() override { FILE_shutdown(); }

  // A file under the scratch game folder (the current directory).
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeBytes(home.root / "game" / name, bytes);
    return name;
  }

  TempHome home;
  SharedErrors errors;
};
