/*
 * Lays out a tab bar along the top of the widget and paints a tab widget's frame below it, leaving
 * the area inside the frame to the controls placed there.
 */
#include "editor/tabcontrol.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace varnel::editor {

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_tabBar(new QTabBar(this))
{
    m_tabBar->setObjectName(QStringLiteral("TabControl1Tabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->setElideMode(Qt::ElideNone);
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the bar, so each resize must place it.
    m_tabBar->setGeometry(0, 0, width(), m_tabBar->sizeHint().height());
}

void TabControl::paintEvent(QPaintEvent*)
{
    // The pane frame under the tabs, drawn as the style draws a tab widget's.
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option.shape = m_tabBar->shape();
    option.tabBarSize = m_tabBar->sizeHint();
    option.tabBarRect = m_tabBar->geometry();
    // The frame starts one line width above the bar's lower edge, so the two overlap: with a bar
    // 30 high and a width of 1, at 29.
    option.rect = rect().adjusted(0, m_tabBar->height() - option.lineWidth, 0, 0);
    option.selectedTabRect = m_tabBar->tabRect(m_tabBar->currentIndex());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

} // namespace varnel::editor
