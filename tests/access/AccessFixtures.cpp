/*
 * Builds Access databases for the access tests as plain lists of jet::Table values and writes
 * them, with jet::write, to .mdb files, along with pictures for the questions. Every cell is
 * derived from a counter or an index, so each run produces the same tables and the same pictures.
 * namedFixtures() pairs each file name with its format and a builder. writeFixtures() creates the
 * folder, writes every file, then calls writePictures() for the three small banks. writePictures()
 * draws one labelled JPEG for each relative lujing path, and findTable() and columnIndex() locate
 * that path and its label without regard to case.
 */
#include "AccessFixtures.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace accessfixtures {
namespace {

using jet::Column;
using jet::Table;
using jet::Type;

// A default, invalid QVariant. Rows use it for cells that get no value, to set them apart from an
// empty QString.
const QVariant Null;

// Zero-pads to two places, so 3 gives "03". Numbers of 100 or more keep all their digits.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The program writes the time a question was drawn in this form.
QString drawnAt(const QDateTime& t)
{
    // No field is padded, so a draw at hour 9, minute 5 gives 9 and 5, not 09 and 05.
    return QStringLiteral("%1年%2月%3日%4时%5分%6秒")
        .arg(t.date().year())
        .arg(t.date().month())
        .arg(t.date().day())
        .arg(t.time().hour())
        .arg(t.time().minute())
        .arg(t.time().second());
}

// A Windows path relative to the bank, with backslashes. writePictures turns them into forward
// slashes before it writes the file.
QString relativePath(const QString& subject, const QString& label)
{
    return QStringLiteral("题库\\%1\\%2.jpg").arg(subject, label);
}

Table kemuTable()
{
    // Only the columns are defined here, with no rows. Row lists that callers append must give
    // their cells in this column order.
    return {QStringLiteral("kemu"),
            {{QStringLiteral("ID"), Type::Long, 0, true},
             {QStringLiteral("name"), Type::Text, 10},
             {QStringLiteral("createtime"), Type::DateTime}},
            {}};
}

// The tihao width is a parameter because secondBank() stores a label longer than ten characters.
// Each row holds five cells, followed by the two from drawState() for keyong and usetime.
Table tikuTable(int tihaoLength)
{
    return {QStringLiteral("tiku"),
            {{QStringLiteral("ID"), Type::Long, 0, true},
             {QStringLiteral("kemu"), Type::Text, 10},
             {QStringLiteral("tihao"), Type::Text, tihaoLength},
             {QStringLiteral("tihaoid"), Type::Text, 10},
             {QStringLiteral("lujing"), Type::Memo},
             {QStringLiteral("keyong"), Type::YesNo},
             {QStringLiteral("usetime"), Type::Text, 255}},
            {}};
}

Table configTable(bool useImage, const QString& imageAddr, bool chongfu, bool jishi, bool chuangkou)
{
    // Always exactly one row, with ID 1.
    return {QStringLiteral("config"),
            {{QStringLiteral("ID"), Type::Long, 0, true},
             {QStringLiteral("useimage"), Type::YesNo},
             {QStringLiteral("imageaddr"), Type::Text, 255},
             {QStringLiteral("chongfu"), Type::YesNo},
             {QStringLiteral("jishi"), Type::YesNo},
             {QStringLiteral("chuangkou"), Type::YesNo}},
            {{1, useImage, imageAddr, chongfu, jishi, chuangkou}}};
}

QDateTime createdAt(int n)
{
    // Consecutive n are three days apart, and the hour stays between 8 and 17. For example, n = 20
    // lies 60 days after the base day at 8:40:20: the hour is 8 + 20 % 10, the minute is 100 % 60
    // and the second is 20.
    return QDateTime(QDate(2025, 9, 1).addDays(3 * n), QTime(8 + n % 10, (5 * n) % 60, n % 60));
}

// Never drawn, drawn, or drawn and then reset, by ID.
QVariantList drawState(int id)
{
    // Multiples of 7 are tested first, so 21 gives keyong false with an empty usetime rather than
    // a drawn time. Other multiples of 3 are drawn; for 9 that is day 9, 9:03:57. Every remaining
    // ID gets false with a NULL usetime.
    if (id % 7 == 0)
        return {false, QString()};
    if (id % 3 == 0) {
        const QDateTime at(QDate(2026, 11, 1).addDays(id % 28), QTime(id % 24, (id * 7) % 60, (id * 13) % 60));
        return {true, drawnAt(at)};
    }
    return {false, Null};
}

QString chineseText(int length, int seed)
{
    // Stepping by 7 through the source text, starting at the seed, gives a repeatable mix of
    // characters for any length.
    static const QString source = QStringLiteral("题库语文数学英语物理化学生物历史地理老师学生课堂黑板粉笔考试试卷答案"
                                                 "春夏秋冬东南西北山川河流日月星辰风雨雷电花草树木");
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s.append(source[(i * 7 + seed) % source.size()]);
    return s;
}

QString asciiText(int length, int seed)
{
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s.append(QLatin1Char(static_cast<char>('a' + (i + seed) % 26)));
    return s;
}

bool isAbsoluteWindowsPath(const QString& path)
{
    // A drive letter with a separator, or any leading slash or backslash (which covers UNC paths),
    // counts as absolute. writePictures() writes no file for these paths.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(path).hasMatch() || path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'));
}

// Ignores case, because oddBank() names its tables and columns in mixed case. Returns -1 when no
// column matches.
int columnIndex(const Table& t, const QString& name)
{
    for (int i = 0; i < t.columns.size(); ++i) {
        if (t.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// Spreads the questions over nine subjects, one more each for the first questions % 9 subjects.
// For 300, the first three get 34 and the rest 33. For 10000, each gets 1111 and the first 1112;
// the last is then capped at 99 and the first takes the excess, ending at 2124.
QList<Table> designBank(int questions)
{
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                  QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物"),
                                  QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("English")};
    QList<int> counts;
    for (int i = 0; i < subjects.size(); ++i)
        counts.append(questions / subjects.size() + (i < questions % subjects.size() ? 1 : 0));
    if (counts.last() > 99) {
        counts.first() += counts.last() - 99;
        counts.last() = 99;
    }

    Table kemu = kemuTable();
    for (int i = 0; i < subjects.size(); ++i)
        kemu.rows.append({i + 1, subjects[i], createdAt(i + 1)});

    Table tiku = tikuTable(10);
    int id = 0;
    for (int s = 0; s < subjects.size(); ++s) {
        for (int k = 1; k <= counts[s]; ++k) {
            ++id;
            const QString label = subjects[s] + twoDigits(k);
            // The third question of the second subject gets an absolute path, so no picture is
            // drawn for it.
            const QString path = s == 1 && k == 3 ? QStringLiteral("D:\\老师\\题库\\数学\\数学03.jpg")
                                                  : relativePath(subjects[s], label);
            tiku.rows.append(QVariantList{id, subjects[s], label, twoDigits(k), path} + drawState(id));
        }
    }
    return {kemu, tiku, configTable(false, QStringLiteral("背景\\教室.jpg"), true, false, true)};
}

// The same three tables in an awkward shape: table names in other cases, columns in another order,
// extra columns, NULL and empty cells, and gaps between IDs. One question's subject is missing
// from kemu, and the config table has no rows. Each row lists its values in that table's own
// column order.
QList<Table> oddBank()
{
    const QDateTime day(QDate(2024, 2, 29), QTime(13, 45, 30));
    Table kemu{QStringLiteral("KEMU"),
               {{QStringLiteral("name"), Type::Text, 10},
                {QStringLiteral("beizhu"), Type::Text, 50},
                {QStringLiteral("createtime"), Type::DateTime},
                {QStringLiteral("ID"), Type::Long, 0, true}},
               {{QStringLiteral("语文"), QStringLiteral("必修"), day, 1},
                {QStringLiteral("数学"), Null, Null, 2},
                {Null, QStringLiteral("无名"), day.addDays(1), 5},
                {QStringLiteral("English"), QString(), day.addSecs(1), 7}}};

    Table tiku{QStringLiteral("Tiku"),
               {{QStringLiteral("tihao"), Type::Text, 10},
                {QStringLiteral("beizhu"), Type::Text, 50},
                {QStringLiteral("lujing"), Type::Memo},
                {QStringLiteral("ID"), Type::Long, 0, true},
                {QStringLiteral("fenshu"), Type::Double},
                {QStringLiteral("keyong"), Type::YesNo},
                {QStringLiteral("kemu"), Type::Text, 10},
                {QStringLiteral("dengji"), Type::Byte},
                {QStringLiteral("usetime"), Type::Text, 255},
                {QStringLiteral("tihaoid"), Type::Text, 10}},
               {}};
    tiku.rows = {
        {QStringLiteral("语文01"), QStringLiteral("第一题"),
         relativePath(QStringLiteral("语文"), QStringLiteral("语文01")), 1, 95.5, true, QStringLiteral("语文"), 3,
         QStringLiteral("2026年11月20日9时15分3秒"), QStringLiteral("01")},
        {QStringLiteral("语文02"), Null, Null, 2, Null, false, QStringLiteral("语文"), Null, Null,
         QStringLiteral("02")},
        {QStringLiteral("数学01"), QString(), relativePath(QStringLiteral("数学"), QStringLiteral("数学01")), 3, 0.25,
         false, Null, 255, QString(), Null},
        {QStringLiteral("English01"), QStringLiteral("note, with \"quotes\""),
         relativePath(QStringLiteral("English"), QStringLiteral("English01")), 5, -1.5, true, QStringLiteral("English"),
         0, QStringLiteral("2026年1月2日23时59分59秒"), QStringLiteral("01")},
        {QStringLiteral("数学02"), QStringLiteral("备注"), QStringLiteral("D:\\老师\\题库\\数学\\数学02.jpg"), 8, 100.0,
         true, QStringLiteral("数学"), 1, QStringLiteral("2025年12月31日0时0分0秒"), QStringLiteral("02")},
        {QStringLiteral("物理01"), QStringLiteral("科目不在科目表里"),
         relativePath(QStringLiteral("物理"), QStringLiteral("物理01")), 13, 60.0, false, QStringLiteral("物理"), 2,
         Null, QStringLiteral("01")},
    };

    Table config{QStringLiteral("Config"),
                 {{QStringLiteral("chuangkou"), Type::YesNo},
                  {QStringLiteral("imageaddr"), Type::Text, 255},
                  {QStringLiteral("ID"), Type::Long, 0, true},
                  {QStringLiteral("jishi"), Type::YesNo},
                  {QStringLiteral("useimage"), Type::YesNo},
                  {QStringLiteral("chongfu"), Type::YesNo}},
                 {}};
    return {kemu, tiku, config};
}

// Three subjects with twelve questions each. The draw states are taken from id + 1, so they fall
// differently from designBank(). The second subject gets a 13th question with an empty tihao;
// writePictures() then labels its picture with the file's base name. A final question, ID 38 after
// the 37 before it, has a label that needs the wider tihao column.
QList<Table> secondBank()
{
    const QStringList subjects = {QStringLiteral("数学"), QStringLiteral("音乐"), QStringLiteral("美术")};
    Table kemu = kemuTable();
    for (int i = 0; i < subjects.size(); ++i)
        kemu.rows.append({i + 1, subjects[i], createdAt(20 + i)});

    Table tiku = tikuTable(50);
    int id = 0;
    for (const QString& subject : subjects) {
        for (int k = 1; k <= 12; ++k) {
            ++id;
            const QString label = subject + twoDigits(k);
            tiku.rows.append(QVariantList{id, subject, label, twoDigits(k), relativePath(subject, label)} +
                             drawState(id + 1));
        }
        if (subject == subjects[1]) {
            ++id;
            tiku.rows.append({id, subject, QString(), QStringLiteral("13"),
                              relativePath(subject, QStringLiteral("音乐13")), false, Null});
        }
    }
    ++id;
    tiku.rows.append({id, subjects[2], QStringLiteral("美术特别长的题号超过十个字"), QStringLiteral("99"),
                      relativePath(subjects[2], QStringLiteral("美术99")), false, Null});
    return {kemu, tiku, configTable(true, QStringLiteral("D:\\背景\\蓝色.jpg"), false, true, false)};
}

QList<Table> notBank()
{
    // Holds none of the bank's tables, so a reader finds no kemu, tiku or config here.
    return {{QStringLiteral("students"),
             {{QStringLiteral("ID"), Type::Long, 0, true},
              {QStringLiteral("name"), Type::Text, 20},
              {QStringLiteral("score"), Type::Double}},
             {{1, QStringLiteral("张三"), 88.5},
              {2, QStringLiteral("李四"), 92.0},
              {3, QStringLiteral("王五"), Null},
              {4, QStringLiteral("Tom"), 75.25}}}};
}

QList<Table> longMemos()
{
    Table notes{QStringLiteral("notes"),
                {{QStringLiteral("ID"), Type::Long, 0, true},
                 {QStringLiteral("title"), Type::Text, 50},
                 {QStringLiteral("body"), Type::Memo}},
                {}};
    QString mixed;
    // Lines are appended until the text holds at least 4000 characters. Each line carries quotes,
    // a tab and a newline.
    for (int i = 0; mixed.size() < 4000; ++i)
        mixed += QStringLiteral("第%1行, \"引号\"\tline %1\n").arg(i);
    notes.rows = {
        {1, QStringLiteral("empty"), QString()},
        {2, QStringLiteral("null"), Null},
        {3, QStringLiteral("ascii 150"), asciiText(150, 3)},
        // A long title as well, so a Jet3 row passes 256 bytes and needs its jump table.
        {4, chineseText(40, 4), chineseText(90, 4)},
        {5, QStringLiteral("ascii 1000"), asciiText(1000, 5)},
        {6, QStringLiteral("ascii 1100"), asciiText(1100, 6)},
        {7, QStringLiteral("chinese 3000"), chineseText(3000, 7)},
        {8, QStringLiteral("mixed"), mixed},
    };
    // The filler bodies vary in length between 1500 and 2999 characters; ID 9, for example, gets
    // 1500 + 333 = 1833.
    for (int id = 9; id <= 500; ++id)
        notes.rows.append({id, QStringLiteral("note %1").arg(id), chineseText(1500 + (id * 37) % 1500, id)});
    return {notes};
}

QList<NamedFixture> namedFixtures()
{
    // big4.mdb has the same shape as bank4.mdb but with 10000 questions.
    return {
        {QStringLiteral("bank4.mdb"), jet::Format::Jet4, designBank(300)},
        {QStringLiteral("bank3.mdb"), jet::Format::Jet3, designBank(120)},
        {QStringLiteral("odd4.mdb"), jet::Format::Jet4, oddBank()},
        {QStringLiteral("second4.mdb"), jet::Format::Jet4, secondBank()},
        {QStringLiteral("notbank4.mdb"), jet::Format::Jet4, notBank()},
        {QStringLiteral("big4.mdb"), jet::Format::Jet4, designBank(10000)},
    };
}

bool writeFixtures(const QString& dir, QString* error)
{
    // The error string is optional: it is set only when the caller passes one. It is also handed
    // on to jet::write and writePictures.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    // Stops at the first file that fails and leaves the files already written in place.
    for (const NamedFixture& f : namedFixtures()) {
        if (!jet::write(QDir(dir).filePath(f.fileName), f.format, f.tables, error))
            return false;
    }
    // The pictures of the small banks, which share one folder tree.
    for (const QList<Table>& bank : {designBank(300), oddBank(), secondBank()}) {
        if (!writePictures(bank, dir, error))
            return false;
    }
    return true;
}

bool writePictures(const QList<Table>& bank, const QString& folder, QString* error)
{
    // A bank without a tiku table, such as notBank(), has no pictures and counts as success.
    const Table* tiku = findTable(bank, QStringLiteral("tiku"));
    if (!tiku)
        return true;
    const int pathColumn = columnIndex(*tiku, QStringLiteral("lujing"));
    const int labelColumn = columnIndex(*tiku, QStringLiteral("tihao"));
    QFont font;
    font.setPixelSize(48);
    font.setBold(true);
    for (const QVariantList& row : tiku->rows) {
        const QString path = row[pathColumn].toString();
        if (path.isEmpty() || isAbsoluteWindowsPath(path))
            continue;
        // A path that occurs in more than one bank is written again and overwritten.
        const QString file = QDir(folder).filePath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QString label =
            row[labelColumn].toString().isEmpty() ? QFileInfo(file).completeBaseName() : row[labelColumn].toString();
        QImage image(320, 240, QImage::Format_RGB32);
        int hue = 0; // by subject folder, the same on every run
        // The hue hashes the subject folder's name. For a folder named "ab": 97, then (97·31 + 98)
        // % 360 = 225. Low saturation and high value keep the background pale, so black text stays
        // readable.
        for (QChar c : QFileInfo(file).dir().dirName())
            hue = (hue * 31 + c.unicode()) % 360;
        image.fill(QColor::fromHsv(hue, 60, 245));
        {
            // The painter lives in its own block so that it is destroyed, and painting has ended,
            // before the image is saved.
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(image.rect(), Qt::AlignCenter, label);
        }
        // Subject folders are created as needed. A failed save stops the whole run and reports the
        // file.
        if (!QDir().mkpath(QFileInfo(file).path()) || !image.save(file, "JPG", 85)) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(file);
            return false;
        }
    }
    return true;
}

// Returns the first match, ignoring case. The pointer points into the caller's list and stays
// valid only while that list is unchanged.
const Table* findTable(const QList<Table>& tables, const QString& name)
{
    for (const Table& t : tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

} // namespace accessfixtures
