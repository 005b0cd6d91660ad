#pragma once
// Runs a built data tool in the current directory and keeps what it said:
// the exit code (as the shell reports it: 134 for an abort) and stderr.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct ToolRun {
  int exitCode = -1;
  std::string errors;
};

inline std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// program is a path; arguments are joined by blanks (the tests use names without blanks).
inline ToolRun runTool(const std::string& program, const std::string& arguments) {
  const std::string command = program + " " + arguments + " >tool.out 2>tool.err; echo $? >tool.rc";
  ToolRun run;
  if (std::system(command.c_str()) != 0) return run;
  std::istringstream(fileText("tool.rc")) >> run.exitCode;
  run.errors = fileText("tool.err");
  return run;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::string text = fileText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}
