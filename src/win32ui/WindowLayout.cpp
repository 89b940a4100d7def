#include "WindowLayout.h"

#include <algorithm>

namespace {

constexpr int kListWidth = 673;
constexpr int kLogHeight = 70;
constexpr int kGroupHeight = 49;
constexpr int kFindHeight = 24;

struct TPlace {
  int X, Y, Width, Height;
};

// The controls inside the group box, relative to it.
constexpr TPlace kLabel1{8, 21, 24, 12};
constexpr TPlace kStage{40, 16, 57, 20};
constexpr TPlace kLabel2{105, 20, 24, 12};
constexpr TPlace kSubject{136, 16, 89, 20};
constexpr TPlace kLabel3{235, 19, 24, 12};
constexpr TPlace kEdition{272, 16, 137, 20};
constexpr TPlace kOpen{504, 10, 145, 33};
constexpr TPlace kNext{697, 10, 97, 33};
constexpr TPlace kPrevious{841, 10, 97, 33};

RECT Box(int x, int y, int width, int height) { return {x, y, x + std::max(0, width), y + std::max(0, height)}; }

}  // namespace

int ScaledTo(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

TWindowPlaces PlaceControls(int clientWidth, int clientHeight, int dpi, bool findShown, int itemHeight,
                            int labelHeight) {
  auto scaled = [dpi](int pixels) { return ScaledTo(pixels, dpi); };
  TWindowPlaces at{};
  const int statusTop = clientHeight - scaled(kDesignStatusHeight);
  const int groupTop = statusTop - scaled(kGroupHeight);
  const int logTop = groupTop - scaled(kLogHeight);
  const int listWidth = scaled(kListWidth);
  const int findHeight = findShown ? scaled(kFindHeight) : 0;
  const int findTop = logTop - findHeight;
  at.List = Box(0, 0, listWidth, findTop);
  at.FindLabel = Box(scaled(4), findTop + scaled(6), scaled(56), scaled(14));
  at.FindText = Box(scaled(62), findTop + scaled(2), listWidth - scaled(62 + 100), findHeight - scaled(4));
  at.FoundCount = Box(listWidth - scaled(94), findTop + scaled(6), scaled(90), scaled(14));
  at.Browser = Box(listWidth, 0, clientWidth - listWidth, logTop);
  at.Log = Box(0, logTop, clientWidth, scaled(kLogHeight));
  at.Group = Box(0, groupTop, clientWidth, scaled(kGroupHeight));
  at.Status = Box(0, statusTop, clientWidth, clientHeight - statusTop);
  auto inGroup = [&](const TPlace& place, int height) {
    return Box(scaled(place.X), groupTop + scaled(place.Y), scaled(place.Width), height);
  };
  // A label keeps its place and grows downwards as far as its glyphs need.
  at.Label1 = inGroup(kLabel1, labelHeight);
  at.Label2 = inGroup(kLabel2, labelHeight);
  at.Label3 = inGroup(kLabel3, labelHeight);
  const int dropped = scaled(kStage.Height + 2) + kDropDownItems * itemHeight;
  at.Stage = inGroup(kStage, dropped);
  at.Subject = inGroup(kSubject, dropped);
  at.Edition = inGroup(kEdition, dropped);
  at.Open = inGroup(kOpen, scaled(kOpen.Height));
  at.Next = inGroup(kNext, scaled(kNext.Height));
  at.Previous = inGroup(kPrevious, scaled(kPrevious.Height));
  return at;
}
