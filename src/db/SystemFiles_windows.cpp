#include "db/SystemFiles.h"

#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace sysfiles {

bool syncToDisk(const QString& path)
{
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(handle);
    CloseHandle(handle);
    return flushed;
}

bool replaceFile(const QString& from, const QString& to)
{
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

Opened openRegularFile(const QString& path, QFile& file)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Opened::Failed;
    if (info.isDir())
        return Opened::Folder;
    if (!info.isFile())
        return Opened::Special;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? Opened::File : Opened::Failed;
}

std::optional<QString> fromCodePage(int codePage, const QByteArray& bytes)
{
    // An unknown code page is read as 1252, as libmdb does.
    const UINT page = codePage > 0 && IsValidCodePage(UINT(codePage)) ? UINT(codePage) : 1252;
    if (bytes.isEmpty())
        return QString();
    const int size = MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (size <= 0)
        return QString();
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

QuietOutput::QuietOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int sink = ::_open("NUL", _O_WRONLY);
    if (sink < 0)
        return;
    for (int i = 0; i < 2; ++i) {
        const int fd = 1 + i;
        if (fd == sink)
            continue;
        m_saved[i] = ::_dup(fd);
        if (m_saved[i] >= 0 && ::_dup2(sink, fd) != 0) {
            ::_close(m_saved[i]);
            m_saved[i] = -1;
        }
    }
    if (sink <= 2)
        m_sink = sink;
    else
        ::_close(sink);
}

QuietOutput::~QuietOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (m_saved[i] < 0)
            continue;
        ::_dup2(m_saved[i], 1 + i);
        ::_close(m_saved[i]);
    }
    if (m_sink >= 0)
        ::_close(m_sink);
}

} // namespace sysfiles
