/*
 * Runs a tool as a child process and collects what it prints, and makes empty working folders for
 * such runs. RunTool builds the child's environment with exactly one KVR_FRAMES=2 entry and copies
 * the arguments into writable buffers. After fork, the child redirects stdout and stderr into two
 * pipes, enters the folder, restores SIGXFSZ and applies the size limit before execve. The parent
 * drains both pipes with poll until each reaches end of file, then waits and records how the child
 * ended.
 */
#include "tool_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace tools_test {

ToolRun RunTool(const std::vector<std::string>& argv, const std::string& folder, long fileSizeLimit) {
  // KVR_FRAMES=2 goes first, and every inherited KVR_FRAMES entry is skipped, so the child sees
  // only this value.
  std::vector<std::string> env = {"KVR_FRAMES=2"};
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("KVR_FRAMES=", 0) != 0) env.push_back(*entry);
  std::vector<char*> envp, args;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // execve takes non-const char pointers, so the arguments are copied; neither vector grows once
  // its pointers are taken.
  std::vector<std::string> argvCopy = argv;
  for (std::string& arg : argvCopy) args.push_back(arg.data());
  args.push_back(nullptr);
  // Pipes, not files: the limit would cut a captured file too.
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    // Exit status 125 marks a failed setup in the child, and 127 marks a failed execve.
    if (dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 || chdir(folder.c_str()) != 0) _exit(125);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    // With SIGXFSZ at its default, a write past the limit kills the child, and run.exited is then
    // false; a limit of 0 skips setrlimit.
    if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0)) _exit(125);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The parent closes its write ends, so read returns 0 once the child's copies close.
  close(out[1]);
  close(err[1]);
  ToolRun run;
  // Both pipes are read as the tool writes them, until it has closed both.
  pollfd pipes[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* text[2] = {&run.out, &run.err};
  for (int open = 2; open > 0 && child > 0;) {
    // A timeout of -1 waits without limit; a poll error ends reading with whatever was captured.
    if (poll(pipes, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || !pipes[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(pipes[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        text[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // A read of 0 or -1 retires that pipe; fd -1 makes poll ignore it.
        pipes[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run " << argv[0];
    return run;
  }
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  return run;
}

// remove_all first, so nothing left from an earlier run stays in the folder.
std::string FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace tools_test
