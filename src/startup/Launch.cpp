#include "startup/Launch.h"

#include "bank/AccessImport.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "db/Database.h"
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
                          "课堂抽题：从题库中随机抽取一道题目，全屏显示给全班。\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help               显示本说明后退出\n"
                          "  -v, --version            显示版本后退出\n"
                          "  --data-dir <文件夹>      使用这个数据文件夹（例如共享盘或U盘上的题库）\n"
                          "  --import-access <文件>   把Access题库（.mdb）的科目和题目添加到当前题库后退出\n"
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
        } else if (arg == kDrawOption || arg.startsWith(kDrawOption + QLatin1Char('='))) {
            line.draw = true;
            // The subject is optional: a next word that is no option is it.
            if (arg != kDrawOption)
                line.drawSubject = arg.mid(kDrawOption.size() + 1);
            else if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-')))
                line.drawSubject = args.at(++i);
        } else if (arg == kFloatOption) {
            line.floatButton = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            line.action = CommandLine::Action::Error;
            line.error = QStringLiteral("未知选项“%1”。").arg(arg);
            return line;
        } else {
            line.leftovers << arg;
        }
    }
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    return line;
}

QStringList requestFor(const CommandLine& line)
{
    QStringList request;
    if (line.draw)
        request << kDrawOption + QLatin1Char('=') + line.drawSubject;
    if (line.floatButton)
        request << kFloatOption;
    return request;
}

std::optional<int> answerWithoutWindow(int argc, char* argv[])
{
    const CommandLine line = parse(console::arguments(argc, argv));
    switch (line.action) {
    case CommandLine::Action::Run:
        if (line.importAccess.isEmpty())
            return std::nullopt;
        {
            nameTheProgram();
            QCoreApplication core(argc, argv);
            return importWithoutWindow(line, QCoreApplication::applicationDirPath());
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

int importWithoutWindow(const CommandLine& line, const QString& exeDir)
{
    if (!line.leftovers.isEmpty()) {
        complainOfUsage(QStringLiteral("不认识“%1”。").arg(line.leftovers.first()));
        return 2;
    }
    const datafolder::Decision decision = datafolder::decide(datafolder::readFacts(exeDir, line.dataDir));
    QString error;
    if (!datafolder::prepare(decision, &error)) {
        complain(error);
        return 1;
    }
    setRunDirectory(decision.dataDir);
    const QString dbPath = appState().dbPath;
    if (!QFileInfo::exists(dbPath))
        db::writeDatabaseTemplate(dbPath);
    if (accessdb::looksLikeAccess(dbPath)) {
        complain(QStringLiteral("数据文件夹中的题库“%1”还是Access格式：请先启动程序，按提示转换后再导入。")
                     .arg(QDir::toNativeSeparators(dbPath)));
        return 1;
    }
    const bank::AccessOutcome outcome =
        bank::importAccessBank(dbPath, QDir::current().absoluteFilePath(line.importAccess));
    const QString report = bank::importReport(outcome);
    // Nothing added (an empty bank, or one imported before) exits as a
    // failure does, its report on stderr, so that a script notices.
    if (!bank::addedAnything(outcome)) {
        complain(report);
        return 1;
    }
    console::write(console::Stream::Output, report + QLatin1Char('\n'));
    return 0;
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
    if (line.draw)
        window.drawFromOutside(line.drawSubject);
    else if (!line.floatButton)
        window.bringToFront();
}

} // namespace launch
