// The clicker key table: what each key does in each kind of window, with the
// keypad, the other modifiers and a held key's repeats; and how a held key's
// repeats are told from new presses. The windows' tests check that each
// action reaches its handler.
#include "clicker/ClickerKeys.h"
#include "clicker/HeldKeys.h"

#include <QKeyEvent>
#include <QtTest>

using clicker::KeyAction;
using clicker::KeyWindow;

// Registering the enums lets them be used as QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(KeyWindow)
Q_DECLARE_METATYPE(KeyAction)

namespace clicker {
// Names in failure messages.
char* toString(KeyAction action)
{
    // Indexed by the enum's value, so the array must keep the enum's order: None, NextStep,
    // Previous, Next, Close, Swallow.
    static const char* const names[] = {"None", "NextStep", "Previous", "Next", "Close", "Swallow"};
    // QTest frees the returned text with delete[], which is why a copy from qstrdup is returned
    // rather than the static string.
    return qstrdup(names[int(action)]);
}
} // namespace clicker

namespace {
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kMeta = Qt::MetaModifier;

// The key goes in as an int to match the int column; held defaults to a new press.
void row(const char* name, KeyWindow window, Qt::Key key, Qt::KeyboardModifiers modifiers, KeyAction action,
         bool held = false)
{
    QTest::newRow(name) << window << int(key) << modifiers << held << action;
}

// Each heldKeys row is an event script and the verdict string its presses must produce.
void heldRow(const char* name, const char* events, const char* verdicts)
{
    QTest::newRow(name) << QString::fromLatin1(events) << QString::fromLatin1(verdicts);
}
} // namespace

class TestClickerKeys : public QObject {
    Q_OBJECT
private slots:
    void keyAction_data();
    void keyAction();
    void heldKeys_data();
    void heldKeys();
};

