// audiocheck WAV LOG [--ids ID,ID...] [--commentary]: the match's WAV
// measured at the frames its "audio" and "commentary" log names; exit 0 when
// every chosen event (and, with --commentary, every play-by-play piece after
// a second with every voice quiet) rises and no silent stretch reaches 2 s (a
// log with nothing to measure passes and says so).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audiocheck/audiocheck.h"
#include "checked_file.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: audiocheck WAV LOG [--ids ID,ID...] [--commentary]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  audiocheck::Options options;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--commentary") == 0) {
      options.playByPlay = true;
      continue;
    }
    if (std::strcmp(argv[i], "--ids") != 0 || i + 1 >= argc) return usage();
    const char* list = argv[++i];
    options.ids.clear();
    for (const char* p = list; *p;) {
      char* end = nullptr;
      const long id = std::strtol(p, &end, 10);
      if (end == p) {
        std::fprintf(stderr, "audiocheck: bad id list \"%s\"\n", list);
        return 2;
      }
      options.ids.insert(static_cast<int32_t>(id));
      p = *end == ',' ? end + 1 : end;
    }
  }
  std::string log, error;
  if (!tools::readFile(argv[2], &log, &error)) {
    std::fprintf(stderr, "audiocheck: %s\n", error.c_str());
    return 2;
  }
  // A match's WAV is large: it is mapped, never copied.
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    std::fprintf(stderr, "audiocheck: %s: not a readable file\n", argv[1]);
    if (fd >= 0) ::close(fd);
    return 2;
  }
  const size_t size = static_cast<size_t>(status.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "audiocheck: %s: cannot be mapped\n", argv[1]);
    return 2;
  }
  sndgen::WavLayout wav;
  if (!sndgen::ReadWavLayout(static_cast<const uint8_t*>(mapped), size, &wav, &error)) {
    std::fprintf(stderr, "audiocheck: %s: %s\n", argv[1], error.c_str());
    ::munmap(mapped, size);
    return 2;
  }
  const audiocheck::Report report =
      audiocheck::Check(wav, log, options);
  std::fputs(audiocheck::Describe(report).c_str(), stdout);
  ::munmap(mapped, size);
  return report.ok() ? 0 : 1;
}
