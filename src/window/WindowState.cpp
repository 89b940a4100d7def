/*
 * Gives the window's commands what they share: the transfer hooks, a guard that turns exceptions
 * into a message box, and a check for work resumed after a wait.
 */
#include "WindowState.h"

#include <exception>

#include "WindowTexts.h"

TWindowState::TWindowState(TWindowSettings settings, TWindowView& view)
    : Settings(std::move(settings)), View(view), Rows(view), Listing(Rows), Books(std::make_unique<TBookTable>()) {}

net::TFetchHooks TWindowState::Hooks() {
  net::TFetchHooks hooks;
  // Pointers into the view and this state, so both must outlast the transfer.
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

void TWindowState::ShowSize(std::uint64_t bytes) {
  SetPanel(4, window_texts::SizeText(bytes, View.ThousandsSeparator()));
}

std::function<bool()> TWindowState::StillThere() const {
  // The expired test comes first: once the state is gone, `Closing` must not be read through
  // `this`.
  return [alive = std::weak_ptr<const bool>(alive_), this] { return !alive.expired() && !Closing; };
}
