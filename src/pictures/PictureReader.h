#pragma once
// The one way pictures are read: question pictures in the viewer and the
// preview, the background window and the Settings page's preview. Only
// regular files are opened, only a bounded head and tail of a file are
// looked at before its headers pass (a large file is decoded from disk, never
// read whole), and a file whose header claims more than its bytes can hold,
// or more memory than one picture may take, is refused before anything is
// allocated. A refused or broken file gives a null image.
//
// A picture comes out the way a photo viewer shows it: turned as its EXIF
// orientation says (a phone photo stores its pixels as the sensor saw them),
// and every size here, asked for or given back, is of the turned picture.

#include <QImage>
#include <QRect>
#include <QSize>

class QIODevice;

namespace picture {

// Sets the decoder's memory budget for the whole process. Called once at
// start-up, before any picture is read and before any worker thread starts:
// Qt's allocation limit is one setting shared by every decode on every thread.
void setUpReader();

// How a picture is wanted at size.
enum class Fit {
    Natural,   // its own size (size unused)
    Shown,     // the display rule: natural size, or scaled down uniformly to fit size;
               // natural size for an empty size
    Stretched, // exactly size, aspect ratio not kept
    Corner,    // natural size, only its part within size from the top left corner
};

// Reads the file at path. natural receives the picture's own size (left
// alone when the image is null). Safe on any thread: it touches no widget.
QImage readPicture(const QString& path, Fit fit, const QSize& size = QSize(), QSize* natural = nullptr);
// The same from an open, random-access device (read from its start).
QImage readPicture(QIODevice* device, Fit fit, const QSize& size = QSize(), QSize* natural = nullptr);

// The format ("jpeg", "png", "bmp", ...) of the file at path when it passes
// every check readPicture makes before decoding; empty when it would be
// refused. Reads only the headers and the end, never the whole picture.
QByteArray checkedFormat(const QString& path);

// The rectangle the display rule gives a picture of imageSize in boxSize.
QRect displayRect(const QSize& imageSize, const QSize& boxSize);

} // namespace picture
