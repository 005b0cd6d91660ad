#pragma once
// Load slots' requests that finish or fail when a test says so: each keeps
// its path and, once finished, its bytes; every request is counted until it
// is cancelled.

#include <string>
#include <vector>

#include "cmn/fesystem/fe_player_async_loader.h"

class ManualLoadSource final : public FEPlayerLoadSource {
 public:
  static constexpr int kWorking = 2;
  struct Request {
    std::string path;
    int state = kWorking;
    std::vector<uint8_t> bytes;
  };
  ~ManualLoadSource() override {
    for (Request* request : live) delete request;
  }
  void* Start(const char* path, uint32_t, int) override {
    live.push_back(new Request{path, kWorking, {}});
    return live.back();
  }
  int State(const void* request) const override { return static_cast<const Request*>(request)->state; }
  void* Buffer(const void* request) const override {
    auto* r = const_cast<Request*>(static_cast<const Request*>(request));
    return r->bytes.empty() ? nullptr : r->bytes.data();
  }
  int32_t Size(const void* request) const override {
    return static_cast<int32_t>(static_cast<const Request*>(request)->bytes.size());
  }
  void Cancel(void* request) override {
    std::erase(live, static_cast<Request*>(request));
    delete static_cast<Request*>(request);
  }
  void Finish(size_t i, std::vector<uint8_t> bytes) {
    live[i]->bytes = std::move(bytes);
    live[i]->state = kLoaded;
  }
  // The live request of that path, null when none.
  Request* Find(const std::string& path) {
    for (Request* request : live)
      if (request->path == path) return request;
    return nullptr;
  }
  std::vector<Request*> live;
};
