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
    NotBank     // an Access database without the tables kemu and tiku
};

// Reads the whole file into `bytes` (so the caller can keep exactly what was
// read) and the bank from them.
ReadStatus readBankFile(const QString& path, Bank& bank, QByteArray& bytes);
ReadStatus readBank(const QByteArray& bytes, Bank& bank);

} // namespace accessdb
