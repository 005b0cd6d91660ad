/*
 * Runs a program without a shell: the name is resolved against PATH, the child is spawned with its
 * standard output on a pipe, and the parent drains that pipe before it reaps the child. The order
 * matters, because a child blocked on a full pipe would never exit. Each early return leaves
 * started false.
 */
#include "host/system/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

extern char** environ;

namespace host {

namespace {

std::string onPath(const char* name) {
  // A name with a slash is taken as it stands, without a check; a null or empty one gives the
  // empty string that means not found.
  if (!name || !*name || std::strchr(name, '/')) return name ? name : "";
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= folders.size()) {
    size_t end = folders.find(':', from);
    if (end == std::string::npos) end = folders.size();
    // An empty entry names the current folder.
    const std::string candidate = (end > from ? folders.substr(from, end - from) : std::string(".")) + "/" + name;
    struct stat info{};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    // For "/bin:" from goes 0, 5, 6: the trailing colon still yields an empty entry, then the loop
    // ends.
    from = end + 1;
  }
  return std::string();
}

}  // namespace

bool programOnPath(const char* name) { return !onPath(name).empty(); }

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& folder, size_t outputLimit) {
  ProgramRun run;
  if (arguments.empty()) return run;
  const std::string program = onPath(arguments[0].c_str());
  if (program.empty()) return run;
  int pipeEnds[2];
  // Close-on-exec keeps both pipe ends out of the child, apart from the copy made as descriptor 1.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end open, read would never report the end of the output.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return run;
  }
  run.started = true;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The chunk that would pass the limit is dropped whole: with a limit of 100, 80 bytes held and
    // 30 arriving, 80 remain.
    if (run.output.size() + static_cast<size_t>(got) > outputLimit) {
      run.outputCut = true;
      kill(child, SIGKILL);
      break;
    }
    try {
      run.output.insert(run.output.end(), buffer, buffer + got);
    } catch (const std::bad_alloc&) {
      run.outputCut = true;
      kill(child, SIGKILL);
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  // Reached after a kill too, so the child never stays behind as a zombie.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace host
