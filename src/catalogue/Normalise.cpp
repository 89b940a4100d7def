/*
 * Rewrites one record's title and edition through a fixed series of GBK text replacements, each
 * rule working on what the one before left in the field. General textbook series names go first,
 * then "?" becomes a middle dot, and last the books of special schools are recognised by a key in
 * the title. The order matters, since a special school's series overwrites whatever edition the
 * earlier rules produced.
 */
#include "Normalise.h"

#include <string>

#include "text/CodePage.h"
#include "text/GbkText.h"

namespace {

struct Literals {
  std::string compulsory = gbk::Literal("义务教育");
  std::string compulsoryPatterns[5] = {
      gbk::Literal("义务教育教科书·"),    gbk::Literal("义务教育教科书 · "),   gbk::Literal("义务教育教科书"),
      gbk::Literal("义务教育三至五年级"), gbk::Literal("义务教育三至六年级·"),
  };
  std::string seniorHigh = gbk::Literal("普通高中");
  std::string seniorHighSeries = gbk::Literal("普通高中教科书");
  std::string seniorHighShort = gbk::Literal("普高");
  std::string question = "?";
  std::string middleDot = gbk::Literal("·");
  std::string lifeSkillsKey = gbk::Literal("培智");
  std::string lifeSkillsSeries = gbk::Literal("培智学校义务教育实验教科书生活");
  std::string blindKey = gbk::Literal("盲校");
  std::string blindSeries = gbk::Literal("盲校义务教育实验教科书");
  std::string blindSeriesShort = gbk::Literal("盲校义务教育实验");
  std::string deafKey = gbk::Literal("聋校");
  std::string deafSeries = gbk::Literal("聋校义务教育实验教科书");
};

// The literals are converted once, at the first call, and shared by every later one.
const Literals& L() {
  static const Literals literals;
  return literals;
}

// Every replacement is stored back into its field at once, cut to the field's
// capacity, so each rule sees the result of the one before.
template <std::size_t N>
void Replace(TShortString<N>& field, const std::string& from, const std::string& to) {
  field.Assign(gbk::ReplaceAll(field.View(), from, to));
}

}  // namespace

void NormaliseBook(TBookTable& books, int n) {
  const Literals& l = L();
  TBookInfo& book = books[n];

  // The forms with a middle dot stand before the bare one, which would otherwise match first and
  // leave the dot at the head of the title.
  if (gbk::Contains(book.Title.View(), l.compulsory))
    for (const std::string& pattern : l.compulsoryPatterns) Replace(book.Title, pattern, "");

  // "普通高中教科书语文" becomes "普高语文"; a title with "普通高中" but not the whole series name stays as it is.
  if (gbk::Contains(book.Title.View(), l.seniorHigh)) Replace(book.Title, l.seniorHighSeries, l.seniorHighShort);

  if (gbk::Contains(book.Title.View(), l.question)) Replace(book.Title, l.question, l.middleDot);
  if (gbk::Contains(book.Edition.View(), l.question)) Replace(book.Edition, l.question, l.middleDot);

  if (gbk::Contains(book.Title.View(), l.lifeSkillsKey)) {
    book.Edition.Assign(l.lifeSkillsSeries);
    Replace(book.Title, l.lifeSkillsSeries, "");
  } else if (gbk::Contains(book.Title.View(), l.blindKey)) {
    book.Edition.Assign(l.blindSeries);
    Replace(book.Title, l.blindSeries, "");
    // The short form comes second: removed first, it would leave "教科书" behind from the full name.
    Replace(book.Title, l.blindSeriesShort, "");
  } else if (gbk::Contains(book.Title.View(), l.deafKey)) {
    book.Edition.Assign(l.deafSeries);
    Replace(book.Title, l.deafSeries, "");
  }
}
