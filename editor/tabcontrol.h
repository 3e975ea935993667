#pragma once
// A tab strip that fills its parent and carries the controls below its tabs: the tabs
// only select what the controls show, they do not switch pages.

#include <QWidget>

class QTabBar;

namespace varnel::editor {

class TabControl : public QWidget {
    Q_OBJECT

public:
    explicit TabControl(QWidget* parent = nullptr);

    QTabBar* tabBar() const { return m_tabBar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* m_tabBar;
};

} // namespace varnel::editor
