#pragma once
// Tells when the image of a page written into the browser cannot be had:
// past the book's last page, a certificate the browser does not trust, a
// service that is gone. The browser's own sign for that is a broken image
// and no word why; a script of the program's, run in a world of its own
// beside each document, watches the document's images and says so on the
// page's console, marked with the document it watches, so that a word from
// a document already replaced is not taken for the one shown now.

#include <QObject>
#include <QString>
#include <functional>

class TSilentWebPage;

class TPageFailureWatch : public QObject {
  Q_OBJECT
 public:
  explicit TPageFailureWatch(TSilentWebPage* page);

  // Before a document is written into the page: a page's document is
  // watched, any other (the failure's own text) not.
  void NextDocument(bool watched);

  // Told on the window's events, after the callback from the page is over,
  // once per watched document whose image failed.
  std::function<void()> OnFailed;

 private:
  void Heard(const QString& message);

  TSilentWebPage* page_;
  unsigned document_ = 0;
  bool watched_ = false;
};
