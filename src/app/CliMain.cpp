#include <curl/curl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramSettings.h"
#include "cli/Cli.h"
#include "platform/ConsoleWindow.h"
#include "platform/InterruptSignal.h"
#include "platform/ProgramFolder.h"
#include "platform/StandardStreams.h"
#ifdef _WIN32
#include "platform/win32/Arguments.h"
#endif

namespace {

// `argv` in UTF-8.
int RunCompanion(int argc, const char* const* argv) {
  // A file-size limit or a closed standard output then fails the write,
  // which is reported, instead of ending the program between two bytes of a
  // download or a line; a closed output ends the run through the commands,
  // which keep a download's partial file for later and leave no empty one.
  platform::ReportFailedWrites();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const platform::TInterruptSignal interrupt;
  std::ostream& out = platform::StandardOutput();
  std::ostream& err = platform::StandardError();

  // Installed beside the window, so its own folder leads to the same places
  // and to the certificate bundle that ships with both.
  const std::filesystem::path folder = platform::ProgramFolder();
  cli::TCliContext context;
  try {
    const TProgramSettings program = ProgramSettings(folder);
    context.Places = program.Places;
    context.CatalogueHost = program.CatalogueHost;
    context.ResourceHost = program.ResourceHost;
    context.Fetch.ExtraCaBundle = program.CaBundle;
  } catch (const std::exception& error) {
    err << error.what() << '\n';
    return 2;
  }
  context.TerminalColumns = platform::TerminalColumns();
  context.Interrupted = &platform::TInterruptSignal::Raised;
  context.OutputClosed = &platform::StandardOutputClosed;
  context.ConsoleOfItsOwn = platform::ConsoleOfItsOwn();
  context.WaitForKeyPress = &platform::WaitForKeyPress;
  const int status = cli::RunCli(argc, argv, context, out, err);
  out.flush();
  curl_global_cleanup();
  return status;
}

}  // namespace

#ifdef _WIN32
// Arguments as the system has them, in UTF-16, whatever its code page.
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return RunCompanion(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return RunCompanion(argc, argv); }
#endif
