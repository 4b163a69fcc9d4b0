#include "startup/Console.h"

#include <windows.h>

#include <shellapi.h>

namespace console {

QStringList arguments(int argc, char*[])
{
    // The wide command line holds every character; argv only the code page's.
    // Both split the same line, so argc says how many of its last words are
    // the ones asked for (a caller may have taken words off the front).
    QStringList args;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return args;
    for (int i = qMax(1, count - (argc - 1)); i < count; ++i)
        args << QString::fromWCharArray(words[i]);
    LocalFree(words);
    return args;
}

namespace {
// The handle to write to: the standard one when it leads somewhere (a file,
// a pipe, a console), otherwise the console of the program that started
// this one, when there is one.
HANDLE target(Stream stream)
{
    const DWORD which = stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE handle = GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        return handle;
    static HANDLE attached = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return attached;
}
} // namespace

void write(Stream stream, const QString& text)
{
    const HANDLE handle = target(stream);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD done = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 as it is, whatever its code page.
        const std::wstring wide = text.toStdWString();
        WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &done, nullptr);
    } else {
        const QByteArray utf8 = text.toUtf8();
        WriteFile(handle, utf8.constData(), DWORD(utf8.size()), &done, nullptr);
    }
}

} // namespace console
