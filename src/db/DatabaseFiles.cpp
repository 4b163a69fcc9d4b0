#include "db/Database.h"

#include "db/Engine.h"
#include "db/FileReplace.h"
#include "db/SystemFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace db {

using namespace detail;

// The blank database, generated at build time by tools/mktemplate.
extern const unsigned char kTemplateBytes[];
extern const unsigned long kTemplateSize;

namespace {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

CopyResult copyFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return CopyResult::Held;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return CopyResult::NotADatabase;
    default:
        return CopyResult::Failed;
    }
}

// The snapshot of `from` written into the new file `to`, marked with the
// application id.
CopyResult backUpInto(const QString& from, const QString& to, std::int32_t applicationId)
{
    // SQLite would take an empty or foreign file for a new database.
    if (!hasDatabaseHeader(from))
        return QFileInfo(from).isReadable() ? CopyResult::NotADatabase : CopyResult::Failed;

    sqlite3* raw = nullptr;
    // Read-write where allowed, so that a journal left by a crash is played
    // back before the copy is read.
    int rc = sqlite3_open_v2(from.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const Connection source(raw);
    if (rc != SQLITE_OK)
        return copyFailure(rc);
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
    raw = nullptr;
    rc = sqlite3_open_v2(to.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection target(raw);
    if (rc != SQLITE_OK)
        return CopyResult::Failed;
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!backup)
        return CopyResult::Failed;
    // All pages in one step: one read transaction, so one consistent state.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return copyFailure(stepped);
    if (finished != SQLITE_OK)
        return CopyResult::Failed;
    // The backup wrote the source's header, its application id with it.
    const QByteArray mark = "PRAGMA application_id = " + QByteArray::number(applicationId);
    return sqlite3_exec(target.get(), mark.constData(), nullptr, nullptr, nullptr) == SQLITE_OK ? CopyResult::Copied
                                                                                                : CopyResult::Failed;
}

} // namespace

CopyResult copyDatabase(const QString& from, const QString& to, std::int32_t applicationId)
{
    if (from.isEmpty() || to.isEmpty() || from.contains(QChar(0)) || to.contains(QChar(0)) || QFileInfo::exists(to))
        return CopyResult::Failed;
    const QString part = to + QStringLiteral(".part");
    const auto removePart = [&part] {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
    };
    removePart();
    CopyResult result = backUpInto(from, part, applicationId);
    if (result == CopyResult::Copied && !(files::syncToDisk(part) && files::replaceWith(part, to)))
        result = CopyResult::Failed;
    if (result != CopyResult::Copied)
        removePart();
    return result;
}

std::optional<std::int32_t> applicationIdOf(const QString& path)
{
    // The header's first 16 bytes name the engine; the id is the big-endian
    // 32-bit number at offset 68.
    static const char kMagic[] = "SQLite format 3"; // 15 characters and the NUL
    constexpr qint64 kIdOffset = 68;
    QFile file;
    if (sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
        return std::nullopt;
    const QByteArray header = file.read(kIdOffset + 4);
    if (header.size() != kIdOffset + 4 || std::memcmp(header.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const auto byte = [&header](qint64 i) { return std::uint32_t(std::uint8_t(header.at(i))); };
    return std::int32_t(byte(kIdOffset) << 24 | byte(kIdOffset + 1) << 16 | byte(kIdOffset + 2) << 8 |
                        byte(kIdOffset + 3));
}

QByteArray databaseTemplate()
{
    return QByteArray(reinterpret_cast<const char*>(kTemplateBytes), qsizetype(kTemplateSize));
}

int removeTemplateLeftovers(const QString& path)
{
    const QFileInfo target(path);
    if (path.isEmpty())
        return 0;
    // The temporary file is named after the target with a dot and six random
    // letters or digits, and holds a prefix of the template when cut short.
    // Checked by hand rather than by pattern: this runs before the first frame.
    const QString stem = target.fileName() + QLatin1Char('.');
    const auto isLeftoverName = [&stem](const QString& name) {
        if (name.size() != stem.size() + 6 || !name.startsWith(stem))
            return false;
        for (qsizetype i = stem.size(); i < name.size(); ++i) {
            const char16_t c = name.at(i).unicode();
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                return false;
        }
        return true;
    };
    int removed = 0;
    QByteArray blank;
    QDirIterator entries(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo candidate = entries.fileInfo();
        if (!isLeftoverName(candidate.fileName()) || candidate.isSymLink() || !candidate.isFile())
            continue;
        if (blank.isEmpty())
            blank = databaseTemplate();
        if (candidate.size() > blank.size())
            continue;
        QFile file;
        if (sysfiles::openRegularFile(candidate.filePath(), file) != sysfiles::Opened::File)
            continue;
        const QByteArray bytes = file.read(blank.size() + 1);
        file.close();
        if (blank.startsWith(bytes) && QFile::remove(candidate.filePath()))
            ++removed;
    }
    return removed;
}

bool writeDatabaseTemplate(const QString& path)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // Without direct-write fallback: a file that cannot be replaced
    // atomically is not written at all.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = databaseTemplate();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // A rollback journal left by the replaced database would be played back
    // into the fresh file on its first open and corrupt it. Removed only once
    // the fresh file is in place: while the old file stays, its journal is
    // what can still repair it. One that cannot be removed leaves the fresh
    // file in danger: not a success.
    bool cleared = true;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString leftover = path + QLatin1String(suffix);
        if (QFile::exists(leftover) && !QFile::remove(leftover))
            cleared = false;
    }
    return cleared;
}

} // namespace db
