#pragma once
// 打开: the current row's book downloaded unless it is there, logged and
// handed to the viewer; or, with books ticked, every ticked book not yet in
// the folder, a few at a time, and their folder opened once.

#include "DesktopCommands.h"
#include "RowMarks.h"
#include "WindowState.h"

class TDownloadCommands {
 public:
  TDownloadCommands(TWindowState& state, TRowMarks& marks, TDesktopCommands& desktop)
      : s_(state), marks_(marks), desktop_(desktop) {}

  void Open();

 private:
  void OpenOne();
  void DownloadTicked();

  TWindowState& s_;
  TRowMarks& marks_;
  TDesktopCommands& desktop_;
};
