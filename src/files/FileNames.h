#pragma once
// Names of the files the program writes beside a target: they must be legal
// wherever the target's own name is, and recognisable afterwards.

#include <filesystem>
#include <string>
#include <string_view>

// `name` followed by `suffix`, within the file system's 255-byte limit: when
// the two do not fit, `name` is cut at a UTF-8 character boundary and marked
// with "~" and eight hex digits of a hash of the whole name, so two long
// names that share their beginning still get names of their own.
std::string FitFileName(std::string_view name, std::string_view suffix);

// The mkstemp pattern of a temporary file for `target`, in the same folder:
// hidden, and ending in six random characters.
std::filesystem::path TemporaryPattern(const std::filesystem::path& target);

// Removes the temporary files in `folder` that a killed writer left behind:
// hidden files made by TemporaryPattern for a target name that `isOurs`
// accepts, which no running writer holds locked. Returns how many it
// removed; what cannot be read or removed is left alone.
int RemoveAbandonedTemporaries(const std::filesystem::path& folder, bool (*isOurs)(std::string_view targetName));
