/*
 * Takes the words after the program's name in the locale's encoding, and writes text as UTF-8 to
 * standard output or error.
 */
#include "startup/Console.h"

#include <cstdio>

namespace console {

QStringList arguments(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void write(Stream stream, const QString& text)
{
    std::FILE* out = stream == Stream::Output ? stdout : stderr;
    std::fputs(text.toUtf8().constData(), out);
    // Flushed each time, so the text appears at once even when the stream is buffered.
    std::fflush(out);
}

} // namespace console
