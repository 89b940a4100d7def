#include "WindowState.h"

#include <exception>
#include <utility>

#include "WindowTexts.h"

TWindowState::TWindowState(TWindowSettings settings, TWindowView& view)
    : Settings(std::move(settings)), View(view), Rows(view), Listing(Rows), Books(std::make_unique<TBookTable>()) {}

net::TFetchHooks TWindowState::Hooks() {
  net::TFetchHooks hooks;
  hooks.Waiter = &View.Waiter();
  hooks.Cancel = &Cancel;
  return hooks;
}

bool TWindowState::Guard(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& error) {
    View.ShowMessage(window_texts::MessageText(error.what()), TMessageIcon::Error);
  } catch (...) {
    View.ShowMessage(window_texts::MessageText("未知错误"), TMessageIcon::Error);
  }
  return false;
}

std::shared_ptr<const TBookNames> TWindowState::Names() {
  if (!names_ || namedTable_ != tables_ || namedCount_ != Books->BookCount) {
    names_ = std::make_shared<const TBookNames>(*Books);
    namedTable_ = tables_;
    namedCount_ = Books->BookCount;
  }
  return names_;
}

std::unique_ptr<TBookTable> TWindowState::ReplaceBooks(std::unique_ptr<TBookTable> books) {
  ++tables_;
  return std::exchange(Books, std::move(books));
}

void TWindowState::ShowSize(std::uint64_t bytes) {
  SetPanel(4, window_texts::SizeText(bytes, View.ThousandsSeparator()));
}

std::function<bool()> TWindowState::StillThere() const {
  return [alive = std::weak_ptr<const bool>(alive_), this] { return !alive.expired() && !Closing; };
}
