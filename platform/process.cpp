#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool isRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The program a name without a "/" starts: the first executable file of that name on PATH.
bool foundOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "";
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > at ? folders.substr(at, end - at) : std::string(".");
    const std::string candidate = folder + "/" + name;
    if (isRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

std::string startError(const ProcessRequest& request, int error) {
  const bool named = request.program.find('/') == std::string::npos;
  if (named && !foundOnPath(request.program)) return "The program \"" + request.program + "\" was not found";
  return "Cannot start the program \"" + request.program + "\": " + std::strerror(error);
}

// The argument vector execve takes; the strings stay owned by the request.
std::vector<char*> argumentVector(const ProcessRequest& request) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// What the started program gets: its standard input (the input file, else an empty input), its
// standard output (the output file, else outputPipe or the null device), its standard error
// (errorPipe, else ours, where its complaints stay visible), its working folder; signals at their
// defaults and none blocked.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // False with a message when an input file is missing or the output file cannot be written (the
  // program would otherwise start without them and fail in a way that names nothing).
  bool prepare(const ProcessRequest& request, int outputPipe, int errorPipe, short flags,
               std::string* error) {
    if (request.program.empty()) {
      *error = "No program to start";
      return false;
    }
    if (!request.inputFile.empty()) {
      if (!isRegularFile(request.inputFile)) {
        *error = "Cannot read the input file \"" + request.inputFile + "\"";
        return false;
      }
      input_.reset(::open(request.inputFile.c_str(), O_RDONLY | O_CLOEXEC));
    } else {
      input_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    if (input_.get() < 0) {
      *error = "Cannot read the input file \"" + request.inputFile + "\": " + std::strerror(errno);
      return false;
    }
    if (!request.workingFolder.empty()) {
      struct stat info;
      if (::stat(request.workingFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "Cannot start the program \"" + request.program + "\": the working folder \"" +
                 request.workingFolder + "\" is not a folder";
        return false;
      }
    }
    if (!request.outputFile.empty()) {
      const std::string cannot = "Cannot start the program \"" + request.program + "\": cannot write \"" +
                                 request.outputFile + "\": ";
      // Opened without waiting (a pipe at the name would wait for a reader) and emptied only once it
      // is known to be a regular file: a pipe or a device is refused, not written into.
      output_.reset(::open(request.outputFile.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
      struct stat info;
      if (output_.get() < 0 && errno != ENXIO) {  // ENXIO: a pipe nobody reads
        *error = cannot + std::strerror(errno);
        return false;
      }
      if (output_.get() < 0 || ::fstat(output_.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = cannot + "not a regular file";
        return false;
      }
      if (::ftruncate(output_.get(), 0) != 0 ||
          ::fcntl(output_.get(), F_SETFL, ::fcntl(output_.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        *error = cannot + std::strerror(errno);
        return false;
      }
      outputPipe = output_.get();
    }
    if (outputPipe < 0) null_.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    posix_spawn_file_actions_adddup2(&actions_, input_.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, outputPipe >= 0 ? outputPipe : null_.get(), STDOUT_FILENO);
    if (errorPipe >= 0) posix_spawn_file_actions_adddup2(&actions_, errorPipe, STDERR_FILENO);
    if (!request.workingFolder.empty())
      posix_spawn_file_actions_addchdir_np(&actions_, request.workingFolder.c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_,
                             static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));
    argv_ = argumentVector(request);
    return true;
  }

  // 0 and the child's id, or the error number of the failed start. Allocates nothing, so a forked
  // child may call it.
  int spawn(const ProcessRequest& request, pid_t* child) {
    return posix_spawnp(child, request.program.c_str(), &actions_, &attributes_, argv_.data(), environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  Fd input_, output_, null_;
  std::vector<char*> argv_;
};

// How long a stopped program may take to end on SIGTERM before it is killed.
constexpr int kEndGraceMs = 1000;

// Reads both pipes to their ends, whichever the program writes first, so neither fills and stops it.
// With a stop test, the waits are bounded so that the test is asked while the program runs; false
// when the test asked for the end (the pipes are then left unread).
bool readBoth(int outputPipe, int errorPipe, std::string* output, std::string* errorOutput,
              const std::function<bool()>& stopped) {
  pollfd fds[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
  std::string* targets[2] = {output, errorOutput};
  char buffer[16384];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (stopped && stopped()) return false;
    const int ready = ::poll(fds, 2, stopped ? kStopQuestionMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0)
        targets[i]->append(buffer, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR)
        fds[i].fd = -1;
    }
  }
  return true;
}

// Waits for the child's end; with a stop test, asks it between short waits (a program may close
// its output and still run). False when the test asked for the end before the child ended.
bool waitForEnd(pid_t child, int* status, const std::function<bool()>& stopped) {
  if (!stopped) {
    while (::waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }
  // A process file descriptor wakes the wait at the child's end; without one, short slices.
  const Fd ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  for (;;) {
    const pid_t reaped = ::waitpid(child, status, WNOHANG);
    if (reaped == child || (reaped < 0 && errno != EINTR)) return true;
    if (stopped()) return false;
    pollfd end = {ended.get(), POLLIN, 0};
    if (ended.get() >= 0)
      ::poll(&end, 1, kStopQuestionMs);
    else
      ::poll(nullptr, 0, 5);
  }
}

// Ends a stopped program: SIGTERM lets it clean up, SIGKILL follows when it has not ended within
// the grace time. Always reaps it.
void endStoppedProgram(pid_t child) {
  ::kill(child, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < kEndGraceMs; waited += 10) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    ::poll(nullptr, 0, 10);
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

bool makePipe(Fd* readEnd, Fd* writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd->reset(ends[0]);
  writeEnd->reset(ends[1]);
  return true;
}

ProcessLauncher& launcher() {
  static ProcessLauncher installed;
  return installed;
}

}  // namespace

void SetProcessLauncher(ProcessLauncher replacement) {
  launcher() = std::move(replacement);
}

ProcessResult RunProgram(const ProcessRequest& request) {
  if (launcher().run) return launcher().run(request);
  ProcessResult result;
  Fd outputRead, outputWrite, errorRead, errorWrite;
  if (!makePipe(&outputRead, &outputWrite) || !makePipe(&errorRead, &errorWrite)) {
    result.error = "Cannot start the program \"" + request.program + "\": " + std::strerror(errno);
    return result;
  }
  SpawnSetup setup;
  if (!setup.prepare(request, outputWrite.get(), errorWrite.get(), 0, &result.error)) return result;
  pid_t child = 0;
  if (const int error = setup.spawn(request, &child); error != 0) {
    result.error = startError(request, error);
    return result;
  }
  result.started = true;
  // Only the child holds the write ends now, so the reads end when the program does.
  outputWrite.reset();
  errorWrite.reset();
  int status = 0;
  if (!readBoth(outputRead.get(), errorRead.get(), &result.output, &result.errorOutput, request.stopped) ||
      !waitForEnd(child, &status, request.stopped)) {
    endStoppedProgram(child);
    result.stopped = true;
    result.error = "The program \"" + request.program + "\" was stopped";
    return result;
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.crashed = true;
    result.error = "The program \"" + request.program + "\" ended abnormally";
  }
  return result;
}

bool StartProgramDetached(const ProcessRequest& request, std::string* error) {
  if (launcher().startDetached) return launcher().startDetached(request, error);
  std::string message;
  SpawnSetup setup;
  // Output goes to the output file or nowhere, errors where ours go; the program runs in a session
  // of its own, so closing our terminal or our process group does not end it.
  if (!setup.prepare(request, -1, -1, POSIX_SPAWN_SETSID, &message)) {
    if (error) *error = message;
    return false;
  }
  // Started from a short-lived child, so the program is nobody's child here and never lingers
  // unwaited; the child sends back whether the start worked.
  Fd statusRead, statusWrite;
  if (!makePipe(&statusRead, &statusWrite)) {
    if (error) *error = "Cannot start the program \"" + request.program + "\": " + std::strerror(errno);
    return false;
  }
  const pid_t starter = ::fork();
  if (starter == 0) {
    pid_t program = 0;
    const int failure = setup.spawn(request, &program);
    [[maybe_unused]] const ssize_t sent = ::write(statusWrite.get(), &failure, sizeof failure);
    ::_exit(0);
  }
  const int forkError = errno;
  statusWrite.reset();
  if (starter < 0) {
    if (error) *error = startError(request, forkError);
    return false;
  }
  int failure = -1;
  ssize_t got = 0;
  while ((got = ::read(statusRead.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  int status = 0;
  while (::waitpid(starter, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof failure)) failure = ECHILD;
  if (failure != 0) {
    if (error) *error = startError(request, failure);
    return false;
  }
  return true;
}
