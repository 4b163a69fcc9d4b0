#include "db/PackageFile.h"

#include "db/Engine.h"

namespace db {

namespace {
PackageLimits g_limits;
} // namespace

PackageLimits packageLimits()
{
    return g_limits;
}

void setPackageLimits(const PackageLimits& limits)
{
    g_limits = limits;
}

void PackageWriter::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void PackageReader::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

PackageWriter::PackageWriter() = default;
PackageWriter::~PackageWriter() = default;

bool PackageWriter::create(const QString& path)
{
    m_path = path;
    return false;
}

qint64 PackageWriter::addSubject(const QString&)
{
    return 0;
}

bool PackageWriter::addQuestion(qint64, const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

bool PackageWriter::finish()
{
    return false;
}

PackageReader::PackageReader() = default;
PackageReader::~PackageReader() = default;

PackageOpen PackageReader::open(const QString&)
{
    return PackageOpen::Unreadable;
}

bool PackageReader::readSubjects(QList<PackageSubject>&)
{
    return false;
}

bool PackageReader::readQuestions(QList<PackageQuestion>&)
{
    return false;
}

bool PackageReader::copyPicture(qint64, const QString&)
{
    return false;
}

} // namespace db
