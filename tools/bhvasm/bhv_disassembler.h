#pragma once
// bhvasm's disassembler: a loaded library printed back in bhvasm's language
// from its patched records (bhv_assembler.h), so that assembling the text
// again gives the same image.

#include <cstdint>
#include <string>

#include "behaviour/records.h"

namespace bhvasm {

std::string DescribeLibrary(const CBehaviourLibrary& library);

}  // namespace bhvasm
