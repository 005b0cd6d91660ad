#pragma once
// A comm module in memory for the network layer's tests and fuzz targets: it
// hands out the records queued in inbound, keeps what it is given to send and
// reads its clock from now.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "net/modules/comm_module.h"

class ScriptedModule final : public sootwire::CommModule {
 public:
  sootwire::CommModule* Construct(int, int, int) override { return nullptr; }
  void Destroy() override {}
  int Listen(const char*) override { return 0; }
  void Unlisten() override {}
  int Connect(const char*) override { return 0; }
  void Unconnect() override { closed = true; }
  int Status() override { return closed ? sootwire::kStatusIdle : sootwire::kStatusConnected; }
  int StatusOf(int) const override { return sootwire::kStatusConnected; }
  uint32_t Tick() override { return now; }
  int Send(const void* data, int length, int) override {
    if (refuseSends) return 0;
    if (length == 0) return 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    sent.emplace_back(bytes, bytes + length);
    return 1;
  }
  int Peek(void*, int, uint32_t*) override { return sootwire::kSootwireOther; }
  int Recv(void* destination, int size, uint32_t* time) override {
    if (inbound.empty()) return sootwire::kSootwireOther;
    std::vector<uint8_t> record = std::move(inbound.front());
    inbound.pop_front();
    if (size > 0 && !record.empty())
      std::memcpy(destination, record.data(), std::min<size_t>(static_cast<size_t>(size), record.size()));
    if (time) *time = now;
    return static_cast<int>(record.size());
  }

  std::deque<std::vector<uint8_t>> inbound;
  std::vector<std::vector<uint8_t>> sent;
  uint32_t now = 1000;
  bool closed = false;
  bool refuseSends = false;
};
