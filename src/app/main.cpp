/*
 * Starts the Qt window program: process-wide preparations come first, then the application object,
 * the settings, the main window and the event loop. A refusal to run as root or a failure to
 * gather the settings ends it with status 1 before the main window is made. Missing translations
 * only cost a warning on standard error.
 */
#include <unistd.h>

#include <QIcon>
#include <csignal>
#include <iostream>

#include "ProgramSettings.h"
#include "ui/Application.h"
#include "ui/ErrorReport.h"
#include "ui/QuietStart.h"
#include "ui/RootStart.h"
#include "ui/ToolkitTexts.h"
#include "ui/UnitMain.h"

int main(int argc, char** argv) {
  // A file-size limit then fails the write, which is reported, instead of
  // killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  quiet_start::PrepareRuntimeFolder();
  quiet_start::QuietStartupReport();
  // The browser view shares its drawing context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The attribute above counts only when set before this object is made.
  TApplication app(argc, argv);
  if (!toolkit_texts::UseSimplifiedChinese())
    std::cerr << "缺少 Qt 的中文翻译（" << toolkit_texts::TranslationsFolder().toStdString()
              << "），部分按钮和菜单将显示英文。" << std::endl;
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
  app.setWindowIcon(icon);
  app.setDesktopFileName(QStringLiteral("chengye-textbooks"));
  // Either id being zero counts, so a set-user-id start as root is caught too.
  const bool root = ::getuid() == 0 || ::geteuid() == 0;
  if (root_start::SandboxRefusesRoot(root, platform::ThisProcessEnvironment().Variable)) {
    error_report::Tell(QString::fromUtf8(root_start::RefusalText), error_report::TBoxIcon::Error);
    return 1;
  }

  const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
  TMainSettings settings;
  if (!error_report::Guard([&] {
        const TProgramSettings program = ProgramSettings(folder);
        TWindowSettings& window = settings.Window;
        window.Places = program.Places;
        window.CatalogueHost = program.CatalogueHost;
        window.ResourceHost = program.ResourceHost;
        window.Fetch.ExtraCaBundle = program.CaBundle;
      }))
    return 1;

  // Declared after the application object, so it is destroyed before it, as Qt widgets need.
  TfrmMain frmMain(std::move(settings));
  frmMain.show();
  return app.exec();
}
