#pragma once
// Reads a bank kept in an Access (Jet 3 or Jet 4) file through libmdb: the
// subjects, the questions and the settings row, each column found by its name
// whatever the order of the columns, their letter case or the columns beside
// them. Callers never see libmdb. Nothing here writes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace accessdb {

// The file begins with the header of an Access database (Jet or ACE).
bool looksLikeAccess(const QString& path);
bool looksLikeAccess(const QByteArray& firstBytes);

// A null QVariant stands for NULL. Ids are qint64, texts QString, times
// QDateTime; a column the table lacks reads as NULL.
struct Subject {
    QVariant id;
    QVariant name;
    QVariant createtime;
};

struct Question {
    QVariant id;
    QVariant kemu;
    QVariant tihao;
    QVariant tihaoid;
    QVariant lujing;
    bool keyong = false;
    QVariant usetime;
};

struct Settings {
    bool useimage = false;
    QVariant imageaddr;
    bool chongfu = false;
    bool jishi = false;
    bool chuangkou = false;
};

struct Bank {
    QList<Subject> subjects;
    QList<Question> questions;
    std::optional<Settings> settings; // the first row of config, when it has one
};

enum class ReadStatus {
    Ok,
    Unreadable, // cannot be opened: no permission, or another program holds it
    NotAccess,  // not an Access database at all
    Damaged,    // an Access header, but its tables cannot be read whole
    NotBank,    // an Access database without the tables kemu and tiku
    TooLarge    // an Access header, but more than kMaxBankBytes
};

// The largest file taken for a bank. A bank of a hundred thousand questions
// takes a few tens of megabytes; this leaves room for one Access has not
// compacted in years, and keeps the file and the converted copy well within
// the memory of a classroom computer.
constexpr qint64 kMaxBankBytes = qint64(256) * 1024 * 1024;

// Reads the whole file into `bytes` (so the caller can keep exactly what was
// read) and the bank from them. Only a regular file is read, and only once
// its first bytes are an Access header and its size is within kMaxBankBytes.
ReadStatus readBankFile(const QString& path, Bank& bank, QByteArray& bytes);
ReadStatus readBank(const QByteArray& bytes, Bank& bank);

} // namespace accessdb
