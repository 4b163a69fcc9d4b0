#pragma once
// The Settings page's background preview: the picture at its natural size
// from the top left corner, repeated across and down the box, so a large
// picture shows only its top left part.

#include <QFrame>
#include <QImage>
#include <QPixmap>

class TiledPicture : public QFrame {
    Q_OBJECT
public:
    explicit TiledPicture(QWidget* parent = nullptr);

    // Loads the file (already resolved); a missing file or one that is not a
    // picture leaves the box empty.
    void loadPicture(const QString& path);
    // The decoded part of the picture (only what the box can show); null when empty.
    const QImage& tile() const { return m_tile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_tile;
    QPixmap m_pixmap;
};
