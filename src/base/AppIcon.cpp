#include "base/AppIcon.h"

#include <QImage>

#include <cstdint>

// The icon's pixels, compiled in at build time from the pictures under
// assets/, smallest first: building the pictures from them needs no image
// reader, whose first use looks through every picture format plugin and
// costs the first frame milliseconds.
extern const int kIconCount;
extern const int* const kIconSizes[];
extern const std::uint32_t* const kIconPixels[];

namespace {
QPixmap carried(int i)
{
    const QImage pixels(reinterpret_cast<const uchar*>(kIconPixels[i]), kIconSizes[i][0], kIconSizes[i][1],
                        QImage::Format_ARGB32);
    return QPixmap::fromImage(pixels);
}
} // namespace

QIcon appIcon()
{
    QIcon icon;
    for (int i = 0; i < kIconCount; ++i)
        icon.addPixmap(carried(i));
    return icon;
}

QPixmap appIconPixmap(int atLeast)
{
    int i = 0;
    while (i < kIconCount - 1 && kIconSizes[i][0] < atLeast)
        ++i;
    return carried(i);
}
