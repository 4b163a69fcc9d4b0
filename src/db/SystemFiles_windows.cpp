#include "db/SystemFiles.h"

#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace sysfiles {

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
