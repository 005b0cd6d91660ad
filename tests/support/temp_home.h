#pragma once
// A scratch home for a test: the user's folders and the current directory (the
// game folder) point into a fresh temporary folder, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/gelvaro-test-XXXXXX";
    root = mkdtemp(pattern);
    previous = std::filesystem::current_path();
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    std::filesystem::create_directories(root / "game");
    std::filesystem::current_path(root / "game");
  }
  ~TempHome() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  std::filesystem::path root;

 private:
  std::filesystem::path previous;
};
