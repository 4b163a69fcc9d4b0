/*
 * Converts text to a Windows code page through iconv, opening a converter from UTF-8 to the target
 * named "CP" plus its number.
 */
#include "CodePage.h"

#include <iconv.h>

namespace jet {

bool toCodePage(int codePage, const QString& text, QByteArray* out)
{
    const iconv_t cd = iconv_open(QByteArray("CP" + QByteArray::number(codePage)).constData(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray in = text.toUtf8();
    // Twice the UTF-8 length plus four is all the room given; iconv reports failure when it needs
    // more or meets a character the code page lacks.
    out->resize(in.size() * 2 + 4);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = out->data();
    size_t dstLeft = size_t(out->size());
    const bool done = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    // Drops the unused room.
    if (done)
        out->resize(out->size() - qsizetype(dstLeft));
    return done;
}

} // namespace jet
