#pragma once
// The window shows QStrings; the catalogue and the list keep GBK bytes. Every
// crossing between the two goes through here.

#include <QString>
#include <string>
#include <string_view>

#include "text/CodePage.h"

inline QString FromGbk(std::string_view text) { return QString::fromStdString(gbk::ToUtf8(text)); }

// Characters GBK lacks become "?", as in every other conversion to GBK.
inline std::string ToGbk(const QString& text) { return gbk::FromUtf8(text.toStdString()).value_or(std::string()); }
