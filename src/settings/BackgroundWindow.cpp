/*
 * Shows the configured background picture over the presentation screen as a modal frameless
 * dialog. The picture is decoded once, in the constructor, at the window's device-pixel size, and
 * stretched over the window when painted. Releasing the left button accepts the dialog; a key that
 * the clicker mapping reads as Close rejects it, and any other key goes on to QDialog.
 * openBackgroundWindow runs the window on the stack and returns once it has closed.
 */
#include "settings/BackgroundWindow.h"

#include "base/AppState.h"
#include "base/Screens.h"
#include "clicker/ClickerKeys.h"
#include "pictures/PictureBox.h"
#include "pictures/PicturePath.h"
#include "pictures/PictureReader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace settings {

QImage loadStretched(const QString& path, const QSize& size)
{
    // Decoded straight at screen size, so a large photo does not cost its
    // full size.
    return picture::readPicture(path, picture::Fit::Stretched, size);
}

BackgroundWindow::BackgroundWindow() : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("BackgroundWindow"));
    setWindowTitle(QString());
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // This must come before the picture is loaded, because the decode size is taken from the
    // size() that covering the screen sets.
    screens::coverScreen(*this, screens::presentationScreen());
    // Every device pixel of the screen gets one of the picture's.
    m_picture = loadStretched(picture::resolve(appState().config.imageaddr),
                              picture::devicePixels(size(), devicePixelRatioF()));
}

void BackgroundWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With WA_OpaquePaintEvent the window is not cleared before painting, so even without a
    // picture every pixel is filled, here with white.
    if (m_picture.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(rect(), m_picture);
}

void BackgroundWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        accept();
}

void BackgroundWindow::keyPressEvent(QKeyEvent* event)
{
    if (clicker::keyAction(clicker::KeyWindow::Background, *event) == clicker::KeyAction::Close)
        reject();
    else
        QDialog::keyPressEvent(event);
}

void openBackgroundWindow()
{
    BackgroundWindow window;
    window.exec();
}

} // namespace settings