void TestClickerKeys::keyAction_data()
{
    QTest::addColumn<KeyWindow>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("held"); // the press continues a held key
    QTest::addColumn<KeyAction>("action");

    const KeyWindow draw = KeyWindow::DrawPage;
    // On the draw page, Shift is accepted only with F5, the keypad flag is ignored, and a held
    // step key is swallowed rather than repeated.
    row("draw: PageDown", draw, Qt::Key_PageDown, kNone, KeyAction::NextStep);
    row("draw: Right", draw, Qt::Key_Right, kNone, KeyAction::NextStep);
    row("draw: Space", draw, Qt::Key_Space, kNone, KeyAction::NextStep);
    row("draw: Return", draw, Qt::Key_Return, kNone, KeyAction::NextStep);
    row("draw: keypad Enter", draw, Qt::Key_Enter, kKeypad, KeyAction::NextStep);
    row("draw: keypad PageDown", draw, Qt::Key_PageDown, kKeypad, KeyAction::NextStep);
    row("draw: F5", draw, Qt::Key_F5, kNone, KeyAction::NextStep);
    row("draw: Shift+F5", draw, Qt::Key_F5, kShift, KeyAction::NextStep);
    row("draw: PageDown held", draw, Qt::Key_PageDown, kNone, KeyAction::Swallow, true);
    row("draw: Shift+F5 held", draw, Qt::Key_F5, kShift, KeyAction::Swallow, true);
    // Ctrl, Alt or Meta, alone or with Shift, turns any key into None, even when held.
    row("draw: Ctrl+PageDown", draw, Qt::Key_PageDown, kCtrl, KeyAction::None);
    row("draw: Ctrl+PageDown held", draw, Qt::Key_PageDown, kCtrl, KeyAction::None, true);
    row("draw: Alt+Right", draw, Qt::Key_Right, kAlt, KeyAction::None);
    row("draw: Meta+Space", draw, Qt::Key_Space, kMeta, KeyAction::None);
    row("draw: Shift+PageDown", draw, Qt::Key_PageDown, kShift, KeyAction::None);
    row("draw: Ctrl+Shift+F5", draw, Qt::Key_F5, kCtrl | kShift, KeyAction::None);
    // Back keys are swallowed on the draw page, held or not, while Esc is let through as None.
    row("draw: PageUp", draw, Qt::Key_PageUp, kNone, KeyAction::Swallow);
    row("draw: PageUp held", draw, Qt::Key_PageUp, kNone, KeyAction::Swallow, true);
    row("draw: Left", draw, Qt::Key_Left, kNone, KeyAction::Swallow);
    row("draw: Ctrl+PageUp", draw, Qt::Key_PageUp, kCtrl, KeyAction::None);
    row("draw: Esc", draw, Qt::Key_Escape, kNone, KeyAction::None);

    const KeyWindow viewer = KeyWindow::Viewer;
    // In the viewer the back keys and Esc close it, and the forward keys, including Shift+F5, are
    // swallowed.
    row("viewer: PageUp", viewer, Qt::Key_PageUp, kNone, KeyAction::Close);
    row("viewer: keypad PageUp", viewer, Qt::Key_PageUp, kKeypad, KeyAction::Close);
    row("viewer: Left", viewer, Qt::Key_Left, kNone, KeyAction::Close);
    row("viewer: Esc", viewer, Qt::Key_Escape, kNone, KeyAction::Close);
    row("viewer: PageDown", viewer, Qt::Key_PageDown, kNone, KeyAction::Swallow);
    row("viewer: Right", viewer, Qt::Key_Right, kNone, KeyAction::Swallow);
    row("viewer: Space", viewer, Qt::Key_Space, kNone, KeyAction::Swallow);
    row("viewer: Return", viewer, Qt::Key_Return, kNone, KeyAction::Swallow);
    row("viewer: keypad Enter", viewer, Qt::Key_Enter, kKeypad, KeyAction::Swallow);
    row("viewer: F5", viewer, Qt::Key_F5, kNone, KeyAction::Swallow);
    row("viewer: Shift+F5", viewer, Qt::Key_F5, kShift, KeyAction::Swallow);
    row("viewer: Ctrl+PageUp", viewer, Qt::Key_PageUp, kCtrl, KeyAction::None);
    row("viewer: Alt+Left", viewer, Qt::Key_Left, kAlt, KeyAction::None);
    row("viewer: Up", viewer, Qt::Key_Up, kNone, KeyAction::None);

    const KeyWindow preview = KeyWindow::Preview;
    row("preview: PageDown", preview, Qt::Key_PageDown, kNone, KeyAction::Next);
    row("preview: Right", preview, Qt::Key_Right, kNone, KeyAction::Next);
    row("preview: keypad Right", preview, Qt::Key_Right, kKeypad, KeyAction::Next);
    // In the preview a held PageDown still gives Next, so holding the key keeps stepping through
    // the questions.
    row("preview: PageDown held", preview, Qt::Key_PageDown, kNone, KeyAction::Next, true);
    row("preview: PageUp", preview, Qt::Key_PageUp, kNone, KeyAction::Previous);
    row("preview: Left", preview, Qt::Key_Left, kNone, KeyAction::Previous);
    row("preview: Esc", preview, Qt::Key_Escape, kNone, KeyAction::Close);
    row("preview: Shift+Right", preview, Qt::Key_Right, kShift, KeyAction::None);
    row("preview: Ctrl+PageDown", preview, Qt::Key_PageDown, kCtrl, KeyAction::None);
    // Shift+F5 and Space give None in the preview, though both step on the draw page.
    row("preview: Shift+F5", preview, Qt::Key_F5, kShift, KeyAction::None);
    row("preview: Space", preview, Qt::Key_Space, kNone, KeyAction::None);

    const KeyWindow background = KeyWindow::Background;
    // The background closes on PageDown, PageUp or Esc; the other forward keys give None there.
    row("background: PageDown", background, Qt::Key_PageDown, kNone, KeyAction::Close);
    row("background: PageUp", background, Qt::Key_PageUp, kNone, KeyAction::Close);
    row("background: Esc", background, Qt::Key_Escape, kNone, KeyAction::Close);
    row("background: Ctrl+PageDown", background, Qt::Key_PageDown, kCtrl, KeyAction::None);
    row("background: Shift+F5", background, Qt::Key_F5, kShift, KeyAction::None);
    row("background: Return", background, Qt::Key_Return, kNone, KeyAction::None);
    row("background: Right", background, Qt::Key_Right, kNone, KeyAction::None);

    const KeyWindow card = KeyWindow::Card;
    // The card steps forward like the draw page and closes on back keys or Esc.
    row("card: PageDown", card, Qt::Key_PageDown, kNone, KeyAction::NextStep);
    row("card: Right", card, Qt::Key_Right, kNone, KeyAction::NextStep);
    row("card: Shift+F5", card, Qt::Key_F5, kShift, KeyAction::NextStep);
    row("card: PageDown held", card, Qt::Key_PageDown, kNone, KeyAction::Swallow, true);
    row("card: PageUp", card, Qt::Key_PageUp, kNone, KeyAction::Close);
    row("card: Left", card, Qt::Key_Left, kNone, KeyAction::Close);
    row("card: Esc", card, Qt::Key_Escape, kNone, KeyAction::Close);
    row("card: Ctrl+PageDown", card, Qt::Key_PageDown, kCtrl, KeyAction::None);
    row("card: Up", card, Qt::Key_Up, kNone, KeyAction::None);

    const KeyWindow notice = KeyWindow::CardNotice;
    row("notice: PageDown", notice, Qt::Key_PageDown, kNone, KeyAction::Close);
    // The notice closes on any of these keys, even a held one or Shift+F5.
    row("notice: PageDown held", notice, Qt::Key_PageDown, kNone, KeyAction::Close, true);
    row("notice: PageUp", notice, Qt::Key_PageUp, kNone, KeyAction::Close);
    row("notice: Esc", notice, Qt::Key_Escape, kNone, KeyAction::Close);
    row("notice: Shift+F5", notice, Qt::Key_F5, kShift, KeyAction::Close);
    row("notice: Alt+Left", notice, Qt::Key_Left, kAlt, KeyAction::None);
    row("notice: Up", notice, Qt::Key_Up, kNone, KeyAction::None);
}

