// The heap churn on jemalloc, in a program of its own: Debian's jemalloc
// takes the initial-exec TLS block, so it cannot be loaded beside the C
// library's malloc and is linked here in its place. Usage: runs; prints the
// jemalloc version, then the seconds of each pass, one a line. Exit status 1
// when jemalloc is not the allocator, an allocation fails or a block loses
// its bytes.
#include <jemalloc/jemalloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "heap_churn.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  const char* version = nullptr;
  size_t length = sizeof(version);
  if (mallctl("version", &version, &length, nullptr, 0) != 0 || !version) return 1;
  std::printf("%s\n", version);
  churn::Slots slots;
  auto allocate = [](int32_t size) { return std::malloc(static_cast<size_t>(size)); };
  auto release = [](void* block) { std::free(block); };
  churn::pass(slots, allocate, release);  // warm-up: the operation list and the arenas
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    churn::Outcome outcome = churn::pass(slots, allocate, release);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (!outcome.allocated || outcome.damaged) return 1;
    std::printf("%.9f\n", spent.count());
  }
  return 0;
}
