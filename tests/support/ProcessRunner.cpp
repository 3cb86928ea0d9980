#include "support/ProcessRunner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/Files.h"
#include "support/TempDir.h"

namespace testsupport {

namespace {

// The test's environment with each of `settings` in place of a variable of
// the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
      return std::strncmp(*e, s.c_str(), s.find('=') + 1) == 0;
    });
    if (!replaced) merged.emplace_back(*e);
  }
  merged.insert(merged.end(), settings.begin(), settings.end());
  return merged;
}

std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Opened close-on-exec: only what the child puts on 0, 1 and 2 reaches the
// program.
int openForChild(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

// The descriptors of one run, closed however the run ends.
struct Descriptors {
  int in = -1;
  int out = -1;
  int err = -1;       // the program's standard error: a file or the terminal's far side
  int terminal = -1;  // the test's side of the terminal
  void closeProgramSide() {
    for (int* fd : {&in, &out, &err}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
  ~Descriptors() {
    closeProgramSide();
    if (terminal >= 0) close(terminal);
  }
};

// Reads until the program's side is closed (EIO on Linux), so that the
// terminal's buffer never fills up and blocks the program; sends the
// process's signal once its text has arrived.
std::string drainTerminal(int terminal, pid_t pid, const Process& process) {
  std::string received;
  char buffer[4096];
  bool signalled = process.signal == 0;
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
      if (!signalled && received.find(process.signal_after) != std::string::npos) {
        kill(pid, process.signal);
        signalled = true;
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return received;
    }
  }
}

// The raw wait status.
int waitFor(pid_t pid) {
  int wstatus = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &wstatus, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) throw std::runtime_error("waitpid failed");
  return wstatus;
}

}  // namespace

ProgramResult runProcess(const Process& process) {
  if (process.argv.empty()) throw std::invalid_argument("runProcess: no program given");
  TempDir capture;
  const std::string out_path = process.out_file.empty() ? capture.file("stdout") : process.out_file;
  const std::string err_path = capture.file("stderr");
  std::string in_path = "/dev/null";
  if (process.input) {
    in_path = capture.file("stdin");
    writeFile(in_path, *process.input);
  }
  // Everything the child needs is made before the fork: the tests run
  // threads, and the child of a threaded process may only exec.
  std::vector<std::string> words = process.argv;
  std::vector<std::string> environment = environmentWith(process.env);
  const std::vector<char*> argv = pointersTo(words);
  const std::vector<char*> envp = pointersTo(environment);
  Descriptors fds;
  fds.in = openForChild(in_path, O_RDONLY);
  fds.out =
      openForChild(out_path, O_WRONLY | O_CREAT | (process.out_file.empty() ? O_TRUNC : O_APPEND));
  if (process.err_on_terminal) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(process.terminal_columns);
    size.ws_row = 24;
    if (openpty(&fds.terminal, &fds.err, nullptr, nullptr,
                process.terminal_columns > 0 ? &size : nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(fds.terminal, F_SETFD, FD_CLOEXEC);
    fcntl(fds.err, F_SETFD, FD_CLOEXEC);
  } else {
    fds.err = openForChild(err_path, O_WRONLY | O_CREAT | O_TRUNC);
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!process.cwd.empty() && chdir(process.cwd.c_str()) != 0) _exit(127);
    if (process.address_space_limit) {
      struct rlimit limit;
      limit.rlim_cur = *process.address_space_limit;
      limit.rlim_max = *process.address_space_limit;
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (!process.cgroup_procs.empty()) {
      // "0" moves the writer itself.
      const int group = open(process.cgroup_procs.c_str(), O_WRONLY | O_CLOEXEC);
      if (group < 0 || write(group, "0", 1) != 1) _exit(126);
      close(group);
    }
    dup2(fds.in, STDIN_FILENO);
    dup2(process.out_on_terminal && process.err_on_terminal ? fds.err : fds.out, STDOUT_FILENO);
    dup2(fds.err, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The program's ends are closed here, so that the terminal reports the
  // end once the program has closed its own.
  fds.closeProgramSide();
  ProgramResult result;
  if (fds.terminal >= 0) result.err = drainTerminal(fds.terminal, pid, process);
  const int wstatus = waitFor(pid);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.end_signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  result.out = readFile(out_path);
  if (!process.err_on_terminal) result.err = readFile(err_path);
  return result;
}

}  // namespace testsupport
