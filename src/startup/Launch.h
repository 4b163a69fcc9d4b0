#pragma once
// What main() does around the QApplication: the command line, the data
// folder and the one running copy. The benchmarks start the same way.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class MainWindow;
class SingleInstance;

namespace launch {

struct CommandLine {
    // RefusedLink: a tarvin: link that asks for anything but a draw or the
    // button. It is refused in a box, so it is told only once a window can
    // be shown (settle), not by answerWithoutWindow.
    enum class Action { Run, Help, Version, Error, RefusedLink };
    Action action = Action::Run;
    QString dataDir;
    QString importAccess;       // an Access bank to add to the data folder's, without a window
    QString exportBank;         // --export-bank FILE: a 题库包 to write, without a window
    QStringList exportSubjects; // the subjects to put into it; none: all of them
    QString importBank;         // --import-bank FILE: a 题库包 to add to the bank, without a window
    // A 题库包 named alone (a double-click hands its path or file: URL over),
    // made absolute: opened in the window, which asks before importing it.
    QString openBank;
    bool draw = false;        // --draw [SUBJECT]: start a draw at once
    QString drawSubject;      // empty: the subject shown last
    bool floatButton = false; // --float: show the floating draw button
    // The tarvin: link the program was started with, as it came (for
    // RefusedLink: every argument, joined by spaces). Empty without one.
    QString link;
    QString error;
    QStringList leftovers; // single-dash options and plain words: Qt's own, or mistakes
};

// args without the program's name. A desktop opener hands a link as the
// only argument: tarvin://draw/SUBJECT (percent-encoded or not), tarvin://draw
// and tarvin://float do what --draw SUBJECT, --draw and --float do. A word
// naming a .tkb file, as a path or a file: URL, opens that 题库包; it may
// come with --data-dir, not with a draw, the button or a run without a
// window (where it is a stray word).
CommandLine parse(const QStringList& args);

// Whether the command line asks for work without a window: --import-access,
// --export-bank or --import-bank.
bool worksWithoutWindow(const CommandLine& line);

// Whether an argument is meant as one of the program's links.
bool isLink(const QString& arg);
// The refusal of a link, as the box and the terminal show it.
QString refusedLinkText(const QString& link);

// What a later start asks of the running copy, as arguments parse() reads
// back there: none to come to the front, the draw and the button, or the
// 题库包's absolute path.
QStringList requestFor(const CommandLine& line);

// Before any window: answers --help, --version and a wrong option, which need
// no display, and does the work without a window. Returns the exit code
// when the run ends there.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);

// The work without a window, on the data folder's bank (decided and made as
// for a windowed start; a bank still in the Access format is refused):
// --import-access and --import-bank add to the bank, --export-bank writes a
// 题库包. The report goes to stdout when the work was done, to stderr
// otherwise. The exit code: 0 done (something added; the package written),
// 1 nothing done or a failure, 2 a stray word.
int workWithoutWindow(const CommandLine& line, const QString& exeDir);

// After the QApplication (Qt has taken its own options out of arguments):
// decides and prepares the data folder, points the program at it and claims
// the one running copy, handing this start's request (see requestFor) to a
// copy that runs already. A 题库包 that cannot be opened ends the start
// before any of that, told in a box as well. *line receives the parsed
// command line. Returns the exit code when this process must not go on.
std::optional<int> settle(const QStringList& arguments, const QString& exeDir,
                          std::unique_ptr<SingleInstance>& instance, CommandLine* line = nullptr);

// What the command line asks of the window, at its start or handed over by
// a later start: the floating button, a draw, a 题库包 to import, or
// (handed over, asking for none) only to come to the front.
void carryOut(const CommandLine& line, MainWindow& window);

} // namespace launch
