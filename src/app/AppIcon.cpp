#include "app/AppIcon.h"

#include <QImage>

#include <cstdint>

// The icon's pixels, compiled in at build time from assets/icon.png: building
// the picture from them needs no image reader, whose first use looks through
// every picture format plugin and costs the first frame milliseconds.
extern const int kIconWidth;
extern const int kIconHeight;
extern const std::uint32_t kIconPixels[];

QPixmap appIcon()
{
    const QImage pixels(reinterpret_cast<const uchar*>(kIconPixels), kIconWidth, kIconHeight, QImage::Format_ARGB32);
    return QPixmap::fromImage(pixels);
}
