#pragma once
// The default data set's text of a "db/tuning.viv" member, read from its source.

#include <fstream>
#include <sstream>
#include <string>

inline std::string TuningDataText(const char* name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/db/tuning.viv/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
