/*
 * Draws a combo box's items through one owner-supplied function on two paths: the delegate paints
 * the rows of the open list, paintEvent the current item in the closed box. Both set brush, pen
 * and font state first and share the list's m_itemHeight. Until setDrawItem has supplied a
 * function, rows stay unpainted and the closed box shows only its frame.
 */
#include "generator/shell/waveformlist.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace varnel::shell {

class WaveFormDelegate : public QAbstractItemDelegate {
public:
    explicit WaveFormDelegate(WaveFormList* list) : QAbstractItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (!m_list->m_drawItem)
            return;
        // The view's painter serves other rows too, so its state is restored afterwards. The row
        // is not filled here; the draw function gets the background colour as the brush.
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->setBrush(selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        m_list->m_drawItem(*painter, index.row(), option.rect);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {m_list->width(), m_list->m_itemHeight};
    }

private:
    WaveFormList* m_list;
};

WaveFormList::WaveFormList(int itemHeight, QWidget* parent)
    : QComboBox(parent), m_itemHeight(itemHeight)
{
    setItemDelegate(new WaveFormDelegate(this));
}

void WaveFormList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // initStyleOption has filled in the item's own text and icon; emptied, they cannot appear
    // under the owner's drawing.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!m_drawItem || currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.save();
    // An item taller than the field would otherwise spill over the frame.
    painter.setClipRect(field);
    const bool focused = hasFocus();
    painter.setBrush(focused ? palette().highlight() : palette().base());
    painter.setPen(focused ? palette().highlightedText().color() : palette().text().color());
    // The item is drawn from the field's top edge, as in the open list.
    QRect rect = field;
    // Centres the item: 24 high in a field of 18 starts 3 above it. setTop moves only the top edge
    // and so changes the height, which is why setHeight follows.
    rect.setTop(field.top() + (field.height() - m_itemHeight) / 2);
    rect.setHeight(m_itemHeight);
    painter.fillRect(field, painter.brush());
    m_drawItem(painter, currentIndex(), rect);
    painter.restore();
}

} // namespace varnel::shell
