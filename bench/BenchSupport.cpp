/*
 * Starts programs as child processes, to time them or take their output, and reduces repeated
 * figures to a spread. Both runners fork, look the program up on PATH and reap the child before
 * returning, so successive runs don't overlap. Children inherit the environment, so
 * TrustAsOnADesktop has to come before the runs it should affect.
 */
#include "BenchSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bench {

std::map<std::string, std::string> ReadServiceEnv(const std::filesystem::path& serviceDir) {
  std::map<std::string, std::string> values;
  std::ifstream in(serviceDir / "service.env");
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    // Splits at the first '=', so A=b=c gives A the value b=c; a repeated key keeps its last
    // value.
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

ProcessRun RunProcess(std::vector<std::string> args) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when exec fails. _exit skips flushing the stdio buffers copied by fork, which would
    // print the parent's text twice.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ProcessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxRssKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ok) std::fprintf(stderr, "failed: %s\n", args[0].c_str());
  return run;
}

std::string OutputOf(std::vector<std::string> args) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent holds this write end, the read below never sees end of file.
  close(pipeEnds[1]);
  std::string out;
  char block[4096];
  for (ssize_t n; (n = read(pipeEnds[0], block, sizeof block)) > 0;) out.append(block, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  // Waiting before the pipe is drained could hang: a child blocks once the pipe is full.
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "failed: %s\n", args[0].c_str());
  return out;
}

// Needs at least one value. An even count averages the middle two: 1, 2, 4, 9 give (2 + 4) / 2 =
// 3.
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

void TrustAsOnADesktop() {
  const char* named = std::getenv("SSL_CERT_FILE");
  if (named)
    std::printf("SSL_CERT_FILE (%s here) is unset for every run, as on a desktop.\n", named);
  else
    std::printf("SSL_CERT_FILE is unset, as on a desktop.\n");
  unsetenv("SSL_CERT_FILE");
}

void KillServiceWorkers(const std::filesystem::path& serviceDir) {
  std::ifstream pidFile(serviceDir / "nginx.pid");
  long master = 0;
  if (!(pidFile >> master) || master <= 0) return;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) != 0) continue;
      // Matching on the parent's pid spares the master itself.
      if (std::stol(line.substr(5)) == master) kill(static_cast<pid_t>(std::stol(entry.path().filename())), SIGKILL);
      break;
    }
  }
}

}  // namespace bench
