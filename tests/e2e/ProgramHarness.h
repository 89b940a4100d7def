#pragma once
// What the end-to-end test sets up around the real program: the sample
// service, a throw-away desktop home whose PDF handler is a recorder, a
// program folder of its own, and the program as a child process.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace e2e {

// Runs a command to its end; the exit code, or -1 when it could not run or
// overran `timeoutMs`. Its output goes to `output` when given.
int RunCommand(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               int timeoutMs, QString* output = nullptr);

// tools/sample-service in a given work folder, on the ports given or on
// whatever ports are free.
class SampleServiceControl {
 public:
  struct Ports {
    int https;
    int http;
  };
  explicit SampleServiceControl(std::filesystem::path workDir, std::optional<Ports> ports = std::nullopt);
  ~SampleServiceControl();  // stops it if it runs

  // Empty on success, otherwise what went wrong.
  QString Start();
  void Stop();
  bool Running() const { return running_; }
  // Kills nginx's worker processes, as a line that drops would end their
  // connections; nginx starts new ones at once.
  void KillWorkers() { Signal(SIGKILL, false); }
  // Stops and resumes nginx: a server that takes connections and never
  // answers.
  void Freeze();
  void Thaw();
  // nginx's access log: one line per request answered.
  std::vector<std::string> AccessLog() const;

 private:
  // Sends `signal` to nginx's workers, and to its master too when asked.
  void Signal(int signal, bool master);

  std::filesystem::path workDir_;
  std::optional<Ports> ports_;
  bool running_ = false;
};

// A home folder for the program: an NSS database that trusts the service's
// certificate authority (the browser engine's trust store), and XDG settings
// that make a recorder script the handler of application/pdf. The recorder
// appends every path it is asked to open, one per line.
class DesktopHome {
 public:
  DesktopHome();

  // Empty on success, otherwise what went wrong.
  QString TrustAuthority(const std::filesystem::path& caPem);

  const std::filesystem::path& Path() const { return home_.path(); }
  QProcessEnvironment Environment() const;
  std::vector<std::string> OpenedFiles() const;

 private:
  TempDir home_;
  std::filesystem::path record_;
};

// A fresh folder holding a copy of the program: books.xl and assets/ are
// written beside the program file. With `serviceDir`, the sample service's
// service.env goes beside it too, as scripts/run.sh puts it there for the
// demo build.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::filesystem::path& program,
                         const std::optional<std::filesystem::path>& serviceDir = std::nullopt);
  const std::filesystem::path& Path() const { return dir_.path(); }
  const std::filesystem::path& Program() const { return program_; }

 private:
  TempDir dir_;
  std::filesystem::path program_;
};

// The program as a child process in a process group of its own, so that the
// browser engine's helper processes go with it.
class ProgramProcess {
 public:
  ProgramProcess();
  ~ProgramProcess();  // kills it if it still runs

  // `fileSizeLimit` (bytes) is set as the program's RLIMIT_FSIZE when given.
  bool Start(const std::filesystem::path& program, const QProcessEnvironment& environment,
             const std::filesystem::path& log, std::optional<std::uint64_t> fileSizeLimit = std::nullopt);
  long Pid() const { return pid_; }
  bool Running() const;
  // True when it has ended within the time.
  bool WaitForExit(int timeoutMs);
  QProcess::ExitStatus ExitStatus() const { return process_->exitStatus(); }
  int ExitCode() const { return process_->exitCode(); }
  // Ends the program and everything left in its process group.
  void Kill();

 private:
  std::unique_ptr<QProcess> process_;
  long pid_ = 0;
};

}  // namespace e2e
