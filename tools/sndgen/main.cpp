// sndgen: writes the sound library's files from their texts: sound-interface
// modules (".TVI", tvi_writer.h), module descriptors (".A1C",
// descriptor_writer.h) and sound banks (".ABK", bank_text.h).
//
//   sndgen tvi|a1c|abk|asf|fx TEXT OUTPUT
// (".asf": stream files of generated tones and vowels, in PCM, ADPCM or speech
// coding, asf_text.h; ".FX": effect descriptions, fx_text.h)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "checked_file.h"
#include "sndgen/asf_text.h"
#include "sndgen/bank_text.h"
#include "sndgen/descriptor_writer.h"
#include "sndgen/fx_text.h"
#include "sndgen/tvi_writer.h"

int main(int argc, char** argv) {
  using Compile = bool (*)(const std::string&, std::vector<uint8_t>*, std::string*);
  Compile compile = nullptr;
  if (argc == 4 && std::strcmp(argv[1], "tvi") == 0) compile = sndgen::CompileTvi;
  if (argc == 4 && std::strcmp(argv[1], "a1c") == 0) compile = sndgen::CompileDescriptor;
  if (argc == 4 && std::strcmp(argv[1], "asf") == 0) compile = sndgen::CompileAsf;
  if (argc == 4 && std::strcmp(argv[1], "fx") == 0) compile = sndgen::CompileFx;
  if (!compile && !(argc == 4 && std::strcmp(argv[1], "abk") == 0)) {
    std::fprintf(stderr, "usage: sndgen tvi|a1c|abk|asf|fx TEXT OUTPUT\n");
    return 2;
  }
  std::string text, error;
  std::vector<uint8_t> image;
  // A bank's WAV samples are read from the folder of its text.
  const sndgen::BankFileReader readBelow =
      sndgen::FolderReader(std::filesystem::path(argv[2]).parent_path(), tools::readFile);
  const bool compiled = tools::readFile(argv[2], &text, &error) &&
                        (compile ? compile(text, &image, &error)
                                 : sndgen::CompileBankWithFiles(text, readBelow, &image, &error));
  if (!compiled || !tools::writeFile(argv[3], image, &error)) {
    std::fprintf(stderr, "sndgen: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