void TestClickerKeys::keyAction()
{
    QFETCH(KeyWindow, window);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, held);
    QFETCH(KeyAction, action);
    // The hold verdict is passed in explicitly and the event's repeat flag is left false, so the
    // answer here can come only from the argument.
    const QKeyEvent unflagged(QEvent::KeyPress, key, modifiers, QString());
    QCOMPARE(clicker::keyAction(window, unflagged, held), action);
    // Without a verdict on holding, the event's own repeat flag gives it.
    const QKeyEvent flagged(QEvent::KeyPress, key, modifiers, QString(), held);
    QCOMPARE(clicker::keyAction(window, flagged), action);
}

void TestClickerKeys::heldKeys_data()
{
    // Events of PageDown, and of Space in lower case: P1000 is a press at
    // 1000 ms, R a release, a star the event's repeat flag; X is the
    // keyboard going to another program. One letter a press: New or Held.
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("verdicts");
    // A lone press is New.
    heldRow("tap", "P1000 R1010", "N");
    // X11: the server repeats with release+press pairs of one time, which Qt
    // flags now and then.
    heldRow("server repeats", "P1000 R1660 P1660 R1700 P1700 R1740 P1740 R1750", "NHHH");
    heldRow("server repeats, some flagged", "P1000 R1660* P1660* R1700 P1700 R1705", "NHH");
    // A press 1 ms or 9 ms after its release still counts as a server repeat.
    heldRow("server repeats a few ms apart", "P1000 R1660 P1661 R1700 P1709 R1750", "NHH");
    // Windows: flagged presses, no releases.
    heldRow("flagged presses", "P1000 P1500* P1533* R1600", "NHH");
    // A press 490 ms after the release is a new press.
    heldRow("presses half a second apart", "P1000 R1010 P1500 R1510", "NN");
    // Even 30 ms after the release counts as a new press, unlike the 1 to 9 ms gaps of server
    // repeats above.
    heldRow("a quick second press", "P1000 R1050 P1080 R1090", "NN");
    // P2000 comes with no release since P1000, so it is Held; P2500 follows R2010 by 490 ms, so it
    // is New.
    heldRow("no release since the press", "P1000 P2000 R2010 P2500", "NHN");
    // A release made in another program is never seen; a key held all the
    // while comes back as the server's pairs.
    heldRow("released in another program", "P1000 X P5000", "NN");
    heldRow("held across another program", "P1000 X R1700 P1700 R1740 P1740", "NHH");
    // Synthesized events carry no time: their flag and releases decide.
    heldRow("times unknown", "P0 R0 P0 P0* R0 P0", "NNHN");
    // X11 times are 32-bit and wrap after 49 days.
    heldRow("server time wraps", "P4294967000 R4294967290 P2 R40", "NH");
    // Space (lower case) pressed at 1005 does not end PageDown's hold, so P1660 is still Held;
    // p2000 comes 330 ms after Space's release and is New.
    heldRow("keys apart", "P1000 p1005 R1660 P1660 r1670 p2000 R2000", "NNHN");
}

void TestClickerKeys::heldKeys()
{
    QFETCH(QString, events);
    QFETCH(QString, verdicts);
    clicker::HeldKeys keys;
    QString seen;
    for (const QString& event : events.split(u' ')) {
        if (event == QLatin1String("X")) {
            // X is not a key event; it only clears what HeldKeys remembers.
            keys.forgetAll();
            continue;
        }
        // Upper case picks PageDown and lower case Space, so two keys can be interleaved in one
        // script.
        const int key = event[0].isUpper() ? Qt::Key_PageDown : Qt::Key_Space;
        const bool flagged = event.endsWith(u'*');
        // The time is everything between the letter and an optional star: for "R1660*", mid(1, 4)
        // gives "1660". It is read as 64-bit so times past 2^31 parse.
        const quint64 time = event.mid(1, event.size() - 1 - int(flagged)).toULongLong();
        // Comparing in upper case makes both 'P' and 'p' presses; press() returns true for New and
        // false for Held.
        if (event[0].toUpper() == u'P')
            seen += keys.press(key, time, flagged) ? u'N' : u'H';
        else
            keys.release(key, time);
    }
    QCOMPARE(seen, verdicts);
}

QTEST_GUILESS_MAIN(TestClickerKeys)
#include "tst_clickerkeys.moc"
