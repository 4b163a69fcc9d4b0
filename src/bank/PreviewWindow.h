#pragma once
// Full-screen preview of the bank's pictures, paged in the question list's
// order with buttons, the Left and Right arrow keys and a clicker's PageUp and
// PageDown, zoomed by a tenth per step and dragged with the mouse; on a
// touch screen pinched, dragged and swiped with the fingers. It reads the
// list, never the database.

#include "pictures/PicturePrefetch.h"

#include <QDateTime>
#include <QDialog>
#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class BankPage;
class PictureBox;
class PictureTouch;

namespace bank {

void openPreview(BankPage* page);                // button 预览题目
void openPreviewFromDoubleClick(BankPage* page); // double-click on a row

// Places of the window's controls on a screen of the given size.
struct PreviewLayout {
    QRect frame;    // 外形框1
    QRect titleBar; // 图片框_标题栏
    QRect picture;  // 图片框1
    QRect close;    // 超级按钮_关闭
    QRect zoomIn;   // 超级按钮_查看_放大
    QRect zoomOut;  // 超级按钮_查看_缩小
    QRect previous; // 超级按钮_查看_上一题
    QRect next;     // 超级按钮_查看_下一题
};
PreviewLayout previewLayout(const QSize& screen);

// One zoom step on the picture box's size, truncated to whole pixels.
QSize zoomedIn(const QSize& size);
QSize zoomedOut(const QSize& size);

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the picture of appState().imageToShow; rowPath gives the stored
    // path of a row of the question list when paging.
    PreviewWindow(int rowCount, int currentRow, std::function<QString(int)> rowPath);
    ~PreviewWindow() override;

    void previewPrevious();
    void previewNext();
    void previewZoomIn();
    void previewZoomOut();

    int previewIndex() const { return m_index; }
    int zoomSteps() const { return m_zoomSteps; }
    PictureBox* pictureBox() const { return m_picture; }
    // Files held decoded or being decoded for the current box size: the
    // picture shown and those a step away.
    QStringList prefetchedPaths() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The file as it was before its decode began: a picture decoded ahead is
    // shown only while its file still looks the same.
    struct FileStamp {
        qint64 size = -1;
        QDateTime modified;
        static FileStamp of(const QString& path);
        bool operator==(const FileStamp&) const = default;
    };
    struct Held {
        picture::PendingPicture picture;
        FileStamp stamp;
    };

    void showRow(int row);
    void showPicture(const QString& path);
    // Decodes the rows beside the current one in the background, keeping the
    // picture on show for paging back, and drops the rest.
    void prefetchAround(int row);
    bool dragPicture(QEvent* event);
    void touchedPicture(bool resized);

    std::function<QString(int)> m_rowPath;
    int m_count;
    int m_index;
    int m_zoomSteps = 0;  // zoom-in steps not yet undone, counted per opening
    QSize m_unzoomedSize; // the picture box before the first of those steps
    QRect m_fitted;       // the picture box at its layout place and size
    // A finger has moved the box from its place: the last zoom-out step
    // puts it back there.
    bool m_movedByFinger = false;
    QWidget* m_frame = nullptr;
    PictureBox* m_picture = nullptr;
    PictureTouch* m_touch = nullptr;
    picture::Prefetcher m_prefetcher;
    std::vector<Held> m_cache; // at most 3, keyed by path and box size
    bool m_keysTaken = false;
    bool m_dragging = false;
    QPoint m_dragStartMouse; // in the frame's coordinates
    QPoint m_dragStartBox;
};

} // namespace bank
