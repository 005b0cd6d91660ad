// sndevtgen: a speech bank from its text form (speech_bank.h).
//   sndevtgen SOURCE NAMES FOLDER    writes FOLDER/STEM.SEV and FOLDER/STEM.ASF,
//                                    STEM the source's name without ".txt", in capitals
// NAMES is the database source whose teams and last names the bank may speak.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "checked_file.h"
#include "sndevtgen/speech_bank.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sndevtgen SOURCE NAMES FOLDER\n");
    return 2;
  }
  std::string text, names, error;
  sndevtgen::SpeechSource source;
  sndevtgen::SpeechFiles files;
  std::string stem = std::filesystem::path(argv[1]).stem().string();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::filesystem::path folder = argv[3];
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (!tools::readFile(argv[1], &text, &error) || !tools::readFile(argv[2], &names, &error) ||
      !sndevtgen::ParseSpeechSource(text, names, &source, &error) ||
      !sndevtgen::BuildSpeechBank(source, sndevtgen::DefaultRenderer(), &files, &error) ||
      !tools::writeFile(folder / (stem + ".SEV"), files.sev, &error) ||
      !tools::writeFile(folder / (stem + ".ASF"), files.asf, &error)) {
    std::fprintf(stderr, "sndevtgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("sndevtgen: %s (%zu texts, %zu bytes of speech)\n", (folder / (stem + ".SEV")).c_str(),
              source.texts.size(), files.asf.size());
  return 0;
}
