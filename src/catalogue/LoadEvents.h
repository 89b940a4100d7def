#pragma once
#include <functional>
#include <string_view>

// What a catalogue load tells its front end while it runs, on the thread
// that runs it, as it happens.
struct TLoadEvents {
  // The load's current activity in GBK ("读取数据中 ...1/3"), worth showing
  // at once: long work on the same thread follows.
  std::function<void(std::string_view activity)> Activity;
  // Record `record` has been stored and cleaned.
  std::function<void(int record)> Stored;

  void ReportActivity(std::string_view activity) const {
    if (Activity) Activity(activity);
  }
  void ReportStored(int record) const {
    if (Stored) Stored(record);
  }
};
