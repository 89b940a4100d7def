#pragma once
// The system's web browser control (Shell.Explorer.2) hosted in a window:
// made silent, on an empty page, every new window it asks for refused, and
// a document written into it. Windows without the HTML engine (and wine,
// which has none here) make the control but give it no document; the
// caller then shows the page its own way.

#include <windows.h>

#include <memory>
#include <string>

class TBrowserControl {
 public:
  TBrowserControl();
  TBrowserControl(const TBrowserControl&) = delete;
  TBrowserControl& operator=(const TBrowserControl&) = delete;
  ~TBrowserControl();

  // Places the control in `parent`, silent, loading "about:blank"; false
  // when the system has no browser control.
  bool Create(HWND parent, const RECT& bounds);
  void Place(const RECT& bounds);
  void Show(bool shown);

  // The document's clear, write(html) and close, each on the document asked
  // for afresh; false, with nothing written, when the control has no
  // document.
  bool WriteDocument(const std::wstring& html);

 private:
  class TSite;
  TSite* site_ = nullptr;  // holds the control; COM counts its references
};
