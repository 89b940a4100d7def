// When a partial file may be continued, and with which reply: the rules as
// tables, without a network.

#include <gtest/gtest.h>

#include "download/Continuation.h"
#include "net/Transfer.h"

namespace {

using Bytes = std::optional<std::uint64_t>;

// Four moments in the date form of HTTP, set around kSent, which serves as the reply's own Date.
// The Join rows use two of them again, as the stored validator and as the reply's Last-Modified.
const char* const kDayBefore = "Sat, 01 Jun 2024 08:00:00 GMT";
const char* const kSecondBefore = "Sun, 02 Jun 2024 07:59:59 GMT";
const char* const kSent = "Sun, 02 Jun 2024 08:00:00 GMT";
const char* const kLater = "Sun, 02 Jun 2024 08:00:01 GMT";

// The headers of one reply and the validator they must yield. An empty header field means the
// reply did not send it; an empty ifRange means that nothing in the reply can serve as a
// validator.
struct ValidatorCase {
  // The generator at the end of the suite makes this part of the test's name, so it must be unique
  // within the suite and hold only letters, digits and underscores.
  const char* name;
  const char* etag;
  const char* lastModified;
  const char* date;
  const char* ifRange;
};

void PrintTo(const ValidatorCase& c, std::ostream* os) { *os << c.name; }

class IfRange : public ::testing::TestWithParam<ValidatorCase> {};

// RFC 9110 13.1.5: If-Range never carries a weak tag, and a date only when
// the reply had no tag at all and the date is a strong validator (8.8.2.2).
TEST_P(IfRange, CarriesOnlyAStrongValidator) {
  const ValidatorCase& c = GetParam();
  net::TReplyHead head;
  head.Status = 200;
  head.ETag = c.etag;
  head.LastModified = c.lastModified;
  head.Date = c.date;
  EXPECT_EQ(head.IfRangeValidator(), c.ifRange);
}

// A tag that cannot serve also rules out the date: the weak and the unquoted tag come with a date
// a whole day old and still yield nothing. Without a tag, one second decides: 07:59:59 against a
// reply of 08:00:00 is accepted, the same second is not, since the book could change again within
// it.
INSTANTIATE_TEST_SUITE_P(Replies, IfRange,
                         ::testing::Values(ValidatorCase{"StrongTag", "\"v1\"", kDayBefore, kSent, "\"v1\""},
                                           ValidatorCase{"WeakTag", "W/\"v1\"", kDayBefore, kSent, ""},
                                           ValidatorCase{"UnquotedTag", "v1", kDayBefore, kSent, ""},
                                           ValidatorCase{"DateADayBeforeTheReply", "", kDayBefore, kSent, kDayBefore},
                                           ValidatorCase{"DateASecondBeforeTheReply", "", kSecondBefore, kSent,
                                                         kSecondBefore},
                                           ValidatorCase{"DateOfTheReplyItself", "", kSent, kSent, ""},
                                           ValidatorCase{"DateAfterTheReply", "", kLater, kSent, ""},
                                           ValidatorCase{"DateWithoutTheReplysDate", "", kDayBefore, "", ""},
                                           ValidatorCase{"DateThatIsNoDate", "", "yesterday-ish", kSent, ""},
                                           ValidatorCase{"Nothing", "", "", kSent, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RangeCase {
  const char* name;
  long status;
  // The first three come from Content-Range, whose end is the last byte itself and not the one
  // after it: 50000 to 99999 is 50,000 bytes. Null means the reply did not say.
  Bytes start, end, total, contentLength;
  bool answers;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeReply : public ::testing::TestWithParam<RangeCase> {};

// A 206 to "bytes=50000-" of a 100,000-byte book, as the transfer takes it.
TEST_P(RangeReply, AnswersOnlyTheRangeAskedFor) {
  const RangeCase& c = GetParam();
  net::TReplyHead head;
  head.Status = c.status;
  head.RangeStart = c.start;
  head.RangeEnd = c.end;
  head.RangeTotal = c.total;
  head.ContentLength = c.contentLength;
  // A partial file of 50,000 bytes holds bytes 0 to 49999, so 50000 is the first one missing.
  EXPECT_EQ(head.AnswersRangeFrom(50000), c.answers);
}

// A known length must equal end - start + 1, here 99999 - 50000 + 1 = 50000, so bodies of 90000
// and of 100 bytes are refused. The end must also lie below the total: 50001 bytes fit the range
// 50000 to 100000, but the last byte of the book is 99999. A range that stops early is accepted,
// as it still begins at the right byte. The last row differs from the first only in its status: a
// 200 brings the book from its beginning.
INSTANTIATE_TEST_SUITE_P(Replies, RangeReply,
                         ::testing::Values(RangeCase{"TheRest", 206, 50000, 99999, 100000, 50000, true},
                                           RangeCase{"LessThanTheRest", 206, 50000, 59999, 100000, 10000, true},
                                           RangeCase{"WithoutLength", 206, 50000, 99999, 100000, std::nullopt, true},
                                           RangeCase{"OfUnknownTotal", 206, 50000, 99999, std::nullopt, 50000, true},
                                           RangeCase{"FromAnotherByte", 206, 51000, 99999, 100000, 49000, false},
                                           RangeCase{"BodyLongerThanTheRange", 206, 50000, 99999, 100000, 90000, false},
                                           RangeCase{"BodyShorterThanTheRange", 206, 50000, 99999, 100000, 100, false},
                                           RangeCase{"PastTheTotal", 206, 50000, 100000, 100000, 50001, false},
                                           RangeCase{"EndBeforeStart", 206, 50000, 49999, 100000, std::nullopt, false},
                                           RangeCase{"NoContentRange", 206, std::nullopt, std::nullopt, std::nullopt,
                                                     50000, false},
                                           RangeCase{"NotA206", 200, 50000, 99999, 100000, 50000, false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct JoinCase {
  const char* name;
  const char* stored;  // the partial file's validator
  // The total the range reply states, null where it gives none; the partial file itself expects
  // 100000.
  Bytes total;
  const char* etag;
  const char* lastModified;
  bool joins;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class Join : public ::testing::TestWithParam<JoinCase> {};

// 50,000 bytes of a 100,000-byte book: a range reply joins them only as
// the same version of the same book.
TEST_P(Join, OnlyTheSameVersionContinuesAPartialFile) {
  const JoinCase& c = GetParam();
  // The range fits the partial file in every row, so only the total, the tag and the date can
  // decide.
  net::TReplyHead head;
  head.Status = 206;
  head.RangeStart = 50000;
  head.RangeEnd = 99999;
  head.RangeTotal = c.total;
  head.ETag = c.etag;
  head.LastModified = c.lastModified;
  // The braces hold the partial file's size, its validator and the length of the whole book.
  EXPECT_EQ(download::ContinuesPartial(head, {50000, c.stored, 100000}), c.joins);
}

// A reply that repeats neither tag nor date still joins; one that names another does not. W/"v1"
// is refused beside "v1" because a weak tag does not promise the same bytes. A tag where only a
// date was stored is refused even though the dates agree, and so is an unknown total, which leaves
// the book's length unconfirmed.
INSTANTIATE_TEST_SUITE_P(Replies, Join,
                         ::testing::Values(JoinCase{"SameTag", "\"v1\"", 100000, "\"v1\"", kDayBefore, true},
                                           JoinCase{"NoTagInTheRange", "\"v1\"", 100000, "", "", true},
                                           JoinCase{"AnotherTag", "\"v1\"", 100000, "\"v2\"", "", false},
                                           JoinCase{"TheWeakFormOfTheTag", "\"v1\"", 100000, "W/\"v1\"", "", false},
                                           JoinCase{"AnotherTotal", "\"v1\"", 50000, "\"v1\"", "", false},
                                           JoinCase{"UnknownTotal", "\"v1\"", std::nullopt, "\"v1\"", "", false},
                                           JoinCase{"SameDate", kDayBefore, 100000, "", kDayBefore, true},
                                           JoinCase{"NoDateInTheRange", kDayBefore, 100000, "", "", true},
                                           JoinCase{"AnotherDate", kDayBefore, 100000, "", kSent, false},
                                           JoinCase{"ATagWhereThereWasNone", kDayBefore, 100000, "\"v1\"", kDayBefore,
                                                    false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
