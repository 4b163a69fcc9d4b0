#include "app/AppIcon.h"

// The icon is compiled into this static library; naming the resource's
// initializer keeps the linker from leaving it out of the executable.
static void registerAssets()
{
    Q_INIT_RESOURCE(assets);
}

QPixmap appIcon()
{
    static const bool registered = (registerAssets(), true);
    Q_UNUSED(registered);
    // Read with its format named: an icon given by file name makes Qt load
    // every picture format plugin to learn the file's format, which costs the
    // first frame several milliseconds.
    return QPixmap(QStringLiteral(":/icon.png"), "PNG");
}
