// modgen: writes a data module from its text description (see module_text.h),
// or from a model text (a first statement "model", see model_encoder.h).
//   modgen DESCRIPTION OUTPUT.o
//   modgen --split DESCRIPTION FIRST SECOND   the two blocks of one module: FIRST holds
//                                             the ELF header and tables, SECOND the data
//   modgen --asm DESCRIPTION OUTPUT.s         the same module as MIPS assembler source
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: modgen DESCRIPTION OUTPUT.o\n"
               "       modgen --split DESCRIPTION FIRST SECOND\n"
               "       modgen --asm DESCRIPTION OUTPUT.s\n");
  return 2;
}

bool write(const std::string& path, std::vector<uint8_t> bytes) {
  std::string error;
  if (tools::writeFile(path, bytes, &error)) return true;
  std::fprintf(stderr, "modgen: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool split = !args.empty() && args[0] == "--split";
  const bool assembly = !args.empty() && args[0] == "--asm";
  const size_t wanted = split ? 4 : assembly ? 3 : 2;
  if (args.size() != wanted || (!split && !assembly && args[0].starts_with("--"))) return usage();
  const std::string& input = args[wanted == 2 ? 0 : 1];

  std::string text, error;
  modgen::Module module;
  if (!tools::readFile(input, &text, &error) ||
      (modgen::IsModelText(text) && !modgen::ModelModuleText(std::string(text), input, &text, &error)) ||
      !modgen::parseModuleText(text, input, &module, &error)) {
    std::fprintf(stderr, "modgen: %s\n", error.c_str());
    return 1;
  }
  if (assembly) {
    const std::string source = modgen::assemblySource(module);
    return write(args[2], std::vector<uint8_t>(source.begin(), source.end())) ? 0 : 1;
  }
  modgen::Written written;
  if (!modgen::writeModule(module, &written, &error)) {
    std::fprintf(stderr, "modgen: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  if (!split) return write(args[1], written.bytes) ? 0 : 1;
  const auto middle = written.bytes.begin() + written.dataStart;
  const bool ok = write(args[2], std::vector<uint8_t>(written.bytes.begin(), middle)) &&
                  write(args[3], std::vector<uint8_t>(middle, written.bytes.end()));
  return ok ? 0 : 1;
}
