#include "startup/Launch.h"

#include "bank/AccessImport.h"
#include "bank/BankPackage.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "db/Database.h"
#include "db/SystemFiles.h"
#include "pictures/PictureReader.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "startup/Console.h"
#include "startup/DataFolder.h"
#include "startup/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#ifndef TARVIN_VERSION
#define TARVIN_VERSION "0"
#endif

namespace launch {

namespace {
const QString kDataDirOption = QStringLiteral("--data-dir");
const QString kImportAccessOption = QStringLiteral("--import-access");
const QString kExportBankOption = QStringLiteral("--export-bank");
const QString kImportBankOption = QStringLiteral("--import-bank");
const QString kDrawOption = QStringLiteral("--draw");
const QString kFloatOption = QStringLiteral("--float");
const QString kLinkStart = QStringLiteral("tarvin://");

void complain(const QString& text)
{
    console::write(console::Stream::Error, QStringLiteral("tarvin：%1\n").arg(text));
}

// A start from the desktop menu has no terminal: what ends or endangers the
// run is shown in a box as well. Before prepareApplication, so the box asks
// for a face this machine has itself.
void warn(const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    faces::installSubstitutions();
    QApplication::setFont(faces::defaultFont());
    dialogs::message(text, QStringLiteral("提醒"), dialogs::StyleWarning);
}

void complainOfUsage(const QString& text)
{
    complain(text + QStringLiteral("用 tarvin --help 查看用法。"));
}

void nameTheProgram()
{
    // The per-user data location is named after the program, not the file
    // it was started as.
    QCoreApplication::setApplicationName(QStringLiteral("tarvin"));
}

QString helpText(const QString& dataDir, const QString& how)
{
    return QStringLiteral("用法：tarvin [选项]\n"
                          "      tarvin [--data-dir <文件夹>] <题库包.tkb>\n"
                          "课堂抽题：从题库中随机抽取一道题目，全屏显示给全班。\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help               显示本说明后退出\n"
                          "  -v, --version            显示版本后退出\n"
                          "  --data-dir <文件夹>      使用这个数据文件夹（例如共享盘或U盘上的题库）\n"
                          "  --import-access <文件>   把Access题库（.mdb）的科目和题目添加到当前题库后退出\n"
                          "  --export-bank <文件> [科目...]\n"
                          "                           把这些科目（不写则为全部科目）的题目和图片导出为题库包后退出，\n"
                          "                           交给别的老师导入；文件名不以 .tkb 结尾时自动加上\n"
                          "  --import-bank <文件>     把题库包中当前题库没有的科目和题目添加到当前题库后退出\n"
                          "  --draw [科目]            到抽题管理，选好这个科目（不写则为上次的科目）并立即抽题；\n"
                          "                           程序已在运行时由它抽题。题目关闭后程序最小化，\n"
                          "                           幻灯片放映重新接收翻页笔。\n"
                          "  --float                  显示悬浮按钮，主窗口不出现；程序已在运行时由它显示。\n"
                          "\n"
                          "链接（写在幻灯片的超链接里，由系统交给课堂抽题）：\n"
                          "  tarvin://draw/科目名称   同 --draw 科目名称（科目名称可以百分号编码）\n"
                          "  tarvin://draw            同 --draw，抽上次的科目\n"
                          "  tarvin://float           同 --float\n"
                          "  链接必须是唯一的参数，不能再带选项。\n"
                          "\n"
                          "题库包（.tkb；双击题库包时系统这样启动课堂抽题，也可以写 file:// 地址）：\n"
                          "  tarvin 数学组.tkb        启动程序（已在运行时交给它），确认后把题库包导入当前题库。\n"
                          "                           可以带 --data-dir，不能再带其他选项。\n"
                          "\n"
                          "数据文件夹：%1\n"
                          "  （%2）\n"
                          "  题库文件 tiku.mdb 和添加的题目图片都放在这里，题目的相对路径也从这里算起。\n"
                          "  备份：程序关闭后，把整个文件夹复制到别处即可。\n"
                          "\n"
                          "数据文件夹按以下顺序确定：--data-dir 指定的文件夹；安装时选定的题库保存位置\n"
                          "（程序旁的 题库位置.txt）；程序所在的文件夹（其中已有 tiku.mdb，\n"
                          "或者可以写入且程序不是安装在系统中的）；否则为本用户的数据文件夹。\n")
        .arg(QDir::toNativeSeparators(dataDir), how);
}
// The value of an option given as "--name value" (taking the next argument)
// or as "--name=value".
QString optionValue(const QStringList& args, int& i, const QString& name)
{
    const QString& arg = args.at(i);
    if (arg == name)
        return i + 1 < args.size() ? args.at(++i) : QString();
    return arg.mid(name.size() + 1);
}

// What a link may ask for: a draw or the button, nothing else.
struct LinkRequest {
    bool draw = false;
    QString subject;
    bool floatButton = false;
};

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Characters that would break a line or hide part of a name.
bool isControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The text of a link's path, percent-escapes and plain characters alike
// read as UTF-8: an opener may hand the link encoded or already decoded,
// or a mix. Nothing for a broken escape or bytes that are no UTF-8.
std::optional<QString> decodedPath(QStringView path)
{
    QByteArray bytes;
    qsizetype i = 0;
    while (i < path.size()) {
        if (path[i] != u'%') {
            qsizetype next = path.indexOf(u'%', i);
            if (next < 0)
                next = path.size();
            bytes += path.mid(i, next - i).toUtf8();
            i = next;
            continue;
        }
        const int high = i + 1 < path.size() ? hexValue(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? hexValue(path[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 3;
    }
    // Stateless: a character cut short at the end is an error, not left
    // waiting for bytes that never come.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// tarvin://draw/SUBJECT, tarvin://draw or tarvin://float, the scheme and the
// host in any case, with the slash an opener may add at the end; nothing
// for anything else (a query, a fragment, another host, a control character).
std::optional<LinkRequest> readLink(const QString& link)
{
    if (!link.isValidUtf16() || !link.startsWith(kLinkStart, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView rest = QStringView(link).mid(kLinkStart.size());
    if (rest.contains(u'?') || rest.contains(u'#'))
        return std::nullopt;
    const qsizetype slash = rest.indexOf(u'/');
    const QStringView host = slash < 0 ? rest : rest.left(slash);
    QStringView path = slash < 0 ? QStringView() : rest.mid(slash);
    if (path.endsWith(u'/'))
        path.chop(1);
    LinkRequest request;
    if (host.compare(u"float", Qt::CaseInsensitive) == 0) {
        if (!path.isEmpty())
            return std::nullopt;
        request.floatButton = true;
        return request;
    }
    if (host.compare(u"draw", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    request.draw = true;
    if (path.isEmpty())
        return request;
    const std::optional<QString> subject = decodedPath(path.mid(1));
    if (!subject || std::any_of(subject->begin(), subject->end(), isControl))
        return std::nullopt;
    request.subject = *subject;
    return request;
}

// The local path of a file: URL, as a desktop opener hands a file over:
// file:///PATH or file://localhost/PATH, percent-encoded or not (read as the
// links are). Nothing for another host, a query, a fragment, a broken escape
// or a control character.
std::optional<QString> fileUrlPath(const QString& arg)
{
    const QString scheme = QStringLiteral("file:");
    if (!arg.isValidUtf16() || !arg.startsWith(scheme, Qt::CaseInsensitive))
        return std::nullopt;
    QStringView rest = QStringView(arg).mid(scheme.size());
    if (rest.contains(u'?') || rest.contains(u'#'))
        return std::nullopt;
    if (rest.startsWith(u"//")) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView host = slash < 0 ? rest : rest.left(slash);
        if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        rest = slash < 0 ? QStringView() : rest.mid(slash);
    }
    if (!rest.startsWith(u'/'))
        return std::nullopt;
    std::optional<QString> path = decodedPath(rest);
    if (!path || std::any_of(path->begin(), path->end(), isControl))
        return std::nullopt;
    // file:///C:/… where paths begin with a drive.
    if (path->size() > 3 && path->at(2) == u':' && QDir::isAbsolutePath(path->mid(1)))
        path->remove(0, 1);
    return path;
}

// The absolute path of the 题库包 a word names, as a path or a file: URL;
// nothing when it names no .tkb file.
std::optional<QString> packageArgument(const QString& arg)
{
    std::optional<QString> path = fileUrlPath(arg);
    if (!path && arg.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        return std::nullopt;
    if (!path)
        path = arg;
    if (!bank::looksLikePackage(*path))
        return std::nullopt;
    return QDir::cleanPath(QDir::current().absoluteFilePath(*path));
}

// The file of --export-bank or --import-bank. In the two-word form a next
// word that is an option is no file: the file was left out.
QString fileValue(const QStringList& args, int& i, const QString& name)
{
    if (args.at(i) == name && (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1Char('-'))))
        return QString();
    return optionValue(args, i, name);
}

// The options that are the whole run: the work without a window.
bool isWorkOption(const QString& option)
{
    return option == kImportAccessOption || option == kExportBankOption || option == kImportBankOption;
}

// Why the options that decide what the run does do not go together (asked
// in their order; package: a 题库包 to open); empty when they do. The work
// without a window is done alone, and a package is opened on its own.
QString clashOf(const QStringList& asked, bool package)
{
    for (qsizetype i = 0; i < asked.size(); ++i) {
        if (!isWorkOption(asked.at(i)))
            continue;
        for (qsizetype j = 0; j < asked.size(); ++j) {
            if (j == i)
                continue;
            if (asked.at(j) == asked.at(i))
                return QStringLiteral("选项 %1 只能写一次。").arg(asked.at(i));
            return QStringLiteral("选项 %1 和 %2 不能一起使用。").arg(asked.at(qMin(i, j)), asked.at(qMax(i, j)));
        }
    }
    if (package && !asked.isEmpty())
        return QStringLiteral("题库包不能和选项 %1 一起使用。").arg(asked.first());
    return QString();
}

// Why the 题库包 named on the command line cannot be opened; empty when it
// can. Told before anything starts: a double-click always names a file.
QString packageProblem(const QString& path)
{
    QFile file;
    sysfiles::Cause cause = sysfiles::Cause::None;
    if (sysfiles::openRegularFile(path, file, sysfiles::Mode::Read, &cause) == sysfiles::Opened::File)
        return QString();
    return QStringLiteral("无法打开题库包“%1”：%2。").arg(QDir::toNativeSeparators(path), sysfiles::causeText(cause));
}

// The bank of the data folder for work without a window, as a windowed
// start finds it: the folder decided and made, a blank bank written where
// there is none. Nothing, the cause told, when the folder cannot be made or
// the bank waits for its conversion from the Access format (work is what
// is refused: "导入" or "导出").
std::optional<QString> bankWithoutWindow(const QString& dataDir, const QString& exeDir, const QString& work)
{
    const datafolder::Decision decision = datafolder::decide(datafolder::readFacts(exeDir, dataDir));
    QString error;
    if (!datafolder::prepare(decision, &error)) {
        complain(error);
        return std::nullopt;
    }
    setRunDirectory(decision.dataDir);
    const QString dbPath = appState().dbPath;
    if (!QFileInfo::exists(dbPath))
        db::writeDatabaseTemplate(dbPath);
    if (accessdb::looksLikeAccess(dbPath)) {
        complain(QStringLiteral("数据文件夹中的题库“%1”还是Access格式：请先启动程序，按提示转换后再%2。")
                     .arg(QDir::toNativeSeparators(dbPath), work));
        return std::nullopt;
    }
    return dbPath;
}

// The end of work without a window: the report on stdout when the work was
// done; otherwise on stderr, with exit code 1 so that a script notices.
int reportWork(bool done, const QString& report)
{
    if (!done) {
        complain(report);
        return 1;
    }
    console::write(console::Stream::Output, report + QLatin1Char('\n'));
    return 0;
}

// The package --export-bank writes: the name given, with the suffix that
// lets a double-click open it when the name lacks it.
QString exportPath(const QString& file)
{
    QString path = QDir::current().absoluteFilePath(file);
    if (!bank::looksLikePackage(path))
        path += QLatin1Char('.') + bank::packageSuffix();
    return path;
}

// A link's refusal ends the start: on the terminal, and in a box for the
// teacher who clicked it, as links come from a desktop opener.
int refuseLink(const CommandLine& line)
{
    const QString text = refusedLinkText(line.link);
    complain(text);
    warn(text);
    return 2;
}

} // namespace

bool isLink(const QString& arg)
{
    return arg.startsWith(QStringLiteral("tarvin:"), Qt::CaseInsensitive);
}

QString refusedLinkText(const QString& link)
{
    QString shown = link;
    for (QChar& c : shown)
        if (isControl(c))
            c = QChar::ReplacementCharacter;
    // A link of thousands of characters would push the box off the screen.
    constexpr qsizetype kHead = 150;
    constexpr qsizetype kTail = 40;
    if (shown.size() > kHead + kTail + 20) {
        qsizetype head = kHead;
        qsizetype tail = shown.size() - kTail;
        if (shown.at(head - 1).isHighSurrogate())
            --head;
        if (shown.at(tail).isLowSurrogate())
            ++tail;
        shown = shown.left(head) + QChar(u'…') + shown.mid(tail);
    }
    return QStringLiteral("无法识别的链接：\n%1\n"
                          "课堂抽题的链接只能是 tarvin://draw/科目名称、tarvin://draw 或 tarvin://float。")
        .arg(shown);
}

CommandLine parse(const QStringList& args)
{
    CommandLine line;
    // A link comes alone. Any other word with it would be taken as an
    // option (a quote in the link can split it into several words), and a
    // link may never do more than draw or show the button.
    for (const QString& arg : args) {
        if (!isLink(arg))
            continue;
        const std::optional<LinkRequest> request = args.size() == 1 ? readLink(arg) : std::nullopt;
        line.link = args.join(QLatin1Char(' '));
        if (!request) {
            line.action = CommandLine::Action::RefusedLink;
            return line;
        }
        line.draw = request->draw;
        line.drawSubject = request->subject;
        line.floatButton = request->floatButton;
        return line;
    }
    bool help = false;
    bool version = false;
    QStringList asked;   // the options that decide what the run does, in their order
    QString packageWord; // the word that named the package to open
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            help = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            version = true;
        } else if (arg == kDataDirOption || arg.startsWith(kDataDirOption + QLatin1Char('='))) {
            const QString value = optionValue(args, i, kDataDirOption);
            if (value.isEmpty()) {
                line.action = CommandLine::Action::Error;
                line.error = QStringLiteral("选项 --data-dir 后面要写文件夹。");
                return line;
            }
            line.dataDir = value;
        } else if (arg == kImportAccessOption || arg.startsWith(kImportAccessOption + QLatin1Char('='))) {
            const QString value = optionValue(args, i, kImportAccessOption);
            if (value.isEmpty()) {
                line.action = CommandLine::Action::Error;
                line.error = QStringLiteral("选项 --import-access 后面要写Access题库文件。");
                return line;
            }
            line.importAccess = value;
            asked << kImportAccessOption;
        } else if (arg == kExportBankOption || arg.startsWith(kExportBankOption + QLatin1Char('='))) {
            const QString value = fileValue(args, i, kExportBankOption);
            if (value.isEmpty()) {
                line.action = CommandLine::Action::Error;
                line.error = QStringLiteral("选项 --export-bank 后面要写题库包文件。");
                return line;
            }
            line.exportBank = value;
            asked << kExportBankOption;
            // The subjects are the plain words that follow.
            while (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-')))
                line.exportSubjects << args.at(++i);
        } else if (arg == kImportBankOption || arg.startsWith(kImportBankOption + QLatin1Char('='))) {
            const QString value = fileValue(args, i, kImportBankOption);
            if (value.isEmpty()) {
                line.action = CommandLine::Action::Error;
                line.error = QStringLiteral("选项 --import-bank 后面要写题库包文件。");
                return line;
            }
            line.importBank = value;
            asked << kImportBankOption;
        } else if (arg == kDrawOption || arg.startsWith(kDrawOption + QLatin1Char('='))) {
            line.draw = true;
            // The subject is optional: a next word that is no option is it.
            if (arg != kDrawOption)
                line.drawSubject = arg.mid(kDrawOption.size() + 1);
            else if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-')))
                line.drawSubject = args.at(++i);
        } else if (arg == kFloatOption) {
            line.floatButton = true;
            asked << kFloatOption;
        } else if (arg.startsWith(QLatin1String("--"))) {
            line.action = CommandLine::Action::Error;
            line.error = QStringLiteral("未知选项“%1”。").arg(arg);
            return line;
        } else if (const std::optional<QString> package = packageArgument(arg); package && packageWord.isEmpty()) {
            packageWord = arg;
            line.openBank = *package;
        } else {
            line.leftovers << arg;
        }
    }
    if (line.draw)
        asked << kDrawOption;
    // Beside work without a window, a package is a stray word.
    if (worksWithoutWindow(line) && !packageWord.isEmpty()) {
        line.leftovers << packageWord;
        line.openBank.clear();
    }
    if (help) {
        line.action = CommandLine::Action::Help;
    } else if (version) {
        line.action = CommandLine::Action::Version;
    } else if (const QString clash = clashOf(asked, !line.openBank.isEmpty()); !clash.isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.error = clash;
    }
    return line;
}

bool worksWithoutWindow(const CommandLine& line)
{
    return !line.importAccess.isEmpty() || !line.exportBank.isEmpty() || !line.importBank.isEmpty();
}

QStringList requestFor(const CommandLine& line)
{
    QStringList request;
    if (line.draw)
        request << kDrawOption + QLatin1Char('=') + line.drawSubject;
    if (line.floatButton)
        request << kFloatOption;
    // Absolute: the running copy's current folder is another.
    if (!line.openBank.isEmpty())
        request << line.openBank;
    return request;
}

std::optional<int> answerWithoutWindow(int argc, char* argv[])
{
    const CommandLine line = parse(console::arguments(argc, argv));
    switch (line.action) {
    case CommandLine::Action::Run:
        if (!worksWithoutWindow(line))
            return std::nullopt;
        {
            nameTheProgram();
            QCoreApplication core(argc, argv);
            return workWithoutWindow(line, QCoreApplication::applicationDirPath());
        }
    case CommandLine::Action::Error:
        complainOfUsage(line.error);
        return 2;
    case CommandLine::Action::RefusedLink: {
        // Refused before Qt reads the words: one split off a link could be
        // one of Qt's own options, which load plugins or styles from where
        // they name. The box's application gets only the program's name.
        nameTheProgram();
        int onlyName = 1;
        QApplication app(onlyName, argv);
        return refuseLink(line);
    }
    case CommandLine::Action::Version:
        console::write(console::Stream::Output, QStringLiteral("tarvin %1\n").arg(QStringLiteral(TARVIN_VERSION)));
        return 0;
    case CommandLine::Action::Help:
        break;
    }
    nameTheProgram();
    QCoreApplication core(argc, argv);
    const datafolder::Decision decision =
        datafolder::decide(datafolder::readFacts(QCoreApplication::applicationDirPath(), line.dataDir));
    console::write(console::Stream::Output,
                   helpText(decision.dataDir,
                            decision.problem.isEmpty() ? datafolder::describe(decision.mode) : decision.problem));
    return 0;
}

int workWithoutWindow(const CommandLine& line, const QString& exeDir)
{
    if (!line.leftovers.isEmpty()) {
        complainOfUsage(QStringLiteral("不认识“%1”。").arg(line.leftovers.first()));
        return 2;
    }
    const bool exporting = !line.exportBank.isEmpty();
    const std::optional<QString> dbPath =
        bankWithoutWindow(line.dataDir, exeDir, exporting ? QStringLiteral("导出") : QStringLiteral("导入"));
    if (!dbPath)
        return 1;
    if (!line.importAccess.isEmpty()) {
        // Nothing added (an empty bank, or one imported before) is told as
        // a failure is.
        const bank::AccessOutcome outcome =
            bank::importAccessBank(*dbPath, QDir::current().absoluteFilePath(line.importAccess));
        return reportWork(bank::addedAnything(outcome), bank::importReport(outcome));
    }
    // A package's pictures are checked as the picture reader reads them,
    // within its memory budget.
    picture::setUpReader();
    if (exporting) {
        const bank::PackageOutcome outcome =
            bank::exportPackage(*dbPath, exportPath(line.exportBank), line.exportSubjects);
        return reportWork(outcome.status == bank::PackageStatus::Ok, bank::exportReport(outcome));
    }
    const bank::PackageOutcome outcome =
        bank::importPackage(*dbPath, appState().runDir, QDir::current().absoluteFilePath(line.importBank));
    return reportWork(bank::addedAnything(outcome), bank::importReport(outcome));
}

std::optional<int> settle(const QStringList& arguments, const QString& exeDir,
                          std::unique_ptr<SingleInstance>& instance, CommandLine* parsed)
{
    nameTheProgram();
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvin.tarvin"));
    const CommandLine line = parse(arguments.mid(1));
    if (parsed)
        *parsed = line;
    if (line.action == CommandLine::Action::RefusedLink)
        return refuseLink(line);
    if (line.action != CommandLine::Action::Run || !line.leftovers.isEmpty()) {
        complainOfUsage(line.error.isEmpty() ? QStringLiteral("不认识“%1”。").arg(line.leftovers.value(0))
                                             : line.error);
        return 2;
    }
    if (!line.openBank.isEmpty()) {
        const QString problem = packageProblem(line.openBank);
        if (!problem.isEmpty()) {
            complain(problem);
            warn(problem);
            return 1;
        }
    }

    const datafolder::Decision decision = datafolder::decide(datafolder::readFacts(exeDir, line.dataDir));
    QString error;
    if (!datafolder::prepare(decision, &error)) {
        complain(error);
        // A folder asked for by name is a typing mistake to report, and
        // without a folder there is nothing to open; the per-user or the
        // installer's folder failing is shown as the unusable bank it
        // means, by the main window, with this cause.
        if (decision.mode == datafolder::Mode::Chosen || decision.dataDir.isEmpty()) {
            warn(QStringLiteral("数据库连接失败！\n") + error);
            return 1;
        }
    }
    setRunDirectory(decision.dataDir);
    setResourceDirectory(decision.resourceDir);
    appState().dataFolderProblem = error;

    instance =
        std::make_unique<SingleInstance>(SingleInstance::keyFor(decision.dataDir, SingleInstance::currentUser()));
    instance->setRequest(requestFor(line));
    switch (instance->claim()) {
    case SingleInstance::Outcome::First:
        return std::nullopt;
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Unlocked:
        // Refusing to start would leave the class without the program for a
        // fault of the computer's set-up; two copies on one bank only risk
        // one copy's changes being unseen by the other.
        complain(QStringLiteral("无法确保只运行一份：%1。").arg(instance->problem()));
        warn(QStringLiteral("课堂抽题无法确保只运行一份：%1。\n"
                            "这次照常启动，但请不要在这台电脑上同时再打开一份课堂抽题。")
                 .arg(instance->problem()));
        return std::nullopt;
    case SingleInstance::Outcome::TooLong:
        if (!line.openBank.isEmpty()) {
            complain(QStringLiteral("题库包的路径太长，无法交给正在运行的 tarvin。"));
            warn(QStringLiteral("课堂抽题已经在运行，但题库包的路径太长，无法交给它。"
                                "请把题库包移到路径短一些的文件夹（例如桌面）后再打开。"));
            return 1;
        }
        if (!line.link.isEmpty()) {
            complain(QStringLiteral("链接中的科目名称太长，无法交给正在运行的 tarvin。"));
            warn(QStringLiteral("课堂抽题已经在运行，但要抽题的科目名称太长，无法交给它。"
                                "请检查幻灯片中超链接里 tarvin://draw/ 后面的科目。"));
            return 1;
        }
        complain(QStringLiteral("--draw 后面的科目名称太长，无法交给正在运行的 tarvin。"));
        warn(QStringLiteral("课堂抽题已经在运行，但要抽题的科目名称太长，无法交给它。"
                            "请检查幻灯片中超链接或动作按钮里 --draw 后面的科目。"));
        return 1;
    case SingleInstance::Outcome::NoAnswer:
        complain(QStringLiteral("另一个 tarvin 正在使用数据文件夹“%1”，但没有响应。")
                     .arg(QDir::toNativeSeparators(decision.dataDir)));
        warn(QStringLiteral("课堂抽题已经在运行，但没有响应。请关闭它（必要时在任务管理器中结束它）后再启动。\n"
                            "数据文件夹：%1")
                 .arg(QDir::toNativeSeparators(decision.dataDir)));
        return 1;
    }
    return 1;
}

void carryOut(const CommandLine& line, MainWindow& window)
{
    if (line.floatButton)
        window.showFloatingButton();
    if (!line.openBank.isEmpty())
        window.openBankPackage(line.openBank);
    else if (line.draw)
        window.drawFromOutside(line.drawSubject);
    else if (!line.floatButton)
        window.bringToFront();
}

} // namespace launch
