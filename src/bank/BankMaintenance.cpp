#include "bank/BankMaintenance.h"

#include "app/AppState.h"
#include "app/Dialogs.h"
#include "db/Database.h"

#include <QFileInfo>

namespace bank {

void resetBank()
{
    if (dialogs::message(QStringLiteral("确定将题库所有题目初始化为未使用状态嘛？"), QStringLiteral("提醒"),
                         dialogs::StyleYesNo) != dialogs::AnswerYes)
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
    dialogs::message(done ? QStringLiteral("初始化成功！") : QStringLiteral("初始化失败！"));
    db::closeAll();
}

void initializeSystem()
{
    if (dialogs::message(QStringLiteral("确定初始化系统吗？之前设置的题库分类和题目将消失并且无法恢复！"),
                         QStringLiteral("警告"), dialogs::StyleYesNo) != dialogs::AnswerYes)
        return;
    // The file must not be held open while it is replaced.
    db::closeAll();
    const QString& path = appState().dbPath;
    // A missing database is a failure and stays missing; otherwise the blank
    // database is written beside it and renamed over it, so the old file is
    // only ever replaced by a complete new one.
    const bool done = QFileInfo(path).isFile() && db::writeDatabaseTemplate(path);
    dialogs::message(done ? QStringLiteral("系统初始化成功！") : QStringLiteral("系统初始化失败！"));
}

} // namespace bank
