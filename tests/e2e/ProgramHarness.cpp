/*
 * Sets up and drives the pieces of an end-to-end test: an nginx-based service run through shell
 * scripts, a throwaway home directory with its own certificate database and file associations, a
 * private folder holding a copy of the program, and the running program itself. RunCommand runs
 * the scripts and certutil to completion, while ProgramProcess keeps the program under test
 * running alongside the test. What the program asks the desktop to open travels through a recorder
 * script into a text file, which OpenedFiles reads back. Start and TrustAuthority report failure
 * as a non-empty message, so an empty QString means success.
 */
#include "ProgramHarness.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace e2e {

namespace {

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Creates missing parent directories first, because ofstream does not make them; an existing file
// is replaced.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// Returns the program's exit code, or -1 if it could not start, ran past timeoutMs or crashed.
// With merged channels, output holds stdout and stderr in the order they arrived.
int RunCommand(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               int timeoutMs, QString* output) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) {
    if (output != nullptr) *output = program + QStringLiteral(": ") + process.errorString();
    return -1;
  }
  const bool finished = process.waitForFinished(timeoutMs);
  // Read before the timeout check, so a command that hangs still hands back what it printed up to
  // then.
  if (output != nullptr) *output = QString::fromLocal8Bit(process.readAll());
  if (!finished) {
    process.kill();
    // Waits for the killed child to be reaped before the QProcess is destroyed.
    process.waitForFinished(5000);
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

SampleServiceControl::SampleServiceControl(std::filesystem::path workDir, std::optional<Ports> ports)
    : workDir_(std::move(workDir)), ports_(ports) {}

SampleServiceControl::~SampleServiceControl() { Stop(); }

QString SampleServiceControl::Start() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Port settings inherited from the caller's shell are dropped, so without ports_ the script does
  // not see them.
  environment.remove(QStringLiteral("SAMPLE_HTTPS_PORT"));
  environment.remove(QStringLiteral("SAMPLE_HTTP_PORT"));
  if (ports_) {
    environment.insert(QStringLiteral("SAMPLE_HTTPS_PORT"), QString::number(ports_->https));
    environment.insert(QStringLiteral("SAMPLE_HTTP_PORT"), QString::number(ports_->http));
  }
  QString output;
  const int code =
      RunCommand(QStringLiteral(SAMPLE_SERVICE_TOOLS "/start.sh"), {Q(workDir_)}, environment, 120000, &output);
  if (code != 0) return QStringLiteral("start.sh failed (%1):\n%2").arg(code).arg(output);
  // Set only after the script exits with 0; Stop does nothing while this is false.
  running_ = true;
  return {};
}

// A second call returns at once, so an explicit Stop followed by the destructor runs stop.sh once.
void SampleServiceControl::Stop() {
  if (!running_) return;
  Thaw();  // a stopped nginx would not hear stop.sh
  RunCommand(QStringLiteral(SAMPLE_SERVICE_TOOLS "/stop.sh"), {Q(workDir_)}, QProcessEnvironment::systemEnvironment(),
             30000);
  running_ = false;
}

// Sends the signal to nginx's worker processes, and to the master as well when master is true. The
// master's pid comes from nginx.pid; if that is absent or not a positive number, nothing is
// signalled.
void SampleServiceControl::Signal(int signal, bool master) {
  std::ifstream pidFile(workDir_ / "nginx.pid");
  long masterPid = 0;
  if (!(pidFile >> masterPid) || masterPid <= 0) return;
  if (master) ::kill(static_cast<pid_t>(masterPid), signal);
  // The workers are the master's children.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // Entries of /proc that are not processes have no status file, so the stream fails to open and
    // the loop below is skipped.
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) != 0) continue;
      // For a line "PPid:\t4321", substr(5) leaves "\t4321"; stol skips the tab and gives 4321,
      // which matches if the master's pid is 4321. The directory name is then the worker's own
      // pid.
      if (std::stol(line.substr(5)) == masterPid)
        ::kill(static_cast<pid_t>(std::stol(entry.path().filename())), signal);
      break;
    }
  }
}

void SampleServiceControl::Freeze() { Signal(SIGSTOP, true); }
void SampleServiceControl::Thaw() { Signal(SIGCONT, true); }

