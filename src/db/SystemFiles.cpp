/*
 * Gives each Cause the words shown to the teacher; None gives an empty string, so there is nothing
 * to show.
 */
#include "db/SystemFiles.h"

namespace sysfiles {

QString causeText(Cause cause)
{
    switch (cause) {
    case Cause::None:
        return QString();
    case Cause::Missing:
        return QStringLiteral("找不到文件或文件夹");
    case Cause::NoPermission:
        return QStringLiteral("没有权限");
    case Cause::ReadOnlyDisk:
        return QStringLiteral("磁盘是只读的");
    case Cause::ReadOnlyFile:
        return QStringLiteral("文件是只读的");
    case Cause::DiskFull:
        return QStringLiteral("磁盘已满");
    case Cause::TooLarge:
        return QStringLiteral("文件太大，磁盘放不下");
    case Cause::InUse:
        return QStringLiteral("文件正被别的程序打开");
    case Cause::NotRegular:
        return QStringLiteral("不是普通文件");
    case Cause::NameTooLong:
        return QStringLiteral("文件名太长");
    case Cause::DeviceError:
        return QStringLiteral("磁盘读写出错，可能已被拔出");
    case Cause::Other:
        break;
    }
    // Other, and any value the switch does not name, falls through to the general words for a
    // refusal by the system.
    return QStringLiteral("系统拒绝了操作");
}

} // namespace sysfiles
