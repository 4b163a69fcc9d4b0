#pragma once
// The 题库包 file: subjects and their questions with every picture's bytes,
// in one SQLite database used as an application file, so that one teacher's
// questions reach another's bank. The README describes the format for other
// programs. This layer only writes and reads the file; what goes into a bank
// and where pictures land is decided above it. Callers never see <sqlite3.h>.
//
// A package comes from elsewhere (a chat, a stick), so reading trusts
// nothing: the file is opened read-only and immutable, with the engine's
// defensive settings, no triggers or views, its structure checked against
// the format before any row is read, and every length bounded.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

struct sqlite3;

namespace db {

// PRAGMA application_id of a package: "TKBP" in ASCII. A bank's backups
// carry kBackupApplicationId instead, so neither is taken for the other.
constexpr std::int32_t kPackageApplicationId = 0x544B4250;
// PRAGMA user_version: the format's version. A reader refuses a newer one.
constexpr int kPackageVersion = 1;

// How large a package and one picture in it may be.
struct PackageLimits {
    qint64 packageBytes = qint64(4) * 1024 * 1024 * 1024;
    qint64 pictureBytes = qint64(64) * 1024 * 1024;
};
PackageLimits packageLimits();
// Test seam: smaller limits, to show a refusal without writing gigabytes.
void setPackageLimits(const PackageLimits& limits);

struct PackageSubject {
    qint64 id = 0;
    QString name;
};

struct PackageQuestion {
    qint64 id = 0;
    qint64 subject = 0; // a PackageSubject's id
    QString label;      // the bank's tihao
    QString number;     // the bank's tihaoid
    QString file;       // the picture's file name, without any folder
    qint64 pictureBytes = 0;
};

// Writes a new package at path + ".part"; finish() syncs it and renames it
// to path. Destroyed unfinished, it removes the part file.
class PackageWriter {
public:
    PackageWriter();
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    bool create(const QString& path);
    // The subject's id in the package; 0 when it failed.
    qint64 addSubject(const QString& name);
    // Streams the picture file into the package, never holding it whole.
    // False when the file cannot be read whole or the package not written.
    bool addQuestion(qint64 subject, const QString& label, const QString& number, const QString& fileName,
                     const QString& picturePath);
    bool finish();

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
    QString m_path;
    bool m_finished = false;
};

// How opening a package ended.
enum class PackageOpen {
    Opened,
    Unreadable, // missing, no permission, not a regular file
    NotPackage, // no SQLite file, or another application's
    Newer,      // a later format version than this program reads
    Damaged,    // the structure is not the format's, or the engine found it damaged
    TooLarge,   // past packageLimits().packageBytes
};

class PackageReader {
public:
    PackageReader();
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    PackageOpen open(const QString& path);
    // In the package's order (by id). False when the rows cannot be read
    // whole: the package is damaged.
    bool readSubjects(QList<PackageSubject>& out);
    bool readQuestions(QList<PackageQuestion>& out);
    // Copies the question's picture to the file at path (made or emptied),
    // in pieces. False when it is longer than the limit, cannot be read, or
    // the file cannot be written.
    bool copyPicture(qint64 questionId, const QString& path);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

} // namespace db
