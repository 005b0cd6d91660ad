#pragma once
// Installs the graphics library's hooks for one test: every block is kept in
// a ledger with its size and tag, a free must name the size it was allocated
// with, an allocation may be made to fail, and messages are collected. The
// default hooks, print level and pool capacity come back at the end.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"

struct LibraryLedger {
  struct Block {
    int32_t size;
    std::string tag;
  };
  std::map<void*, Block> live;
  std::vector<std::string> tags;  // of every allocation, in order
  int allocations = 0;
  int failAfter = -1;  // allocations still allowed; -1 for no limit
  std::string printed;

  static LibraryLedger*& Current() {
    static LibraryLedger* current = nullptr;
    return current;
  }
  static void* Allocate(int32_t size, const char* tag) {
    LibraryLedger& ledger = *Current();
    if (ledger.failAfter == 0) return nullptr;
    if (ledger.failAfter > 0) --ledger.failAfter;
    ++ledger.allocations;
    ledger.tags.push_back(tag ? tag : "");
    void* block = std::malloc(static_cast<std::size_t>(size));
    ledger.live[block] = {size, tag ? tag : ""};
    return block;
  }
  static void Release(void* block, int32_t size) {
    LibraryLedger& ledger = *Current();
    auto it = ledger.live.find(block);
    if (it == ledger.live.end()) {
      ADD_FAILURE() << "freed a block the library never allocated";
      return;
    }
    EXPECT_EQ(it->second.size, size) << "block tagged " << it->second.tag << " freed with another size";
    ledger.live.erase(it);
    std::free(block);
  }
  static int Collect(const char* format, va_list arguments) {
    char text[1024];
    const int length = std::vsnprintf(text, sizeof(text), format, arguments);
    Current()->printed += text;
    return length;
  }

  LibraryLedger() {
    Current() = this;
    QXGL::SetAllocFunction(Allocate);
    QXGL::SetFreeFunction(Release);
    QXGL::SetPrintFunction(Collect);
  }
  ~LibraryLedger() {
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    QXGL::SetPrintFunction(nullptr);
    QXGL::SetPrintLevel(QXGL::kDefaultPrintLevel);
    QXGL::SetSymbolPoolCapacity(QXGL::kDefaultSymbolPoolCapacity);
    for (auto& [block, record] : live) std::free(block);
    Current() = nullptr;
  }
  int LiveWithTag(const std::string& tag) const {
    int n = 0;
    for (const auto& [block, record] : live) n += record.tag == tag;
    return n;
  }
};
