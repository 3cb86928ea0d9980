#include "report/StagedOutput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "report/FileTakeOver.h"
#include "report/LinkTarget.h"
#include "report/ReportHelpers.h"
#include "report/RunProgress.h"

namespace {

struct Staged {
  std::string final_path;   // as the user named it, for messages
  std::string target_path;  // the file the rename replaces (links followed)
  std::string temp_path;    // empty when the final path is written directly
  FILE* file = nullptr;     // null once finished
};

// Read by the signal handler: changed only while the cleanup signals are
// blocked, so the handler never sees a half-made entry.
std::vector<Staged>* staged = new std::vector<Staged>;
bool commits_held = false;

// Every signal whose default action ends the process and that a run can
// meet in ordinary use: an interrupt or kill (INT, TERM), a closed terminal
// (HUP), a quit key (QUIT), a reader of its output that went away (PIPE),
// a file size limit (XFSZ).
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

void addCleanupSignals(sigset_t& set) {
  for (const int sig : kCleanupSignals) sigaddset(&set, sig);
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    addCleanupSignals(set);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Only async-signal-safe calls: unlink, write (ending the status line),
// nanosleep, sigaction (through signal) and raise. The default action then
// ends the process with the signal's own status (and a core dump where the
// signal gives one). A hang-up leaves the status line alone: its terminal
// is gone.
extern "C" void removeTemporariesAndEnd(int sig) {
  for (const Staged& s : *staged) {
    if (!s.temp_path.empty()) unlink(s.temp_path.c_str());
  }
  if (sig != SIGHUP) endProgressLineOnSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// True when the stream wrote everything it was given; closes it.
bool closeWritten(FILE* file, int& error) {
  const bool wrote = std::ferror(file) == 0 && std::fflush(file) == 0;
  error = errno;
  const bool closed = std::fclose(file) == 0;
  if (wrote && !closed) error = errno;
  return wrote && closed;
}

// The cause (errno) is not named: after a buffered write failed, errno may
// belong to a later call.
[[noreturn]] void failWrite(const std::string& name, int /*error*/) {
  const std::string message = "can't write file " + name;
  fatal_error(stderr, message.c_str());
}

std::vector<Staged>::iterator find(FILE* file) {
  for (auto it = staged->begin(); it != staged->end(); ++it) {
    if (it->file == file) return it;
  }
  return staged->end();
}

// Renames one finished file; false (errno set) when the rename fails.
bool rename(const Staged& s) {
  return s.temp_path.empty() || std::rename(s.temp_path.c_str(), s.target_path.c_str()) == 0;
}

}  // namespace

FILE* openStagedOutput(const std::string& final_path) {
  // A link stays a link: the file it leads to is the one replaced, and the
  // temporary lies beside that file, on its file system.
  const std::string target = followOutputLinks(final_path);
  if (target.empty()) {
    errno = ELOOP;
    return nullptr;
  }
  struct stat info;
  const bool exists = stat(target.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    FILE* direct = std::fopen(target.c_str(), "w");
    if (direct == nullptr) return nullptr;
    SignalsBlocked blocked;
    staged->push_back({final_path, target, std::string(), direct});
    return direct;
  }
  std::string temp = target + ".tmpXXXXXX";
  SignalsBlocked blocked;
  const int fd = mkstemp(temp.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; a new file gets the usual mode.
  takeOverFile(fd, exists ? &info : nullptr);
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(temp.c_str());
    return nullptr;
  }
  staged->push_back({final_path, target, temp, file});
  return file;
}

void finishStagedOutput(FILE* file) {
  auto it = find(file);
  if (it == staged->end()) return;
  int error = 0;
  const bool written = closeWritten(file, error);
  it->file = nullptr;
  if (!written) {
    const std::string name = it->final_path;
    discardStagedOutputs();
    failWrite(name, error);
  }
  if (commits_held) return;
  const bool renamed = rename(*it);
  error = errno;
  const std::string name = it->final_path;
  if (!renamed) unlink(it->temp_path.c_str());
  {
    SignalsBlocked blocked;
    staged->erase(it);
  }
  if (!renamed) failWrite(name, error);
}

void holdStagedCommits() { commits_held = true; }

void commitStagedOutputs() {
  for (Staged& s : *staged) {
    if (s.file == nullptr) continue;
    int error = 0;
    const bool written = closeWritten(s.file, error);
    s.file = nullptr;
    if (!written) {
      const std::string name = s.final_path;
      discardStagedOutputs();
      failWrite(name, error);
    }
  }
  while (!staged->empty()) {
    const Staged s = staged->front();
    const bool renamed = rename(s);
    const int error = errno;
    {
      SignalsBlocked blocked;
      staged->erase(staged->begin());
    }
    if (!renamed) {
      unlink(s.temp_path.c_str());
      discardStagedOutputs();
      failWrite(s.final_path, error);
    }
  }
  commits_held = false;
}

void discardStagedOutputs() {
  SignalsBlocked blocked;
  for (Staged& s : *staged) {
    if (s.file != nullptr) std::fclose(s.file);
    if (!s.temp_path.empty()) unlink(s.temp_path.c_str());
  }
  staged->clear();
  commits_held = false;
}

void closeCheckedOutput(FILE* file, const std::string& name) {
  if (file == nullptr) return;
  int error = 0;
  if (file == stdout) {
    if (std::ferror(file) != 0 || std::fflush(file) != 0) {
      error = errno;
      discardStagedOutputs();
      failWrite(name, error);
    }
    return;
  }
  if (!closeWritten(file, error)) {
    discardStagedOutputs();
    failWrite(name, error);
  }
}

void installOutputSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  addCleanupSignals(action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int sig : kCleanupSignals) {
    // A signal the caller chose to ignore (nohup, a background job's
    // SIGINT, a pipeline that handles EPIPE itself) stays ignored.
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}
