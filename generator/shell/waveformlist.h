#pragma once
// A drop-down list whose items the owner draws, in the closed box and in the open
// list alike, through one drawing function.

#include <QComboBox>

#include <functional>

namespace varnel::shell {

class WaveFormList : public QComboBox {
    Q_OBJECT

public:
    // Draws item `index` into `rect`; the painter's brush, pen and font are set for the
    // item's state (selection colours for the selected item).
    using DrawItem = std::function<void(QPainter& painter, int index, const QRect& rect)>;

    WaveFormList(int itemHeight, QWidget* parent);
    void setDrawItem(DrawItem drawItem) { m_drawItem = std::move(drawItem); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class WaveFormDelegate;
    DrawItem m_drawItem;
    int m_itemHeight;
};

} // namespace varnel::shell
