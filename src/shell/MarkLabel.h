#pragma once
// A click label showing one of the title bar's marks, "一" (minimize) or "×"
// (close), drawn as strokes in the label's text colour. In the stand-ins for
// 新宋体 "×" comes out six pixels across and "一" a one-pixel hairline at the
// design's size; strokes make them plain whatever face is installed. The
// text stays the mark, for whoever reads it; any other text is shown as a
// label shows it.

#include "widgets/ClickLabel.h"

class MarkLabel : public ClickLabel {
    Q_OBJECT
public:
    using ClickLabel::ClickLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
