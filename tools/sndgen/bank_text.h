#pragma once
// sndgen's bank text: samples, patches of regions in sample block 1, and
// program templates. Tokens are separated by blanks; '#' starts a comment.
//
//   bank [userword N]
//   sample NAME tone HZ frames N [rate R] [amplitude A] [loop]
//   sample NAME noise frames N [rate R] [amplitude A] [seed S] [loop]
//   sample NAME wav FILE [loop | loop START END]  (wav_reader.h; FILE relative
//                                          to the text's folder, never above it)
//   patch                                  (the next patch, numbered from 0)
//   region SAMPLE [key LOW HIGH] [velocity LOW HIGH] [root K] [pan P]
//          [volume V] [pitch CENTS] [priority P] [tag TAG VALUE]
//          [envelope COUNT TICKS LEVEL ...] [event TEXT] [setup CHANNEL TEXT]
//   template FUNCTION module M [limit N] [size BYTES] [link OFFSET]
//     posts | closing N | variable NAME module M | event NAME module M values N
//     handle OFFSET variable|function|event NAME module M
//     word OFFSET VALUE | float OFFSET VALUE
//     player OFFSET [report] (CANDIDATE [priority P] | param NUMBER VALUE)... done
//       CANDIDATE: note PATCH | stream OFFSET | loop INTRO REPEAT (offsets in
//       the bank's stream file)
//     call OFFSET
//     program INSTRUCTIONS... end           (program_writer.h's assembly)
//
// Names are bound with their default keys (tvi_writer.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sndgen/bank_writer.h"

namespace sndgen {

// Reads a file a bank text names; false with error when it cannot.
using BankFileReader = std::function<bool(const std::string& name, std::vector<uint8_t>* bytes, std::string* error)>;
// A reader of the files below folder through read: a name must be relative
// and must not climb out ("..").
using WholeFileRead = bool (*)(const std::filesystem::path&, std::vector<uint8_t>*, std::string*);
BankFileReader FolderReader(const std::filesystem::path& folder, WholeFileRead read);

// Without a reader, a text that names a file is refused.
bool ParseBank(const std::string& text, BankSource* out, std::string* error, const BankFileReader& readFile = nullptr);
bool CompileBank(const std::string& text, std::vector<uint8_t>* image, std::string* error);
bool CompileBankWithFiles(const std::string& text, const BankFileReader& readFile, std::vector<uint8_t>* image,
                          std::string* error);

}  // namespace sndgen
