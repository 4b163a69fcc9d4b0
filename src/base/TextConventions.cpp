#include "base/TextConventions.h"

#include "db/SystemFiles.h"
#include "seams/Clock.h"

#include <QFile>
#include <QStringView>
#include <QTime>

#include <limits>

namespace text {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr char16_t kIdeographicSpace = 0x3000;

// Width of the character starting at s[i] and how many UTF-16 units it takes.
// A surrogate pair is one character; a lone surrogate is a character of its own.
struct CharSpan {
    int bytes;
    int units;
};

inline CharSpan charAt(QStringView s, qsizetype i)
{
    const char16_t u = s[i].unicode();
    if (u < 0x80)
        return {1, 1};
    if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()))
        return {2, 2};
    return {2, 1};
}

// The character that ends just before s[end].
inline CharSpan charBefore(QStringView s, qsizetype end)
{
    const char16_t u = s[end - 1].unicode();
    if (u < 0x80)
        return {1, 1};
    if (QChar::isLowSurrogate(u) && end >= 2 && QChar::isHighSurrogate(s[end - 2].unicode()))
        return {2, 2};
    return {2, 1};
}

inline bool isBlank(char16_t u)
{
    return u == u' ' || u == kIdeographicSpace;
}

// Full-width forms of ASCII fold to ASCII, the full-width space to a space.
inline char16_t foldWidth(char16_t u)
{
    if (u >= 0xFF01 && u <= 0xFF5E)
        return static_cast<char16_t>(u - 0xFF01 + 0x21);
    if (u == kIdeographicSpace)
        return u' ';
    return u;
}

inline bool isCSpace(char16_t u)
{
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

} // namespace

QString truthText(bool value)
{
    return value ? QStringLiteral("真") : QStringLiteral("假");
}

QString decimalText(qint64 value)
{
    return QString::number(value);
}

QString dateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // Round to the nearest second on the wall clock; a rounding past
    // 23:59:59.5 belongs to the next day.
    QDate date = value.date();
    qint64 ms = value.time().msecsSinceStartOfDay() + 500;
    if (ms >= kMsPerDay) {
        date = date.addDays(1);
        ms -= kMsPerDay;
    }
    const qint64 secsOfDay = ms / 1000;
    const int hour = static_cast<int>(secsOfDay / 3600);
    const int minute = static_cast<int>(secsOfDay / 60 % 60);
    const int second = static_cast<int>(secsOfDay % 60);

    QString out = QString::number(date.year()) + u'年' + QString::number(date.month()) + u'月' +
                  QString::number(date.day()) + u'日';
    if (second != 0)
        out += QString::number(hour) + u'时' + QString::number(minute) + u'分' + QString::number(second) + u'秒';
    else if (minute != 0)
        out += QString::number(hour) + u'时' + QString::number(minute) + u'分';
    else if (hour != 0)
        out += QString::number(hour) + u'时';
    return out;
}

QDateTime currentDateTime()
{
    QDateTime now = Clock::instance().now();
    if (!now.isValid())
        return now;
    const QTime t = now.time();
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now;
}

QDateTime dateOnly(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    QDateTime out = value;
    out.setTime(QTime(0, 0));
    return out;
}

int dayOfWeek(const QDateTime& value)
{
    const int isoDay = value.date().dayOfWeek(); // 1 Monday .. 7 Sunday, 0 when invalid
    return isoDay == 0 ? 0 : isoDay % 7 + 1;
}

qint64 secondsBetween(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    // Cut toward zero in whole milliseconds: no floating-point nudge, which
    // would turn values 90 seconds apart into -89 when the clock is set back.
    return b.msecsTo(a) / 1000;
}

int byteLength(const QString& s)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype bytes = n;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80)
            continue;
        // A surrogate pair already counts 2 through its two units.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            ++i;
            continue;
        }
        ++bytes;
    }
    return static_cast<int>(bytes);
}

QString leftBytes(const QString& s, int n)
{
    if (n <= 0)
        return {};
    const QStringView v(s);
    qsizetype i = 0;
    int taken = 0;
    while (i < v.size()) {
        const CharSpan c = charAt(v, i);
        if (taken + c.bytes > n)
            break;
        taken += c.bytes;
        i += c.units;
    }
    return i == v.size() ? s : s.left(i);
}

QString rightBytes(const QString& s, int n)
{
    if (n <= 0)
        return {};
    const QStringView v(s);
    qsizetype start = v.size();
    int taken = 0;
    while (start > 0) {
        const CharSpan c = charBefore(v, start);
        if (taken + c.bytes > n)
            break;
        taken += c.bytes;
        start -= c.units;
    }
    return start == 0 ? s : s.mid(start);
}

int lastPositionOf(const QString& s, const QString& part)
{
    if (part.isEmpty())
        return s.isEmpty() ? -1 : 1;
    qsizetype from = -1;
    while (true) {
        const qsizetype idx = s.lastIndexOf(part, from);
        if (idx < 0)
            return -1;
        // Only whole characters count: never the second half of a surrogate pair.
        const bool midPair = idx > 0 && s[idx].isLowSurrogate() && s[idx - 1].isHighSurrogate();
        if (!midPair)
            return byteLength(s.left(idx)) + 1;
        if (idx == 0)
            return -1;
        from = idx - 1;
    }
}

QString trimBlanks(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(s[end - 1].unicode()))
        --end;
    if (begin == 0 && end == s.size())
        return s;
    return s.mid(begin, end - begin);
}

int integerValue(const QString& s)
{
    const QStringView v(s);
    const qsizetype n = v.size();
    qsizetype i = 0;
    while (i < n && isCSpace(foldWidth(v[i].unicode())))
        ++i;
    bool negative = false;
    if (i < n) {
        const char16_t c = foldWidth(v[i].unicode());
        if (c == u'+' || c == u'-') {
            negative = c == u'-';
            ++i;
        }
    }
    // Accumulate the magnitude, saturating just past the int range.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = foldWidth(v[i].unicode());
        if (c < u'0' || c > u'9')
            break;
        if (magnitude < limit)
            magnitude = magnitude * 10 + (c - u'0');
    }
    if (magnitude > limit)
        magnitude = limit;
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

qint64 integerQuotient(qint64 a, qint64 b)
{
    // No divisor or an overflowing quotient must not bring the program down.
    if (b == 0)
        return 0;
    if (b == -1 && a == std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::max();
    return a / b;
}

qint64 remainderOf(qint64 a, qint64 b)
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

QByteArray readWholeFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Regular files only: a directory has no bytes and a pipe could block forever.
    QFile file;
    if (sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
        return {};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return bytes;
}

QString padWithZeros(const QString& s, int width)
{
    const int length = byteLength(s);
    if (length >= width)
        return s;
    return QString(width - length, u'0') + s;
}

QString namedFew(const QStringList& names, const QString& unit)
{
    // Enough names to find the culprits; a longer list would not fit the box.
    constexpr qsizetype kNamed = 10;
    QString list = names.mid(0, kNamed).join(QStringLiteral("、"));
    if (names.size() > kNamed)
        list += QStringLiteral(" 等 ") + decimalText(names.size()) + QStringLiteral(" ") + unit;
    return list;
}

} // namespace text
