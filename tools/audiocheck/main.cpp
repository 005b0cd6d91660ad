// audiocheck WAV LOG [--ids ID,ID...]: the match's WAV measured at the
// frames its "audio" log names; exit 0 when every chosen event rises and no
// silent stretch reaches 2 s.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audiocheck/audiocheck.h"
#include "checked_file.h"
#include "sndgen/wav_reader.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--ids") == 0)) {
    std::fprintf(stderr, "usage: audiocheck WAV LOG [--ids ID,ID...]\n");
    return 2;
  }
  audiocheck::Options options;
  if (argc == 5) {
    options.ids.clear();
    for (const char* p = argv[4]; *p;) {
      char* end = nullptr;
      const long id = std::strtol(p, &end, 10);
      if (end == p) {
        std::fprintf(stderr, "audiocheck: bad id list \"%s\"\n", argv[4]);
        return 2;
      }
      options.ids.insert(static_cast<int32_t>(id));
      p = *end == ',' ? end + 1 : end;
    }
  }
  std::vector<uint8_t> wavBytes;
  std::string log, error;
  if (!tools::readFile(argv[1], &wavBytes, &error) || !tools::readFile(argv[2], &log, &error)) {
    std::fprintf(stderr, "audiocheck: %s\n", error.c_str());
    return 2;
  }
  sndgen::SampleSource wav;
  if (!sndgen::ReadWav(wavBytes, &wav, &error)) {
    std::fprintf(stderr, "audiocheck: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  const audiocheck::Report report =
      audiocheck::Check(wav, log, options);
  std::fputs(audiocheck::Describe(report).c_str(), stdout);
  return report.ok() ? 0 : 1;
}
