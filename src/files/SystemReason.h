#pragma once
// The system's reason for a failed file operation, in words the program's
// users read: Chinese for the failures a person can do something about,
// the C library's text for the rest.

#include <string>

std::string SystemReason(int errorNumber);
