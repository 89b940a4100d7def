#include "Cli.h"

#include <filesystem>
#include <memory>

#include "BookListing.h"
#include "CatalogueLoad.h"
#include "CliOptions.h"
#include "DownloadCommand.h"
#include "TerminalText.h"
#include "download/Leftovers.h"

namespace cli {
namespace {

// The books the command works on: those named by index, else those the
// filters and the search leave; an error when an index is not in the
// catalogue.
std::variant<std::vector<int>, TArgumentError> Chosen(const TBookTable& books, const TCliOptions& options) {
  if (options.Indices.empty()) return ChooseBooks(books, options.Query);
  for (const int n : options.Indices)
    if (n > books.BookCount)
      return TArgumentError{"书目中没有序号 " + std::to_string(n) + " 的书（序号从 1 到 " +
                            std::to_string(books.BookCount) + "）"};
  return options.Indices;
}

// The command itself; RunCli looks at standard output once it is done.
int RunCommand(const std::string& program, int argc, const char* const* argv, const TCliContext& context,
               std::ostream& out, std::ostream& err) {
  // Double-clicked, with nothing to do: the help, kept on the screen until
  // the user has read it, instead of one line in a window that closes at
  // once.
  if (argc <= 1 && context.ConsoleOfItsOwn) {
    const char* const helpArguments[] = {argc > 0 ? argv[0] : "chengye-textbooks-cli", "--help", nullptr};
    out << std::get<THelpRequest>(ParseCliArguments(2, helpArguments)).Text << '\n'
        << "这是命令行程序，请在命令提示符或 PowerShell 中运行。按任意键关闭此窗口…" << std::flush;
    context.WaitForKeyPress();
    out << '\n';
    return ExitDone;
  }
  const TParsedArguments parsed = ParseCliArguments(argc, argv);
  if (const auto* help = std::get_if<THelpRequest>(&parsed)) {
    out << help->Text;
    return ExitDone;
  }
  if (const auto* error = std::get_if<TArgumentError>(&parsed)) {
    err << program << ": " << VisibleText(error->Message) << std::endl;
    return ExitBadArguments;
  }
  const TCliOptions& options = std::get<TCliOptions>(parsed);

  try {
    download::RemoveAbandonedFiles(context.Places.CatalogueFolder, context.Places.BooksFolder);
    auto books = std::make_unique<TBookTable>();
    const TCatalogueLoad load = LoadCatalogue(*books, context, err, options.Refresh);
    if (load.End == TCatalogueLoad::TEnd::Interrupted) {
      err << program << ": 已中断，书目没有保存" << std::endl;
      return ExitInterrupted;
    }
    if (load.End == TCatalogueLoad::TEnd::Failed || load.End == TCatalogueLoad::TEnd::Stale) {
      err << program << ": " << VisibleText(load.Problem) << std::endl;
      // The catalogue from before is still good to list or download from;
      // the run ends as failed all the same.
      if (load.End == TCatalogueLoad::TEnd::Failed || options.Command == TCliOptions::TCommand::Refresh)
        return ExitFailed;
    }
    const auto worst = [&](int status) {
      return load.End == TCatalogueLoad::TEnd::Stale && status == ExitDone ? ExitFailed : status;
    };
    // The cache is all a refresh is for: one not written is a refresh failed.
    if (options.Command == TCliOptions::TCommand::Refresh) return load.Unsaved ? ExitFailed : ExitDone;
    const auto chosen = Chosen(*books, options);
    if (const auto* error = std::get_if<TArgumentError>(&chosen)) {
      err << program << ": " << VisibleText(error->Message) << std::endl;
      return ExitBadArguments;
    }
    const std::vector<int>& records = std::get<std::vector<int>>(chosen);
    if (options.Command == TCliOptions::TCommand::List) {
      ListBooks(*books, records, context.Places, options.Json, out, err);
      // A reader that has gone ends the run as a SIGPIPE would, quietly.
      return out.bad() ? ExitOutputClosed : worst(ExitDone);
    }
    return worst(RunDownload(*books, records, options, context, out, err));
  } catch (const std::exception& e) {
    err << program << ": " << VisibleText(e.what()) << std::endl;
    return ExitFailed;
  }
}

}  // namespace

int RunCli(int argc, const char* const* argv, const TCliContext& context, std::ostream& out, std::ostream& err) {
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
  const int status = RunCommand(program, argc, argv, context, out, err);
  out.flush();
  if (!out.bad()) return status;
  // A reader that went ends the run as a SIGPIPE would, quietly; any other
  // failed write (a full disk, a device error) leaves output short, which a
  // script must hear of.
  if (context.OutputClosed()) return status == ExitDone ? ExitOutputClosed : status;
  err << program << ": 无法写入标准输出，输出不完整" << std::endl;
  return status == ExitDone || status == ExitOutputClosed ? ExitFailed : status;
}

}  // namespace cli
