#include "bank/BankMaintenance.h"

#include "bank/BankBackup.h"
#include "base/AppState.h"
#include "db/Database.h"
#include "seams/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace bank {
namespace {

// Keeps a copy of the bank before it is changed. Without one nothing is
// changed: the teacher is told why and false comes back.
bool backUpFirst(BankBackup& backup)
{
    const AppState& state = appState();
    backup = backUpBank(state.dbPath, state.runDir);
    if (backup.result == BankBackup::Made)
        return true;
    const QString cause = backup.result == BankBackup::Held ? QStringLiteral("数据库被其他程序占用，请稍后再试！")
                          : !backup.cause.isEmpty()
                              ? backup.cause
                              : QStringLiteral("无法写入：") + QDir::toNativeSeparators(backup.path);
    dialogs::message(QStringLiteral("无法备份题库，没有做任何更改！\n") + cause, QStringLiteral("提醒"),
                     dialogs::StyleWarning);
    return false;
}

QString withBackup(const QString& notice, const BankBackup& backup)
{
    return notice + QStringLiteral("\n原题库已备份到：") + QDir::toNativeSeparators(backup.path);
}

} // namespace

void resetBank()
{
    if (dialogs::message(QStringLiteral("确定将题库所有题目初始化为未使用状态嘛？"), QStringLiteral("提醒"),
                         dialogs::StyleYesNoDefaultNo) != dialogs::AnswerYes)
        return;
    // A missing database fails as it always did, with nothing to back up.
    if (!QFileInfo(appState().dbPath).isFile()) {
        dialogs::message(QStringLiteral("初始化失败！"));
        return;
    }
    BankBackup backup;
    if (!backUpFirst(backup))
        return;
    db::openSession();
    bool done = false;
    {
        // Both columns change together or not at all: a bank whose questions
        // are available again but still carry their old times would lie.
        db::DbTransaction transaction(db::connection());
        done = transaction.isActive() && db::connection().executeSql(QStringLiteral("update tiku set keyong=false")) &&
               db::connection().executeSql(QStringLiteral("update tiku set usetime=''")) && transaction.commit();
    }
    dialogs::message(done ? withBackup(QStringLiteral("初始化成功！"), backup) : QStringLiteral("初始化失败！"));
    db::closeAll();
}

void initializeSystem()
{
    if (dialogs::message(QStringLiteral("确定初始化系统吗？之前设置的题库分类和题目将消失并且无法恢复！"),
                         QStringLiteral("警告"), dialogs::StyleYesNoDefaultNo) != dialogs::AnswerYes)
        return;
    // The file must not be held open while it is replaced.
    db::closeAll();
    const QString& path = appState().dbPath;
    // A missing database is a failure and stays missing.
    if (!QFileInfo(path).isFile()) {
        dialogs::message(QStringLiteral("系统初始化失败！"));
        return;
    }
    BankBackup backup;
    if (!backUpFirst(backup))
        return;
    // The blank database is written beside the old one and renamed over it,
    // so the old file is only ever replaced by a complete new one.
    const bool done = db::writeDatabaseTemplate(path);
    dialogs::message(done ? withBackup(QStringLiteral("系统初始化成功！"), backup)
                          : QStringLiteral("系统初始化失败！"));
}

} // namespace bank
