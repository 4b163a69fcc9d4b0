#pragma once
// Full-screen background picture, opened from the Draw page: the configured
// picture stretched over the class's screen, white without one. A left click,
// Esc or a clicker's PageDown or PageUp closes it.

#include <QDialog>
#include <QImage>

namespace settings {

class BackgroundWindow : public QDialog {
    Q_OBJECT
public:
    BackgroundWindow();
    const QImage& picture() const { return m_picture; } // null when white

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_picture;
};

// Opens the window modally; returns when it has been closed.
void openBackgroundWindow();

// The picture decoded straight at size, aspect ratio not kept; null when the
// file is missing, not a picture, or refused by the picture reader.
QImage loadStretched(const QString& path, const QSize& size);

} // namespace settings
