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
    QString importAccess;     // an Access bank to add to the data folder's, without a window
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
// and tarvin://float do what --draw SUBJECT, --draw and --float do.
CommandLine parse(const QStringList& args);

// Whether an argument is meant as one of the program's links.
bool isLink(const QString& arg);
// The refusal of a link, as the box and the terminal show it.
QString refusedLinkText(const QString& link);

// What a later start asks of the running copy, as arguments parse() reads
// back there: none to come to the front, or the draw and the button.
QStringList requestFor(const CommandLine& line);

// Before any window: answers --help, --version and a wrong option, which need
// no display. Returns the exit code when the run ends there.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);

// --import-access: adds the Access bank to the data folder's bank and
// reports on the terminal: on stdout when something was added, on stderr
// otherwise. The exit code: 0 added, 1 nothing added, 2 a stray word.
int importWithoutWindow(const CommandLine& line, const QString& exeDir);

// After the QApplication (Qt has taken its own options out of arguments):
// decides and prepares the data folder, points the program at it and claims
// the one running copy, handing this start's request (see requestFor) to a
// copy that runs already. *line receives the parsed command line. Returns
// the exit code when this process must not go on.
std::optional<int> settle(const QStringList& arguments, const QString& exeDir,
                          std::unique_ptr<SingleInstance>& instance, CommandLine* line = nullptr);

// What the command line asks of the window, at its start or handed over by
// a later start: the floating button, a draw, or (handed over, asking for
// neither) only to come to the front.
void carryOut(const CommandLine& line, MainWindow& window);

} // namespace launch
