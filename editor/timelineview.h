#pragma once
// The script's timeline beside the editor: what the generator's runner will do with the
// lines being edited, as a picture (time left to right, frequency on a logarithmic
// axis) and the total time. A window of its own, opened from the View menu, because the
// editor's window keeps its fixed size and layout.

#include "scriptplay/timeline.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace varnel::editor {

// Each tone a horizontal bar (hatched when pulsed), each sweep a line from its start to
// its end frequency (a curve for a linear sweep on the logarithmic axis), delays as
// gaps, pauses as dashed markers, a repeat as an arrow back, the runner's errors in red;
// the selected line's time span is shaded.
class TimelinePicture : public QWidget {
public:
    explicit TimelinePicture(QWidget* parent = nullptr);

    // `selectedLine` is a line number of the script file (0: none).
    void setTimeline(timeline::Timeline timeline, int selectedLine);

    QSize sizeHint() const override { return {560, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    timeline::Timeline m_timeline;
    int m_selectedLine = 0;
};

class TimelineWindow : public QWidget {
public:
    // Starts with the generator's output settings `assumed`, which the lists here can
    // change.
    explicit TimelineWindow(const timeline::TimelineOutput& assumed = {},
                            QWidget* parent = nullptr);

    // The timeline of the script that these editor lines make, with the editor's line
    // `selected` (0-based) highlighted, under the output settings chosen here.
    void showScript(std::vector<script::ScriptLineValues> lines, int selected);

    TimelinePicture* Picture;
    QComboBox* FSList;
    QComboBox* cboSoundQuality;
    QComboBox* BufferSizeEdit;
    QComboBox* Buffers;
    QCheckBox* chkExactLength;
    QLabel* lblTotal;
    QLabel* lblAssumed;
    QLabel* lblLine;

private:
    timeline::TimelineOutput output() const;
    void refresh();

    std::vector<script::ScriptLineValues> m_lines;
    int m_selected = 0;
};

} // namespace varnel::editor
