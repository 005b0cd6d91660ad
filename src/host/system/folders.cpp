/*
 * Builds folder names from environment variables, with a closing slash so that a file name can be
 * appended directly. Naming a folder does not create it; that takes makeFolders.
 */
#include "host/system/folders.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "host/system/system.h"

namespace host {
namespace {

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string homeFolder() {
  const char* home = environment("HOME");
  return withSlash(home && *home ? home : "/tmp");
}

std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = environment(variable);
  // A relative value is ignored and the default below the home folder used instead; "/data"
  // becomes "/data/".
  if (value && *value == '/') return withSlash(value);
  return homeFolder() + fallbackBelowHome;
}

}  // namespace

std::string userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share/") + "gelvaro/"; }

std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config/") + "gelvaro/"; }

std::string runtimeFolder() {
  const char* value = environment("XDG_RUNTIME_DIR");
  if (value && *value == '/') return withSlash(value);
  return userConfigFolder();
}

std::string currentFolder() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return withSlash(error ? "." : path.string());
}

bool makeFolders(const std::string& path) {
  std::error_code error;
  // Its result is not used, since it is false for a folder that already exists; the test below
  // decides.
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

}  // namespace host
