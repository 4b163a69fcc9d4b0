// Writes Access question banks for trying the importer by hand, the files
// the importer's tests read, and large banks for benchmarks.

#include "AccessFixtures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Prints the three command forms to stderr and returns 2, the exit status for a bad command line,
// kept apart from 1 for a failed write.
int usage()
{
    std::fprintf(stderr, "usage: mkaccess sample DIR [--questions N] [--jet3]\n"
                         "       mkaccess fixtures DIR\n"
                         "       mkaccess bank FILE --questions N [--jet3]\n");
    return 2;
}

// Reports a failure after the program's name and returns exit status 1.
int failed(const QString& message)
{
    std::fprintf(stderr, "mkaccess: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program name is dropped, so a command and its target must follow as the first two
    // arguments, before any options.
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString command = args.takeFirst();
    const QString target = args.takeFirst();

    // -1 marks --questions as not given: sample then makes 300 questions, bank refuses to run and
    // fixtures requires it to stay -1.
    int questions = -1;
    bool jet3 = false;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--jet3")) {
            jet3 = true;
        } else if (option == QLatin1String("--questions") && !args.isEmpty()) {
            bool ok = false;
            // A number that does not parse or is negative is refused; --questions given last with
            // no value falls through to the usage branch.
            questions = args.takeFirst().toInt(&ok);
            if (!ok || questions < 0)
                return usage();
        } else {
            return usage();
        }
    }
    const jet::Format format = jet3 ? jet::Format::Jet3 : jet::Format::Jet4;

    QString error;
    if (command == QLatin1String("sample")) {
        const QList<jet::Table> bank = accessfixtures::designBank(questions < 0 ? 300 : questions);
        if (!QDir().mkpath(target))
            return failed(QStringLiteral("cannot create %1").arg(target));
        // The bank goes to tiku.mdb inside the directory; pictures are written only when the
        // database was, and error carries the reason from whichever step failed.
        if (!jet::write(QDir(target).filePath(QStringLiteral("tiku.mdb")), format, bank, &error) ||
            !accessfixtures::writePictures(bank, target, &error))
            return failed(error);
        return 0;
    }
    if (command == QLatin1String("fixtures")) {
        // The fixtures command takes no options, so either option sends it to usage.
        if (questions >= 0 || jet3)
            return usage();
        return accessfixtures::writeFixtures(target, &error) ? 0 : failed(error);
    }
    if (command == QLatin1String("bank")) {
        if (questions < 0)
            return usage();
        return jet::write(target, format, accessfixtures::designBank(questions), &error) ? 0 : failed(error);
    }
    return usage();
}