// Reads the log afresh on each call; a log that does not exist yet gives an empty list.
std::vector<std::string> SampleServiceControl::AccessLog() const {
  std::vector<std::string> lines;
  std::ifstream in(workDir_ / "logs" / "access.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// record_ is built from home_.path(), so home_ must be constructed before it.
DesktopHome::DesktopHome() : record_(home_.path() / "opened-files.txt") {
  const std::filesystem::path& home = home_.path();
  std::filesystem::create_directories(home / ".pki" / "nssdb");
  std::filesystem::create_directories(home / ".cache");
  std::filesystem::create_directories(home / "runtime");
  // The XDG runtime directory has to be accessible to its owner alone.
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

  const std::filesystem::path recorder = home / "bin" / "pdf-recorder";
  WriteText(recorder,
            "#!/bin/sh\n"
            "# Stands in for the desktop's PDF viewer and file manager: notes what it was asked to open.\n"
            "printf '%s\\n' \"$1\" >> '" +
                record_.string() + "'\n");
  // The desktop entry executes this script directly, so it needs the execute bit.
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  WriteText(home / ".local" / "share" / "applications" / "pdf-recorder.desktop",
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=PDF recorder\n"
            "Exec=" +
                recorder.string() +
                " %f\n"
                "MimeType=application/pdf;inode/directory;\n"
                "NoDisplay=true\n");
  // Makes the recorder the default for PDFs and folders; the name must match the .desktop file
  // written above.
  WriteText(home / ".config" / "mimeapps.list",
            "[Default Applications]\n"
            "application/pdf=pdf-recorder.desktop\n"
            "inode/directory=pdf-recorder.desktop\n");
}

// Creates an NSS database without a password, then adds the certificate from caPem. The database
// must exist before -A can add to it, and it lies under the HOME that Environment sets.
QString DesktopHome::TrustAuthority(const std::filesystem::path& caPem) {
  const QString database = QStringLiteral("sql:") + Q(home_.path() / ".pki" / "nssdb");
  const QProcessEnvironment environment = Environment();
  QString output;
  if (RunCommand(QStringLiteral("certutil"),
                 {QStringLiteral("-d"), database, QStringLiteral("-N"), QStringLiteral("--empty-password")},
                 environment, 30000, &output) != 0)
    return QStringLiteral("certutil -N: ") + output;
  // The trust flags "C,," mark the certificate as a trusted authority for TLS servers and give no
  // trust for mail or code signing.
  if (RunCommand(QStringLiteral("certutil"),
                 {QStringLiteral("-d"), database, QStringLiteral("-A"), QStringLiteral("-n"), QStringLiteral("demo-ca"),
                  QStringLiteral("-t"), QStringLiteral("C,,"), QStringLiteral("-i"), Q(caPem)},
                 environment, 30000, &output) != 0)
    return QStringLiteral("certutil -A: ") + output;
  return {};
}

// Starts from the system environment and points HOME and the XDG directories into the temporary
// home, where the constructor put the recorder and its associations.
QProcessEnvironment DesktopHome::Environment() const {
  const std::filesystem::path& home = home_.path();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), Q(home));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(home / ".config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), Q(home / ".local" / "share"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), Q(home / ".cache"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(home / "runtime"));
  environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
  environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
  // No desktop session: xdg-open then goes by mimeapps.list alone.
  for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"})
    environment.remove(QString::fromLatin1(name));
  // The browser engine's sandbox cannot start as root.
  environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  environment.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1"));
  environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
  return environment;
}

// Returns one entry per line the recorder appended, in the order of the requests, duplicates
// included. Empty if nothing was opened.
std::vector<std::string> DesktopHome::OpenedFiles() const {
  std::vector<std::string> files;
  std::ifstream in(record_);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) files.push_back(line);
  return files;
}

// Copies the program under its own file name into dir_, which must be constructed before program_.
// With serviceDir, service.env is placed beside it; copy_file throws if a source is missing.
ProgramFolder::ProgramFolder(const std::filesystem::path& program,
                             const std::optional<std::filesystem::path>& serviceDir)
    : program_(dir_.path() / program.filename()) {
  std::filesystem::copy_file(program, program_);
  std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  if (serviceDir) std::filesystem::copy_file(*serviceDir / "service.env", dir_.path() / "service.env");
}

// The idle QProcess lets Running and WaitForExit be called before Start.
ProgramProcess::ProgramProcess() : process_(std::make_unique<QProcess>()) {}

ProgramProcess::~ProgramProcess() { Kill(); }

bool ProgramProcess::Start(const std::filesystem::path& program, const QProcessEnvironment& environment,
                           const std::filesystem::path& log, std::optional<std::uint64_t> fileSizeLimit) {
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(environment);
  process_->setWorkingDirectory(Q(program.parent_path()));
  process_->setStandardOutputFile(Q(log), QIODevice::Append);
  process_->setStandardErrorFile(Q(log), QIODevice::Append);
  // Runs in the child between fork and exec. setpgid(0, 0) makes the child leader of a new process
  // group, which Kill depends on. The optional limit, in bytes, caps the size of files the program
  // writes, and its own children inherit it.
  process_->setChildProcessModifier([fileSizeLimit] {
    setpgid(0, 0);
    if (fileSizeLimit) {
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
  });
  process_->start(Q(program), {});
  if (!process_->waitForStarted(10000)) return false;
  pid_ = static_cast<long>(process_->processId());
  return true;
}

bool ProgramProcess::Running() const {
  // Nothing runs an event loop here to notice the child's end: ask now.
  return process_->state() != QProcess::NotRunning && !process_->waitForFinished(0);
}

bool ProgramProcess::WaitForExit(int timeoutMs) {
  // Without this check, a program that had already ended would be reported as a timeout.
  if (!Running()) return true;
  return process_->waitForFinished(timeoutMs);
}

// Also works after the program itself has exited: pid_ is kept until here, so helpers left in its
// group are still killed. Resetting it to 0 makes further calls do nothing.
void ProgramProcess::Kill() {
  if (pid_ <= 0) return;
  // The group id is the program's pid; the browser engine's helpers are in it.
  ::kill(-static_cast<pid_t>(pid_), SIGKILL);
  if (Running()) process_->waitForFinished(10000);
  pid_ = 0;
}

}  // namespace e2e
