#pragma once
// Whether a 206 may be joined to the bytes of a partial file: only when it
// is the same version of the same resource, so that a book is never spliced
// together from two versions.

#include "PartialFile.h"
#include "net/Transfer.h"

namespace download {

// `head` answers the range from point.Offset (the transfer checks that).
// It continues the partial file when the resource's length it declares is
// the one recorded with the bytes, and a validator it carries is the one
// they were fetched under: an ETag the same tag, and beside a date, no ETag
// and the same date.
bool ContinuesPartial(const net::TReplyHead& head, const TResumePoint& point);

}  // namespace download
