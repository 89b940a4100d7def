/*
 * Runs a program with fork and exec, its standard error in a file and its standard output in a
 * file or a pipe. Wait collects the end of the process and keeps it in status_. Once that is set
 * the process id may belong to another process, so Signal and the destructor leave it alone.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args, Output output) {
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = (output_ / "stdout").string();
  const std::string err = (output_ / "stderr").string();
  int pipeEnds[2] = {-1, -1};
  // Close-on-exec drops both pipe ends in the started program; the copy dup2 makes as descriptor 1
  // lacks the flag and stays open.
  if (output == Output::Pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = output == Output::Pipe ? pipeEnds[1] : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 means the redirection failed, 127 below that the program could not be started. _exit
    // keeps the child from running the test program's exit handlers.
    if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  // The parent must close its writing end, or ReadLine would not see the end of the output when
  // the child exits.
  if (output == Output::Pipe) {
    ::close(pipeEnds[1]);
    outputPipe_ = pipeEnds[0];
  }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  while (outputPipe_ >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{outputPipe_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1) break;
    // One byte at a time, so nothing beyond the line end is taken from the pipe and lost to the
    // next call.
    char c = 0;
    if (::read(outputPipe_, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

void ChildProcess::CloseOutput() {
  if (outputPipe_ >= 0) ::close(outputPipe_);
  outputPipe_ = -1;
}

ChildProcess::~ChildProcess() {
  CloseOutput();
  if (status_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

void ChildProcess::Signal(int signal) {
  if (!status_) ::kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  WaitFor(
      [this] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // exit(3) gives 3, and a death by SIGKILL gives -9.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return true;
      },
      limit);
  return status_;
}
