#include "widgets/DesignScale.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace designscale {
namespace {
// Kept on each widget, so a widget carries its own design numbers wherever
// it is and nothing outlives it.
const char* const kDesignRect = "designscale_rect";
const char* const kDesignFont = "designscale_font";
const char* const kDesignRowHeight = "designscale_rowheight";
const char* const kFactor = "designscale_factor";

// The first value taken is the design's; later ones are scaled results.
void keepDesign(QWidget* widget, const char* key, const QVariant& current)
{
    if (!widget->property(key).isValid())
        widget->setProperty(key, current);
}

// Placed by its parent's layout (the pages of a stack): the layout follows.
bool placedByLayout(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(widget) >= 0;
}

// Widgets that place their own inner parts (scroll bars, a list's viewport,
// a combo box's editor) from their size and font.
bool placesItsOwnParts(const QWidget* widget)
{
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget);
}

// A table's columns are cut in design pixels too; a column the teacher has
// widened keeps its share.
void scaleTable(QTableView* table, double factor)
{
    const double before = table->property(kFactor).isValid() ? table->property(kFactor).toDouble() : 1.0;
    table->setProperty(kFactor, factor);
    QHeaderView* columns = table->horizontalHeader();
    if (before != factor)
        for (int i = 0; i < columns->count(); ++i)
            columns->resizeSection(i, int(std::lround(columns->sectionSize(i) * factor / before)));
    QHeaderView* rows = table->verticalHeader();
    rows->setDefaultSectionSize(qMax(1, int(std::lround(rows->property(kDesignRowHeight).toInt() * factor))));
}

// Calls visit for widget and the widgets it holds that are scaled with it.
template <class Visit> void forTree(QWidget* widget, const Visit& visit)
{
    visit(widget);
    if (placesItsOwnParts(widget))
        return;
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            forTree(w, visit);
}

bool scalesPlace(const QWidget* widget)
{
    return !widget->isWindow() && !placedByLayout(widget);
}

// A window's font is what its texts without a font of their own inherit.
bool scalesFont(const QWidget* widget)
{
    return widget->isWindow() || widget->testAttribute(Qt::WA_SetFont);
}
} // namespace

double fitFactor(const QSize& design, const QSize& available)
{
    if (available.isEmpty() || design.isEmpty())
        return 1.0;
    return qMin(1.0, qMin(double(available.width()) / design.width(), double(available.height()) / design.height()));
}

QRect scaled(const QRect& design, double factor)
{
    const auto at = [factor](int v) { return int(std::lround(v * factor)); };
    const int left = at(design.x());
    const int top = at(design.y());
    return QRect(left, top, at(design.x() + design.width()) - left, at(design.y() + design.height()) - top);
}

QSize scaled(const QSize& design, double factor)
{
    return scaled(QRect(QPoint(0, 0), design), factor).size();
}

QFont scaled(const QFont& design, double factor)
{
    QFont font = design;
    if (factor == 1.0)
        return font;
    if (design.pixelSize() > 0)
        font.setPixelSize(qMax(1, int(std::floor(design.pixelSize() * factor + 1e-6))));
    else if (design.pointSizeF() > 0)
        font.setPointSizeF(design.pointSizeF() * factor);
    return font;
}

void apply(QWidget* widget, double factor)
{
    if (widget->isWindow())
        widget->setProperty(kFactor, factor);
    // Every design number is taken before anything changes: a text that
    // inherits part of its font would otherwise take its parent's new size.
    forTree(widget, [](QWidget* w) {
        if (scalesPlace(w))
            keepDesign(w, kDesignRect, w->geometry());
        if (scalesFont(w))
            keepDesign(w, kDesignFont, w->font());
        if (auto* table = qobject_cast<QTableView*>(w))
            keepDesign(table->verticalHeader(), kDesignRowHeight, table->verticalHeader()->defaultSectionSize());
    });
    forTree(widget, [factor](QWidget* w) {
        if (const QVariant place = w->property(kDesignRect); place.isValid())
            w->setGeometry(scaled(place.toRect(), factor));
        if (const QVariant font = w->property(kDesignFont); font.isValid())
            w->setFont(scaled(font.value<QFont>(), factor));
        if (auto* table = qobject_cast<QTableView*>(w))
            scaleTable(table, factor);
    });
}

double factorOf(const QWidget* widget)
{
    const QVariant factor = widget->window()->property(kFactor);
    return factor.isValid() ? factor.toDouble() : 1.0;
}

} // namespace designscale
