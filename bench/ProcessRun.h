#pragma once
// What the benchmarks that time whole processes share: a run from fork to
// exit with its peak memory, the spread of repeated figures, and the sample
// service's settings.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

struct ProcessRun {
  double seconds = 0;
  long maxRssKb = 0;
  bool ok = false;
};

// Runs a program to its end: wall time from fork to exit, and its peak
// resident memory.
inline ProcessRun RunProcess(std::vector<std::string> args) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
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

struct Spread {
  double min, median, max;
};

inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// SERVICE_DIR/service.env as written by tools/sample-service/start.sh.
inline std::map<std::string, std::string> ReadServiceEnv(const std::filesystem::path& serviceDir) {
  std::map<std::string, std::string> values;
  std::ifstream in(serviceDir / "service.env");
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}
