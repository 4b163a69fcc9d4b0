#pragma once
// The command line and the terminal, where systems differ: one file per
// system (Console_posix.cpp, Console_windows.cpp), chosen by the build.
// Windows hands a program its arguments in the ANSI code page, which may not
// hold a Chinese folder name, and gives a windowed program no standard output
// unless it was redirected or the program attaches to the terminal it was
// started from.

#include <QString>
#include <QStringList>

namespace console {

// The words after the program's name, as typed.
QStringList arguments(int argc, char* argv[]);

enum class Stream { Output, Error };

// Writes text where the user sees it: the terminal the program was started
// from, or the file or pipe its output goes to. Nothing when there is none.
void write(Stream stream, const QString& text);

} // namespace console
