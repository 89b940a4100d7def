// libcurl's header first: it brings winsock2.h, which must come before
// windows.h, which the other system headers build on.
#include <curl/curl.h>
//
#include <windows.h>
//
#include <commctrl.h>
#include <objbase.h>

#include <filesystem>

#include "ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "win32ui/ErrorBox.h"
#include "win32ui/UnitMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  // The browser control and WIC live in a single-threaded apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  // The certificate bundle ships beside the program.
  const std::filesystem::path folder = platform::ProgramFolder();
  TWindowSettings settings;
  int status = 0;
  if (!error_box::Guard([&] {
        const TProgramSettings program = ProgramSettings(folder);
        settings.Places = program.Places;
        settings.CatalogueHost = program.CatalogueHost;
        settings.ResourceHost = program.ResourceHost;
        settings.Fetch.ExtraCaBundle = program.CaBundle;
      }))
    status = 1;

  if (status == 0) {
    TfrmMain frmMain(std::move(settings));
    frmMain.Create(showCommand);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (frmMain.PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  curl_global_cleanup();
  CoUninitialize();
  return status;
}
