#pragma once
// sndgen's module descriptors (".A1C"): records that turn store functions
// into begin, update and end events. Text, one record a line:
//
//   module ID
//   record FUNCTION [begin EVENT] [update EVENT] [end EVENT]
//
// Names are bound in that module with their default keys.

#include <cstdint>
#include <string>
#include <vector>

#include "sndgen/program_writer.h"

namespace sndgen {

struct DescriptorRecordSource {
  NameRef function;
  NameRef events[3];  // begin (posted at the call), update (with the call's values), end
  bool used[3] = {false, false, false};
};

std::vector<uint8_t> WriteDescriptor(const std::vector<DescriptorRecordSource>& records);
bool CompileDescriptor(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace sndgen
