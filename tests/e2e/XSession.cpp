/*
 * Drives another process's windows over an Xlib connection of its own. FindWindow walks the root's
 * children and filters them by visibility, process id and title; the id it returns then goes to
 * the geometry, focus and close calls. Input is faked through XTest at screen positions or to the
 * focused window, not sent to a window id. Ok() has to be true before anything else is called,
 * because the other methods use the display unchecked.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <vector>

namespace x11 {

namespace {

// Xlib's default handler ends the process on any error; a window that goes
// away between finding it and using it is no reason to end the test run.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct XSession::Impl {
  Display* display = nullptr;
  bool hasXTest = false;

  Window Root() const { return DefaultRootWindow(display); }
  Atom Intern(const char* name) const { return XInternAtom(display, name, False); }

  // One property as bytes (format 8) or as 32-bit items (format 32, which
  // Xlib hands over as longs); empty when the window does not have it.
  std::vector<unsigned char> Property(Window window, Atom property, Atom type, int* format, unsigned long* items) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    *items = 0;
    // The length limit counts 32-bit units, so at most 16384 bytes of a property are read and a
    // longer one is cut. A property of another type than asked for counts as absent.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &actualFormat, &count, &after,
                           &data) == Success &&
        data != nullptr && actualType == type) {
      // Format 32 items take sizeof(long) each in client memory: with 8-byte longs, 3 items are 24
      // bytes, not 12. Copying 4 bytes per item would cut the data short.
      const std::size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<std::size_t>(actualFormat / 8);
      bytes.assign(data, data + count * unit);
      *format = actualFormat;
      *items = count;
    }
    // Xlib may allocate the buffer even when the property is empty or of the wrong type, so it is
    // freed outside the success branch.
    if (data != nullptr) XFree(data);
    return bytes;
  }

  QString Title(Window window) {
    int format = 0;
    unsigned long items = 0;
    // Only _NET_WM_NAME is read. A window without it gets an empty title, which an empty prefix
    // would still match.
    auto bytes = Property(window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), &format, &items);
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }

  long Pid(Window window) {
    int format = 0;
    unsigned long items = 0;
    auto bytes = Property(window, Intern("_NET_WM_PID"), XA_CARDINAL, &format, &items);
    // No process has the id -1, so a window that does not state its process is passed over in
    // FindWindow.
    if (items < 1 || format != 32) return -1;
    return *reinterpret_cast<const long*>(bytes.data());
  }

  // Flushes the requests and waits until the server has processed them. False keeps events already
  // queued.
  void Sync() { XSync(display, False); }
};

XSession::XSession() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  // hasXTest stays false on this path too, and the destructor skips closing.
  if (impl_->display == nullptr) return;
  // The handler belongs to the whole process, so it also covers any other Xlib connection in it.
  XSetErrorHandler(&IgnoreError);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  impl_->hasXTest = XTestQueryExtension(impl_->display, &eventBase, &errorBase, &major, &minor) == True;
}

XSession::~XSession() {
  if (impl_->display != nullptr) XCloseDisplay(impl_->display);
}

bool XSession::Ok() const { return impl_->display != nullptr && impl_->hasXTest; }

WindowId XSession::FindWindowByTitle(const QString& titlePrefix, long pid, QString* title) {
  return FindWindow(
      pid, [&](const QString& name) { return name.startsWith(titlePrefix); }, title);
}

WindowId XSession::FindWindowTitled(const QString& title, long pid) {
  return FindWindow(
      pid, [&](const QString& name) { return name == title; }, nullptr);
}

WindowId XSession::FindWindow(long pid, const std::function<bool(const QString& title)>& wanted, QString* title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Children come in stacking order from the bottom up, so of several matching windows the lowest
  // is returned.
  if (XQueryTree(impl_->display, impl_->Root(), &root, &parent, &children, &count) == 0) return 0;
  WindowId found = 0;
  // Without a window manager the program's top-level windows are children
  // of the root; the browser engine and Qt keep a few unmapped ones there.
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    // A window can be destroyed after the tree was read; the call then fails and the search goes
    // on with the next child.
    if (XGetWindowAttributes(impl_->display, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable) continue;
    if (impl_->Pid(children[i]) != pid) continue;
    const QString name = impl_->Title(children[i]);
    if (!wanted(name)) continue;
    found = children[i];
    if (title != nullptr) *title = name;
  }
  if (children != nullptr) XFree(children);
  return found;
}

QPoint XSession::WindowOrigin(WindowId window) {
  int x = 0, y = 0;
  Window child = 0;
  // The window's own point (0, 0) is expressed in root coordinates, which gives its place on the
  // screen whatever its parent is.
  XTranslateCoordinates(impl_->display, window, impl_->Root(), 0, 0, &x, &y, &child);
  return {x, y};
}

QSize XSession::WindowSize(WindowId window) {
  XWindowAttributes attributes;
  // The default QSize is invalid, so a vanished window can be told from one with a real size.
  if (XGetWindowAttributes(impl_->display, window, &attributes) == 0) return {};
  return {attributes.width, attributes.height};
}

void XSession::MovePointer(QPoint screen) {
  // XTest's last argument is a delay in milliseconds; CurrentTime is 0, so the event happens at
  // once.
  XTestFakeMotionEvent(impl_->display, DefaultScreen(impl_->display), screen.x(), screen.y(), CurrentTime);
  impl_->Sync();
}

void XSession::Click(QPoint screen) {
  // The button events carry no position: they land on whatever window is under the pointer, so it
  // has to be moved first.
  MovePointer(screen);
  XTestFakeButtonEvent(impl_->display, Button1, True, CurrentTime);
  XTestFakeButtonEvent(impl_->display, Button1, False, CurrentTime);
  impl_->Sync();
}

void XSession::PressKey(const char* keysym) {
  // Only the key itself is pressed, without modifiers, so a keysym that needs Shift yields the
  // key's unshifted symbol. The key goes to the window with the focus, see FocusWindow.
  const KeyCode code = XKeysymToKeycode(impl_->display, XStringToKeysym(keysym));
  XTestFakeKeyEvent(impl_->display, code, True, CurrentTime);
  XTestFakeKeyEvent(impl_->display, code, False, CurrentTime);
  impl_->Sync();
}

void XSession::FocusWindow(WindowId window) {
  // The window must be viewable, otherwise the server refuses with an error that IgnoreError
  // drops. If it is unmapped later, the focus passes to its parent.
  XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
  impl_->Sync();
}

void XSession::AskToClose(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = impl_->Intern("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(impl_->Intern("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window. That client decides what to do, so the window may still be open when this returns.
  XSendEvent(impl_->display, window, False, NoEventMask, &event);
  impl_->Sync();
}

}  // namespace x11
