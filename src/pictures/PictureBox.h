#pragma once
// A picture box with the question display rule: a picture that fits is shown
// at its natural size and centred; a larger one is scaled down uniformly to
// fit and centred; a picture is never enlarged. White without a picture;
// a file that could not be shown says so in small grey text, with its path,
// so the teacher knows which file to put back or replace.

#include "pictures/PictureReader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QWidget>

namespace picture {
// A picture file decoded for a box of boxSize device pixels. image is null
// for a file that is missing or broken; natural is the picture's own size.
struct Decoded {
    QString path;
    QSize boxSize;
    QImage image;
    QSize natural;
    // With a null image: whether the file is not there at all (rather than
    // there but unreadable or damaged).
    bool missing = false;
};

// Decodes a picture file for display in a box of boxSize (readPicture with
// the display rule): a large JPEG is decoded directly at the size it will be
// shown. A file that is missing, not a picture, truncated or of absurd
// dimensions gives a null image. An empty boxSize decodes at natural size.
QImage loadForDisplay(const QString& path, const QSize& boxSize);
// Decodes at natural size, with the same guards.
QImage loadWhole(const QString& path);
// The same from bytes in memory; natural receives the picture's own size.
QImage decode(const QByteArray& bytes, const QSize& boxSize, QSize* natural = nullptr);
// Reads and decodes path for boxSize. Safe on any thread: it touches no widget.
Decoded decodeFile(const QString& path, const QSize& boxSize);

// The device pixels a box of logical size covers at ratio (a 2x screen has
// four for each logical one), rounded up so no pixel is left out.
QSize devicePixels(const QSize& size, qreal ratio);
} // namespace picture

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Loads path (already resolved) for the box's current size.
    void loadPicture(const QString& path);
    // The box's size in the device pixels of its screen: what its pictures
    // are decoded for, so they are as sharp as the screen allows. The display
    // rule itself works in logical pixels.
    QSize decodeSize() const;
    // Shows a picture decoded elsewhere (on a worker thread) for this box;
    // a box grown past it later decodes its file again.
    void showDecoded(const picture::Decoded& decoded);
    void setImage(const QImage& image);
    void clear();
    const QImage& image() const { return m_image; }
    QSize naturalSize() const { return m_naturalSize; }
    // Where the picture is drawn inside the box; empty without a picture.
    QRect pictureRect() const;
    // What the box says instead of a picture it could not show; empty while
    // a picture shows or none was asked for.
    QString notice() const { return m_notice; }
    // While held (fingers pinching), a box grown past its picture draws the
    // pixels it has, scaled, instead of decoding the file again for every
    // size it passes through; letting go decodes once for the size reached.
    void holdDecoding(bool hold);
    bool isDecodingHeld() const { return m_decodingHeld; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void loadMoreIfWanted();

    QString m_path;
    QImage m_image;
    QSize m_naturalSize;
    QString m_notice;
    bool m_decodingHeld = false;
};
