#pragma once
// The record of draws: one line per draw in 抽题记录.csv in the data folder,
// for the question "which questions has this class had, and was it fair?"
// that the used marks cannot answer once the bank is reset. UTF-8 with a
// byte-order mark, so that spreadsheet programs open the Chinese as it is.
//
// A line is written whole or not at all: it goes in one write to the end of
// the file and is flushed to the disk, and a write cut short is taken back.
// Lines that cannot be written (a read-only folder, a file a spreadsheet
// program keeps locked) wait in memory and go with the next line that can.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace drawrecord {

enum class Marking {
    Marked,    // 是: taken out of the pool
    NotMarked, // 否: not viewed, or the bank refused the mark
    Repeating, // 重复抽题: repeated drawing is on, so nothing is marked
};

struct Entry {
    QDateTime when;
    QString subject;
    QString label;   // subject and number, as the page shows it
    QString picture; // the question's picture file, as the bank stores it
    Marking marking = Marking::NotMarked;
    bool pictureShown = false;
};

// "抽题记录.csv"
QString fileName();
// The record's file in the data folder.
QString path();

// The byte-order mark and the column names: what a new file starts with.
QByteArray fileStart();
// One line, with its CRLF. A field that could be taken for a formula by a
// spreadsheet program is written as text.
QByteArray line(const Entry& entry);

// Appends the lines to the file, creating it with fileStart() when missing.
// A file whose last line was cut off (a power cut) gets its end of line
// first, so the new lines stay whole. False, and the file as it was, when
// anything fails; *error then says what, with the cause the system gave,
// in the teacher's words. Only a regular file is opened, and without waiting.
bool append(const QString& file, const QByteArray& lines, QString* error = nullptr);

// The subject of the file's last line; empty when there is none.
QString lastSubject(const QString& file);

// What the Draw page keeps of the record for one run.
class Recorder {
public:
    Recorder() = default;
    // The lines still waiting get a last try.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Writes the entry, after whatever earlier lines are still waiting.
    // False when it could not be written this time.
    bool add(const Entry& entry);
    // Writes the lines still waiting; true when none are left.
    bool flush();
    int waiting() const { return m_waitingLines; }
    bool hasNotice() const { return !m_told && !m_notice.isEmpty(); }
    // The teacher's message, once per run: non-empty the first time after a
    // write failed, empty ever after.
    QString takeNotice();

private:
    QByteArray m_waiting;
    int m_waitingLines = 0;
    QString m_notice;
    bool m_told = false;
};

} // namespace drawrecord
