#pragma once
// The copy of the bank kept before 题库初始化 or 系统初始化 changes it: in
// the folder 备份 of the data folder, one file per wipe, named after the
// date and time (tiku-20240305-140709.mdb, then _2, _3 … within one second),
// the last ten kept. Only copies marked as the program's own
// (db::kBackupApplicationId) are ever removed.

#include <QString>

namespace bank {

constexpr int kBackupsKept = 10;

struct BankBackup {
    enum Result { Made, Held, Failed };
    Result result = Failed;
    // The copy when made; otherwise what could not be written.
    QString path;
    // When the system said why: the file at fault and the cause, in the
    // teacher's words.
    QString cause;
};

// The folder the copies go to.
QString backupFolder(const QString& dataFolder);

// Copies the bank at dbPath, whole and consistent, to a new file of the
// backup folder (the time from the Clock seam), marked as the program's own,
// then removes its oldest copies beyond kBackupsKept. A file that is no
// database (a damaged bank, one in the Access format) is copied byte for
// byte, without a mark: it is what would be lost.
BankBackup backUpBank(const QString& dbPath, const QString& dataFolder);

} // namespace bank
