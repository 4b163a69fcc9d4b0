#include "shell/FloatingDraw.h"

#include "base/Screens.h"
#include "floating/DrawCard.h"
#include "floating/FloatingButton.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {
// A window manager still handing the focus back from a closed window would
// give it to nobody: the keyboard goes back a moment later.
constexpr int kGiveBackMs = 200;
} // namespace

FloatingDraw::FloatingDraw(std::function<DrawPage*()> page, QObject* parent) : QObject(parent), m_page(std::move(page))
{
}

FloatingDraw::~FloatingDraw()
{
    delete m_card;
    delete m_button;
}

void FloatingDraw::ensureWindows()
{
    if (m_button)
        return;
    m_button = new FloatingButton;
    m_card = new DrawCard;
    connect(m_button, &FloatingButton::tapped, this, &FloatingDraw::tapped);
    connect(m_button, &FloatingButton::menuRequested, this, &FloatingDraw::openMenu);
    connect(m_card, &DrawCard::viewRequested, this, &FloatingDraw::view);
    // The card gives the keyboard back itself when put away.
    connect(m_card, &DrawCard::dismissed, m_button, [this] { m_button->setBusy(false); });
}

void FloatingDraw::show()
{
    ensureWindows();
    if (!m_button->isVisible())
        m_button->showAtKeptPlace();
}

void FloatingDraw::hide()
{
    if (!m_button)
        return;
    m_button->hide();
    if (m_card->isVisible() && !m_page()->isDrawing())
        m_card->hide();
}

bool FloatingDraw::isShown() const
{
    return m_button && m_button->isVisible();
}

void FloatingDraw::tapped()
{
    DrawPage* page = m_page();
    // One draw at a time, whichever window started it; a box keeps its turn.
    if (page->isDrawing() || QApplication::activeModalWidget())
        return;
    // The card's number waits: the tap takes the next step, as the clicker does.
    if (m_card->isVisible() && page->hasDrawnQuestion()) {
        view();
        return;
    }
    draw(QString());
}

void FloatingDraw::draw(const QString& subject)
{
    ensureWindows();
    DrawPage* page = m_page();
    if (page->isDrawing() || QApplication::activeModalWidget())
        return;
    const DrawPage::OutsideSubject found = page->outsideSubject(subject);
    if (!found.known || found.left == 0) {
        tellNothingLeft(found);
        return;
    }
    m_button->setBusy(true);
    placeCard();
    QString shownSubject;
    QString shownNumber;
    const QMetaObject::Connection frames = connect(
        page, &DrawPage::numberShown, this, [this, &shownSubject, &shownNumber](const QString& s, const QString& n) {
            shownSubject = s;
            shownNumber = n;
            m_card->showRolling(s, n);
        });
    bool viewable = false;
    const QMetaObject::Connection end =
        connect(page, &DrawPage::drawEnded, this, [&viewable](bool drawn) { viewable = drawn; });
    QPointer<FloatingDraw> alive(this);
    page->drawFromFloating(found.name);
    if (!alive)
        return;
    disconnect(frames);
    disconnect(end);
    if (viewable && !shownNumber.isEmpty()) {
        m_card->showSettled(shownSubject, shownNumber);
    } else {
        m_button->setBusy(false);
        m_card->hide();
        m_card->giveKeyboardBack();
    }
}

void FloatingDraw::view()
{
    DrawPage* page = m_page();
    if (!page->hasDrawnQuestion())
        return;
    m_card->hide();
    QPointer<FloatingDraw> alive(this);
    // The viewer runs inside this call, on the class screen, until it closes.
    page->takeNextStep();
    if (!alive)
        return;
    m_button->setBusy(false);
    // Not at once: a window manager still handing the focus back from the
    // closed viewer would give it to nobody.
    QTimer::singleShot(kGiveBackMs, m_card, &DrawCard::giveKeyboardBack);
}

void FloatingDraw::placeCard()
{
    if (isShown())
        m_card->placeBeside(m_button, m_button->screen());
    else
        m_card->placeBeside(nullptr, screens::presentationScreen());
}

QString FloatingDraw::nothingLeftText(const DrawPage::OutsideSubject& subject)
{
    if (subject.name.isEmpty())
        return QStringLiteral("题库中还没有科目，没有抽题。");
    if (!subject.known)
        return QStringLiteral("没有科目“%1”，没有抽题。").arg(subject.name);
    if (subject.total > 0)
        return QStringLiteral("“%1”的题目已经抽完了。").arg(subject.name);
    return QStringLiteral("“%1”暂无可用题目。").arg(subject.name);
}

void FloatingDraw::tellNothingLeft(const DrawPage::OutsideSubject& subject)
{
    ensureWindows();
    placeCard();
    m_card->showNotice(nothingLeftText(subject));
}

void FloatingDraw::openMenu(const QPoint& globalPos)
{
    DrawPage* page = m_page();
    if (page->isDrawing() || QApplication::activeModalWidget())
        return;
    QMenu menu;
    menu.setObjectName(QStringLiteral("菜单_悬浮按钮"));
    for (const auto& [name, left] : page->subjectsLeft()) {
        QAction* action = menu.addAction(QStringLiteral("%1（剩%2题）").arg(name).arg(left));
        action->setData(name);
    }
    menu.addSeparator();
    QAction* openMain = menu.addAction(QStringLiteral("打开主窗口"));
    QAction* hideButton = menu.addAction(QStringLiteral("隐藏悬浮按钮"));
    QPointer<FloatingDraw> alive(this);
    QAction* chosen = menu.exec(globalPos);
    if (!alive || !chosen)
        return;
    if (chosen == openMain) {
        emit mainWindowWanted();
    } else if (chosen == hideButton) {
        hide();
        emit hidden();
    } else {
        draw(chosen->data().toString());
    }
}
