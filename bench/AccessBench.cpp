// Converting a bank in the Access format at start-up.

#include "Suite.h"

#include "bank/AccessImport.h"

#include <QDir>
#include <QFile>

namespace bench {

// 8. Start-up conversion of an Access bank of 10,000 questions.
void Suite::measureAccess()
{
    // The run directory holds two things. The generated source bank stays untouched, and the copy
    // in the access folder is the one each run converts.
    progress(QStringLiteral("Access conversion"));
    Figure f;
    f.id = QStringLiteral("access_convert_10k");
    f.name = QStringLiteral("converting an Access bank of 10,000 questions");
    f.unit = QStringLiteral("ms");
    // A finished figure is judged against this target. Here the bound is 3.0 on our median set
    // against the floor's.
    f.target = 3.0;
    f.note = QStringLiteral("ours: the start-up conversion of a Jet 4 tiku.mdb (read through libmdb, a new database "
                            "in one transaction, the backup, the replace); floor: mdb-schema and mdb-export of the "
                            "same three tables piped into sqlite3 in one transaction (process wall time)");
    const QString dir = runDir(QStringLiteral("access"));
    QDir().mkpath(dir);
    // The source bank is written once, before the loop. Every run converts a fresh copy of it, so
    // mkaccess's own time is never part of a sample.
    const QString source = runDir(QStringLiteral("access-bank.mdb"));
    if (runProcess({QStringLiteral(BENCH_MKACCESS), QStringLiteral("bank"), source, QStringLiteral("--questions"),
                    QStringLiteral("10000")}) < 0) {
        f.skip(QStringLiteral("not measured: mkaccess could not write the Access bank"));
        figures.push_back(f);
        return;
    }
    const QString floorFile = runDir(QStringLiteral("access-floor.db"));
    const QString floorScript =
        QStringLiteral("{ mdb-schema \"$1\" sqlite; echo 'BEGIN;'; for t in kemu tiku config; do "
                       "mdb-export -I sqlite \"$1\" $t || exit 1; done; echo 'COMMIT;'; } | sqlite3 \"$2\"");
    const QString target = dir + QStringLiteral("/tiku.mdb");
    for (int run = -1; run < 7; ++run) {
        // Files that an earlier conversion left in the folder are deleted. Each run then starts
        // with only the fresh copy of the bank.
        for (const QString& leftover : QDir(dir).entryList(QDir::Files))
            QFile::remove(dir + QLatin1Char('/') + leftover);
        QFile::copy(source, target);
        const qint64 start = monotonicNs();
        const bank::AccessOutcome outcome = bank::convertAccessBank(target);
        const qint64 ours = monotonicNs() - start;
        if (!outcome.written || outcome.questions != 10000) {
            f.skip(QStringLiteral("not measured: the conversion wrote %1 of 10,000 questions").arg(outcome.questions));
            break;
        }
        // Deleting the floor database lets each run's sqlite3 build a new database instead of
        // writing into the one from the run before.
        QFile::remove(floorFile);
        const qint64 floor = runProcess(
            {QStringLiteral("sh"), QStringLiteral("-c"), floorScript, QStringLiteral("sh"), source, floorFile});
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: mdb-export or sqlite3 failed (mdbtools and sqlite3 installed?)"));
            break;
        }
        if (run >= 0) {
            f.ours.push_back(toMs(ours));
            f.floor.push_back(toMs(floor));
        }
    }
    // A skipped figure keeps its reason and is pushed without finish(), so its partial samples are
    // never summarised.
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
}

} // namespace bench
