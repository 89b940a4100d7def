/*
 * Turns argv into a checked command, a help text or a one-line error. CLI11 only sorts the words
 * into TRawArguments as text and flags; names, ranges and conflicts are then tested in Checked,
 * which throws TBadArguments at the first problem, and ParseCliArguments returns that as a
 * TArgumentError. The order is fixed: define the commands, parse, deal with leftover words, and
 * only then check values.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#include "TerminalText.h"
#include "catalogue/FilterItems.h"
#include "text/CodePage.h"

namespace cli {
namespace {

// CLI11's layout with Chinese headings, and the option column measured in
// terminal columns rather than bytes.
class TChineseFormatter final : public CLI::Formatter {
 public:
  TChineseFormatter() {
    label("Usage", "用法");
    label("OPTIONS", "选项");
    label("SUBCOMMAND", "命令");
    label("Positionals", "参数");
    column_width(26);
  }

  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    std::string left = "  " + make_option_name(opt, is_positional) + make_option_opts(opt);
    const int width = static_cast<int>(get_column_width());
    // A left part that fills the 26 columns would leave no gap before the description, which then
    // starts on the next line at the same column.
    std::string line = DisplayWidth(left) < width ? PadToWidth(left, width) : left + "\n" + std::string(width, ' ');
    // Descriptions bring their own newlines, as Joined makes for the subjects; the indent after
    // each keeps later lines under the first.
    for (const char c : make_option_desc(opt)) {
      line += c;
      if (c == '\n') line.append(static_cast<std::size_t>(width), ' ');
    }
    return line + "\n";
  }

  // The command comes first: "用法: 程序 命令 [选项]".
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // An empty filter yields the subcommands defined, where no argument would yield those parsed.
    // A subcommand has none of its own and keeps CLI11's usage line.
    if (app->get_subcommands({}).empty()) return CLI::Formatter::make_usage(app, name);
    return get_label("Usage") + ": " + name + " " + get_label("SUBCOMMAND") + " [" + get_label("OPTIONS") + "]\n";
  }
};

// With perLine 8, the separator before items 8, 16 and so on, counted from 0, is a newline; with 0
// the text stays on one line.
std::string Joined(std::span<const std::string_view> items, std::size_t perLine = 0) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += perLine > 0 && i % perLine == 0 ? "\n" : "、";
    text += items[i];
  }
  return text;
}

// Every edition but "全部", which is the same as leaving the option out.
std::string EditionList() {
  // A copy, because positions in the full list are what ItemOrThrow returns for the filter; only
  // the help text may drop entries.
  std::vector<std::string_view> editions(filter_items::Editions().begin() + 1, filter_items::Editions().end());
  // "青岛版" stands twice in the window's list; once is enough here.
  std::erase_if(editions, [seen = false](std::string_view e) mutable {
    if (e != "青岛版") return false;
    const bool again = seen;
    seen = true;
    return again;
  });
  std::string list = "  ";
  for (const char c : Joined(editions, 11)) list += c == '\n' ? std::string("\n  ") : std::string(1, c);
  return list;
}

// Words as typed. An empty string means the option was not given or was given empty, and numbers
// stay text so that NumberIn decides what counts as one.
struct TRawArguments {
  std::string Stage, Subject, Edition, Search, Jobs;
  std::vector<std::string> Indices;
  bool Json = false;
  bool DryRun = false;
  bool Refresh = false;
};

// The options write into `raw` by reference, so it must outlive the parse. `list` and `download`
// can share one because a run parses at most one of them.
void AddFilters(CLI::App& command, TRawArguments& raw) {
  command.add_option("--stage", raw.Stage, "年段：" + Joined(filter_items::Stages()))->type_name("年段");
  command.add_option("--subject", raw.Subject, "科目：" + Joined(filter_items::Subjects(), 8))->type_name("科目");
  command.add_option("--edition", raw.Edition, "版本，见下表")->type_name("版本");
  command.add_option("--search", raw.Search, "书名中含有这段文字")->type_name("文字");
}

class TBadArguments : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int ItemOrThrow(std::span<const std::string_view> items, const std::string& name, const char* what) {
  // An option left out takes position 0, just as if the first item had been named.
  if (name.empty()) return 0;
  if (const auto item = ItemNamed(items, name)) return *item;
  std::string message = std::string("未知的") + what + "“" + name + "”";
  // The stages and subjects fit on the line; the editions take a table.
  if (items.size() <= filter_items::Subjects().size())
    message += "，可选：" + Joined(items);
  else
    message += "，可选的名称见 --help";
  throw TBadArguments(message);
}

// A whole decimal number within [low, high], else nullopt.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
  // Nine digits at most, so the largest value, 999999999, fits an int and stoi cannot overflow.
  // Signs and spaces are refused; "007" passes as 7.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int value = std::stoi(text);
  if (value < low || value > high) return std::nullopt;
  return value;
}

TCliOptions Checked(const TRawArguments& raw, TCliOptions::TCommand command) {
  TCliOptions options;
  options.Command = command;
  options.Json = raw.Json;
  options.DryRun = raw.DryRun;
  options.Refresh = raw.Refresh || command == TCliOptions::TCommand::Refresh;
  options.Query.Filter = filter_items::Selection(ItemOrThrow(filter_items::Stages(), raw.Stage, "年段"),
                                                 ItemOrThrow(filter_items::Subjects(), raw.Subject, "科目"),
                                                 ItemOrThrow(filter_items::Editions(), raw.Edition, "版本"));
  if (!raw.Search.empty()) {
    // Titles are GBK with "?" for a character GBK lacks, and so becomes the
    // search text.
    const auto search = gbk::FromUtf8(raw.Search);
    if (!search) throw TBadArguments("--search 的文字不是有效的 UTF-8");
    options.Query.Search = *search;
  }
  if (!raw.Jobs.empty()) {
    const auto jobs = NumberIn(raw.Jobs, 1, MaxJobs);
    if (!jobs)
      throw TBadArguments("--jobs 须为 1 到 " + std::to_string(MaxJobs) + " 之间的整数，而不是“" + raw.Jobs + "”");
    options.Jobs = jobs;
  }
  for (const std::string& index : raw.Indices) {
    // BookLimit is the only upper bound known without the catalogue; Chosen compares the index
    // with the real book count later.
    const auto n = NumberIn(index, 1, BookLimit);
    if (!n) throw TBadArguments("序号须为 1 到 " + std::to_string(BookLimit) + " 之间的整数，而不是“" + index + "”");
    // A repeated index keeps its first place: 5 3 5 becomes 5, 3.
    if (std::find(options.Indices.begin(), options.Indices.end(), *n) == options.Indices.end())
      options.Indices.push_back(*n);
  }
  // The raw text counts, not its effect: "--edition 全部" beside an index is refused too. Chosen
  // would otherwise use the indices and silently ignore the filters.
  const bool filtered = !raw.Stage.empty() || !raw.Subject.empty() || !raw.Edition.empty() || !raw.Search.empty();
  if (!options.Indices.empty() && filtered) throw TBadArguments("按序号下载时不能再给筛选条件");
  return options;
}

// The option a CLI11 message is about: its first word that starts with "--".
std::string OptionIn(const std::string& message) {
  // In "--jobs: 1 required" the name runs from 0 to the colon at 6, giving "--jobs". Without "--"
  // the result is empty, and the caller uses a general message.
  const std::size_t at = message.find("--");
  if (at == std::string::npos) return {};
  const std::size_t end = message.find_first_of(" :,", at);
  return message.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Unexpected(const std::vector<std::string>& extras) {
  std::string message = "无法识别的参数：";
  for (std::size_t i = 0; i < extras.size(); ++i) message += (i ? " " : "") + extras[i];
  return message + "（见 --help）";
}

}  // namespace

TParsedArguments ParseCliArguments(int argc, const char* const* argv) {
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "chengye-textbooks-cli";
  CLI::App app("澄页电子教科书下载的命令行版：与窗口程序共用书目（books.xl）和下载文件夹，成批列出、下载教科书。",
               program);
  // A subcommand copies the formatter, option defaults and extras setting when it is added, so
  // these are set before the first add_subcommand. TakeLast makes "--jobs 2 --jobs 4" mean 4.
  app.formatter(std::make_shared<TChineseFormatter>());
  app.option_defaults()->group("选项")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "显示帮助并退出");
  // Unknown words are collected instead of thrown, and no command at all is allowed, so that both
  // cases get their own messages after the parse.
  app.allow_extras();
  app.require_subcommand(0, 1);
  const std::string examples = "例：\n  " + program + " list --stage 初中 --subject 数学\n  " + program +
                               " download --stage 小学 --edition 人教版 --jobs 4\n\n";
  app.footer(examples +
             "退出状态：0 全部下载完成或早已下载，书目已是最新或已更新；1 有书下载失败，或书目无法获取、更新、保存；"
             "2 参数有误；130 被 Ctrl+C 中断");

  TRawArguments raw;
  CLI::App* list = app.add_subcommand("list", "列出书目：每行一本，依次为序号、书名、版本、是否已下载");
  AddFilters(*list, raw);
  list->add_flag("--json", raw.Json, "以 JSON 输出，供脚本读取");
  list->add_flag("--refresh", raw.Refresh, "先检查服务器上的书目，有新的就更新");

  CLI::App* download = app.add_subcommand("download", "下载筛选出的每一本书，或按序号下载；已下载的跳过");
  AddFilters(*download, raw);
  download
      ->add_option("--jobs", raw.Jobs,
                   "同时下载几本，1 到 " + std::to_string(MaxJobs) + "；不给时从 " +
                       std::to_string(download::FirstPace) + " 本起，按线路的快慢自行增减，最多 " +
                       std::to_string(MaxJobs) + " 本")
      ->type_name("数目");
  download->add_flag("--dry-run", raw.DryRun, "只列出将要下载的书，不下载");
  download->add_option("序号", raw.Indices, "书目中的序号（list 的第一列）")->type_name("");
  for (CLI::App* command : {list, download}) {
    command->group("命令");
    // The inherited help flag does not take the default group, so it is put among the other
    // options by hand.
    command->get_help_ptr()->group("选项");
    command->footer("版本：\n" + EditionList());
  }
  CLI::App* refresh = app.add_subcommand("refresh", "检查服务器上的书目，有新的就下载并替换书目缓存（books.xl）");
  refresh->group("命令");
  refresh->get_help_ptr()->group("选项");

  try {
    // CallForHelp and ArgumentMismatch both derive from ParseError, so their handlers must stand
    // before the general one.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // After "list --help" this is the help of `list`, since CLI11 passes the request on to the
    // parsed subcommand.
    return THelpRequest{app.help()};
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string option = OptionIn(e.what());
    return TArgumentError{option.empty() ? "参数个数不对（见 --help）" : "选项 " + option + " 缺少取值"};
  } catch (const CLI::ParseError& e) {
    return TArgumentError{std::string("参数有误：") + e.what()};
  }

  // `true` also gathers the words left over inside the subcommand.
  std::vector<std::string> extras = app.remaining(true);
  if (!list->parsed() && !download->parsed() && !refresh->parsed()) {
    if (extras.empty()) return TArgumentError{"缺少命令：list、download 或 refresh（见 --help）"};
    // With no command parsed, "lst --json" is reported as the unknown command "lst", while a
    // leading option such as "--json" goes on to the unrecognised arguments below.
    if (!extras.front().starts_with("-"))
      return TArgumentError{"未知的命令“" + extras.front() + "”，可用：list、download、refresh"};
  }
  if (!extras.empty()) return TArgumentError{Unexpected(extras)};
  // One command has been parsed by now, so what is neither `list` nor `download` is `refresh`.
  const TCliOptions::TCommand command = list->parsed()       ? TCliOptions::TCommand::List
                                        : download->parsed() ? TCliOptions::TCommand::Download
                                                             : TCliOptions::TCommand::Refresh;
  try {
    return Checked(raw, command);
  } catch (const TBadArguments& e) {
    return TArgumentError{e.what()};
  }
}

}  // namespace cli
