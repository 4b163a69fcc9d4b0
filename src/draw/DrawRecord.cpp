/*
 * Builds the record's CSV lines and appends them to its file, and reads the last subject back.
 * line() runs each field through field(), which puts an apostrophe before text that starts like a
 * formula and quotes text holding commas, quotes or line breaks. append() starts an empty file
 * with fileStart(), ends a cut-off last line, and writes everything at the file's end in one
 * write. Recorder keeps lines that failed and sends them ahead of each new one. lastSubject reads
 * the file's tail, and fieldsOf undoes field()'s quoting and apostrophe.
 */
#include "draw/DrawRecord.h"

#include "base/AppState.h"
#include "db/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace drawrecord {

namespace {
const char kEndOfLine[] = "\r\n";
// How much of the file's end lastSubject reads: many lines' worth.
constexpr qint64 kTailBytes = 8192;

QString markingText(Marking marking)
{
    // Any marking not handled here falls through to 否, like NotMarked.
    switch (marking) {
    case Marking::Marked:
        return QStringLiteral("是");
    case Marking::Repeating:
        return QStringLiteral("重复抽题");
    case Marking::NotMarked:
        break;
    }
    return QStringLiteral("否");
}

bool looksLikeFormula(const QString& field)
{
    // Only the first character counts: "=1+2", "+3", "-4" and "@x" qualify, "a=b" does not.
    return !field.isEmpty() && QStringLiteral("=+-@").contains(field.front());
}

QByteArray field(const QString& value)
{
    // A leading apostrophe keeps a spreadsheet from running "=..." as a formula.
    QString text = looksLikeFormula(value) ? QLatin1Char('\'') + value : value;
    // Example: a"b,c becomes "a""b,c", with the inner quote doubled; "=SUM" becomes '=SUM and
    // needs no quotes.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return text.toUtf8();
}

// The fields of one line as field() writes them.
QStringList fieldsOf(const QString& line)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, and a single quote
            // closes the quoting.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                current += line.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    // Only an apostrophe that field() could have added is taken off: "'=1" reads back as "=1",
    // while "'abc" keeps its apostrophe.
    for (QString& f : fields)
        if (f.size() > 1 && f.front() == QLatin1Char('\'') && looksLikeFormula(f.mid(1)))
            f.remove(0, 1);
    return fields;
}

void say(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

QString fileName()
{
    return QStringLiteral("抽题记录.csv");
}

QString path()
{
    return appState().runDir + fileName();
}

QByteArray fileStart()
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + QStringLiteral("时间,科目,题目,标记已抽,显示图片,图片文件").toUtf8() +
           kEndOfLine;
}

QByteArray line(const Entry& entry)
{
    const QList<QByteArray> fields{field(entry.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                   field(entry.subject),
                                   field(entry.label),
                                   field(markingText(entry.marking)),
                                   field(entry.pictureShown ? QStringLiteral("是") : QStringLiteral("否")),
                                   field(entry.picture)};
    return fields.join(',') + kEndOfLine;
}

bool append(const QString& file, const QByteArray& lines, QString* error)
{
    const bool existed = QFileInfo::exists(file);
    QFile out;
    sysfiles::Cause cause = sysfiles::Cause::None;
    if (sysfiles::openRegularFile(file, out, sysfiles::Mode::Append, &cause) != sysfiles::Opened::File) {
        say(error, QStringLiteral("无法打开或创建：") + sysfiles::causeText(cause));
        return false;
    }
    const qint64 size = out.size();
    QByteArray bytes;
    // A new or empty file gets the byte-order mark and the column names before the lines.
    if (size == 0) {
        bytes = fileStart();
    } else {
        char last = 0;
        // The last byte tells whether the previous write ended its line; without a newline the new
        // lines would join a cut-off one.
        if (!sysfiles::readAt(out, size - 1, &last, 1, &cause)) {
            say(error, QStringLiteral("无法读取：") + sysfiles::causeText(cause));
            return false;
        }
        if (last != '\n')
            bytes = kEndOfLine;
    }
    bytes += lines;
    // One write of the system's, at the end: no second part of a line can be
    // left behind in a buffer when the program dies.
    if (!sysfiles::writeAt(out, size, bytes, &cause)) {
        // Taken back, so that no half line stays for the next one to follow.
        out.resize(size);
        out.close();
        // A file this call created is removed again, so a failure leaves no file holding only the
        // column names.
        if (!existed)
            QFile::remove(file);
        say(error, QStringLiteral("写入失败：") + sysfiles::causeText(cause));
        return false;
    }
    out.close();
    sysfiles::syncToDisk(file);
    return true;
}

QString lastSubject(const QString& file)
{
    // A pipe in the file's place would hold the window: regular files only.
    QFile in;
    if (sysfiles::openRegularFile(file, in) != sysfiles::Opened::File)
        return QString();
    const qint64 size = in.size();
    // A file shorter than kTailBytes is read from its start, so the whole file is in view.
    if (!in.seek(qMax(qint64(0), size - kTailBytes)))
        return QString();
    // The last element follows the final newline (empty, or a cut-off line), and element 0 may
    // start mid-line when the file is longer than the tail, so the loop uses it only when the
    // whole file was read.
    const QList<QByteArray> lines = in.read(kTailBytes).split('\n');
    // The last line that ended; a cut-off one after it says nothing sure.
    for (qsizetype i = lines.size() - 2; i >= 1 || (i == 0 && size <= kTailBytes); --i) {
        const QString text = QString::fromUtf8(lines.at(i)).trimmed();
        if (text.isEmpty())
            continue;
        const QStringList fields = fieldsOf(text);
        // Element 0 of a whole file is the column-names line, which holds no subject.
        if (fields.size() < 2 || (i == 0 && text.contains(QStringLiteral("标记已抽"))))
            return QString();
        // The second column is 科目.
        return fields.at(1);
    }
    return QString();
}

Recorder::~Recorder()
{
    flush();
}

bool Recorder::add(const Entry& entry)
{
    // The new line goes behind those still waiting, so a late write keeps the lines in the order
    // of the draws.
    m_waiting += line(entry);
    ++m_waitingLines;
    return flush();
}

bool Recorder::flush()
{
    if (m_waiting.isEmpty())
        return true;
    const QString file = path();
    QString error;
    if (append(file, m_waiting, &error)) {
        m_waiting.clear();
        m_waitingLines = 0;
        return true;
    }
    // Only the first failure forms the notice; later failures keep its text.
    if (m_notice.isEmpty())
        m_notice = QStringLiteral("抽题记录未能写入：%1\n（%2）\n抽题不受影响，记录会在能写入时补上。")
                       .arg(QDir::toNativeSeparators(file), error);
    return false;
}

QString Recorder::takeNotice()
{
    // m_told makes the notice come out once per run, even if later writes fail again.
    if (m_told || m_notice.isEmpty())
        return QString();
    m_told = true;
    return m_notice;
}

} // namespace drawrecord
