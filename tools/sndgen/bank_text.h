#pragma once
// sndgen's bank text: samples, patches of regions in sample block 1, and
// program templates. Tokens are separated by blanks; '#' starts a comment.
//
//   bank [userword N]
//   sample NAME tone HZ frames N [rate R] [amplitude A] [loop]
//   sample NAME noise frames N [rate R] [amplitude A] [seed S] [loop]
//   patch                                  (the next patch, numbered from 0)
//   region SAMPLE [key LOW HIGH] [velocity LOW HIGH] [root K] [pan P]
//          [volume V] [pitch CENTS] [priority P] [tag TAG VALUE]
//          [envelope COUNT TICKS LEVEL ...] [event TEXT]
//   template FUNCTION module M [limit N] [size BYTES] [link OFFSET]
//     posts | closing N | variable NAME module M | event NAME module M values N
//     handle OFFSET variable|function|event NAME module M
//     word OFFSET VALUE | float OFFSET VALUE
//     player OFFSET [report] (note PATCH [priority P] | param NUMBER VALUE)... done
//     call OFFSET
//     program INSTRUCTIONS... end           (program_writer.h's assembly)
//
// Names are bound with their default keys (tvi_writer.h).

#include <cstdint>
#include <string>
#include <vector>

#include "sndgen/bank_writer.h"

namespace sndgen {

bool ParseBank(const std::string& text, BankSource* out, std::string* error);
bool CompileBank(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace sndgen
