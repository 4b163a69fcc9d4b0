#pragma once
// Text in a Windows code page, as Jet 3 files keep it: iconv on POSIX
// systems (CodePage_posix.cpp), Windows' own converter on Windows
// (CodePage_windows.cpp).

#include <QByteArray>
#include <QString>

namespace jet {

// False when the code page is unknown or lacks one of the characters.
bool toCodePage(int codePage, const QString& text, QByteArray* out);

} // namespace jet
