#pragma once
// The names a file system keeps apart, as a pure rule of each system's, so
// that a catalogue's names can be decided, and checked, for either system
// anywhere.
//
// Linux keeps every byte string apart and refuses none of the program's
// names. Windows compares names ignoring case, one UTF-16 unit to one
// (as CompareStringOrdinal with ignoreCase does); it takes a name whose
// stem, up to its first dot, is a device's (CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, COM¹-COM³, LPT¹-LPT³, in either case, trailing blanks and dots
// aside) for that device wherever it stands, and drops dots and blanks
// from a name's end.

#include <string>
#include <string_view>

#include "platform/Files.h"

// `utf8Name` as a file may be named under `rule`. Windows: " * < > | ?
// become "_", trailing dots and blanks go, and a device's stem gets a
// leading "_" ("COM1.一年级_人教版.pdf" → "_COM1.一年级_人教版.pdf"). Linux:
// the name as it is.
std::string MendedFileName(std::string_view utf8Name, platform::TNameRule rule);

// Whether `utf8Name`'s stem names a device under `rule`.
bool NamesDevice(std::string_view utf8Name, platform::TNameRule rule);

// What the file system tells names apart by: two names with the same key
// are one file. Linux: the name; Windows: its upper case.
std::string FileNameKey(std::string_view utf8Name, platform::TNameRule rule);
