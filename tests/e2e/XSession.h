#pragma once
// What the end-to-end test does to the program through the X server, as a
// user and a window manager would: find its window, move the pointer, click,
// press keys, give focus and ask the window to close. Xlib stays inside
// XSession.cpp; its macros (None, Bool, Status, ...) clash with Qt's and
// GoogleTest's names.

#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace x11 {

using WindowId = unsigned long;  // an X window id; 0 for none

class XSession {
 public:
  // Connects to $DISPLAY; Ok() says whether that worked and XTest is there.
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ok() const;

  // A mapped top-level window of process `pid` whose title begins with
  // `titlePrefix`; 0 when there is none (yet). The title found goes to
  // `title` when it is given.
  WindowId FindWindowByTitle(const QString& titlePrefix, long pid, QString* title = nullptr);
  // The same for a window whose title is exactly `title`.
  WindowId FindWindowTitled(const QString& title, long pid);

  // The window's client area: its top-left corner on the screen, its size.
  QPoint WindowOrigin(WindowId window);
  QSize WindowSize(WindowId window);

  // Real input through XTest, in screen coordinates. Each call returns once
  // the server has taken the events.
  void MovePointer(QPoint screen);
  void Click(QPoint screen);
  // `keysym` is an X keysym name: "Down", "Return", ...
  void PressKey(const char* keysym);

  // What a click-to-focus window manager does before the click reaches the
  // window: keyboard focus to it.
  void FocusWindow(WindowId window);

  // A window manager's close request: WM_PROTOCOLS / WM_DELETE_WINDOW.
  void AskToClose(WindowId window);

 private:
  WindowId FindWindow(long pid, const std::function<bool(const QString& title)>& wanted, QString* title);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace x11
