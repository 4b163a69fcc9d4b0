#include "bank/BankPackage.h"

namespace bank {

QString packageSuffix()
{
    return QStringLiteral("tkb");
}

QString packageFilter()
{
    return QStringLiteral("题库包 (*.tkb)");
}

bool looksLikePackage(const QString& path)
{
    return path.endsWith(QStringLiteral(".tkb"), Qt::CaseInsensitive);
}

PackageOutcome exportPackage(const QString&, const QString& packagePath, const QStringList&, const PackageProgress&)
{
    PackageOutcome outcome;
    outcome.status = PackageStatus::WriteFailed;
    outcome.file = packagePath;
    return outcome;
}

PackageOutcome importPackage(const QString&, const QString&, const QString& packagePath, const PackageProgress&)
{
    PackageOutcome outcome;
    outcome.status = PackageStatus::Unreadable;
    outcome.file = packagePath;
    return outcome;
}

QString importQuestion(const QString& packagePath)
{
    return packagePath;
}

QString exportReport(const PackageOutcome&)
{
    return QString();
}

QString importReport(const PackageOutcome&)
{
    return QString();
}

bool addedAnything(const PackageOutcome& outcome)
{
    return outcome.status == PackageStatus::Ok && (outcome.subjects > 0 || outcome.questions > 0);
}

} // namespace bank
