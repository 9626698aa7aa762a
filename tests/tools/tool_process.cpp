#include "tool_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "test_files.h"

extern char** environ;

namespace tools_test {

ToolRun RunTool(const std::vector<std::string>& argv, const std::string& folder, long fileSizeLimit) {
  std::vector<std::string> env = {"KVR_FRAMES=2"};
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("KVR_FRAMES=", 0) != 0) env.push_back(*entry);
  std::vector<char*> envp, args;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (std::string& arg : argvCopy) args.push_back(arg.data());
  args.push_back(nullptr);
  const std::string outPath = folder + ".stdout", errPath = folder + ".stderr";
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(125);
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0)) _exit(125);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run " << argv[0];
    return run;
  }
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  const std::vector<uint8_t> out = ReadFile(outPath), err = ReadFile(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

std::string FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace tools_test
