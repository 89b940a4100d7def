#pragma once
// The certificate bundle a program was built with (-DCA_BUNDLE) ships with
// it: only its name is compiled in, never a folder of the machine that
// built it, so that a build tree, an installed tree and an unpacked package
// find it wherever they lie.

#include <filesystem>

// The first of the places that ship with a program in `programFolder`
// (platform::ShippedFileFolders) that holds a file named `name`; when none
// does, the one beside the program, which a failed fetch then names. Empty
// for an empty name: no bundle.
std::filesystem::path CaBundlePlace(const std::filesystem::path& programFolder, const std::filesystem::path& name);
