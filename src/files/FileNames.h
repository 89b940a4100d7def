#pragma once
// The files the program writes beside a target: their names must be legal
// wherever the target's own name is, and recognisable afterwards.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Files.h"

// `name` followed by `suffix`, within the file system's 255-byte limit: when
// the two do not fit, `name` is cut at a UTF-8 character boundary and marked
// with "~" and eight hex digits of a hash of the whole name, so two long
// names that share their beginning still get names of their own.
std::string FitFileName(std::string_view name, std::string_view suffix);

// A new temporary file for `target`: beside it, hidden, named "." + target
// + ".chengye-" + six random characters, and marked as the program's
// working file where the file system keeps attributes; open to read and to
// append, never inherited; locked, so RemoveAbandonedTemporaries leaves it
// alone while it is open; with the permissions of a file the user creates,
// ready to be renamed over the target. Throws TFileError naming `target`.
struct TTemporaryFile {
  platform::TFile File;
  bool Marked;  // false where the file system keeps no attributes
};
TTemporaryFile OpenTemporaryFor(const std::filesystem::path& target);

// Removes the temporary files in `folder` that a killed writer left behind:
// files named as OpenTemporaryFor names them, for a target name that
// `isOurs` accepts, that carry its mark where the file system keeps
// attributes, and that no running writer holds locked. Everything else
// stays, whatever its name. Returns how many it removed; what cannot be
// read or removed is left alone.
int RemoveAbandonedTemporaries(const std::filesystem::path& folder, bool (*isOurs)(std::string_view targetName));
