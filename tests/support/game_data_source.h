#pragma once

#include <fstream>
#include <sstream>
#include <string>

// A default data source under data/gamedata as text.
inline std::string ReadGameDataSource(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
