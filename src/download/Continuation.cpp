#include "Continuation.h"

namespace download {

bool ContinuesPartial(const net::TReplyHead& head, const TResumePoint& point) {
  if (head.RangeTotal != point.Length) return false;
  // A strong ETag is quoted; a date never is.
  if (point.Validator.starts_with('"')) return head.ETag.empty() || head.ETag == point.Validator;
  return head.ETag.empty() && (head.LastModified.empty() || head.LastModified == point.Validator);
}

}  // namespace download
