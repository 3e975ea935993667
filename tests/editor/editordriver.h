/*
 * Free functions that act on a form passed in and keep no state of their own. Input goes through
 * the form's public controls, and the reading functions return plain records and caption lists
 * that a test can compare with what it entered.
 */
#pragma once
// Drives the editor window as a user would: picks commands, switches tabs, types values.

#include "editor/mainwindow.h"
#include "editor/tabcontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTabBar>

inline QTabBar* tabsOf(varnel::editor::TMainForm& form)
{
    return form.TabControl1->tabBar();
}

// The user picks `command` in the selector (a program write would run nothing).
inline void chooseCommand(varnel::editor::TMainForm& form, int command)
{
    form.Command->setCurrentIndex(command);
    // Setting the index does not emit activated, so it is emitted by hand, and only after the
    // index has changed, so that a handler reading the selector sees the new command.
    emit form.Command->activated(command);
}

inline void switchToLine(varnel::editor::TMainForm& form, int line)
{
    tabsOf(form)->setCurrentIndex(line);
}

inline void enterLine(varnel::editor::TMainForm& form, const varnel::editor::MemoryRecord& record)
{
    // Comes first, so that whatever the command's handler does to the other controls is over
    // before the values go in.
    chooseCommand(form, record.Command);
    form.fInit->setText(QString::fromStdString(record.InitFreq));
    form.fFinal->setText(QString::fromStdString(record.FinalFreq));
    form.Duration->setText(QString::fromStdString(record.Duration));
    form.Amplitude->setText(QString::fromStdString(record.Amplitude));
    form.Logarithmic->setChecked(record.Logarithmic);
    form.PulsedOn->setChecked(record.PulsedOn);
    form.Pulses->setText(QString::fromStdString(record.Pulses));
    form.DutyCycle->setText(QString::fromStdString(record.DutyCycle));
}

// Lines 1 to n from `records`, entered through the controls.
inline void enterScript(varnel::editor::TMainForm& form,
                        const QList<varnel::editor::MemoryRecord>& records)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        // The first record goes into the line already shown, so three records add two lines.
        if (i > 0)
            form.AddLine1Click();
        enterLine(form, records[i]);
    }
}

// The record the controls show now.
inline varnel::editor::MemoryRecord shownRecord(const varnel::editor::TMainForm& form)
{
    // Filled by position: the order must match the fields of MemoryRecord, and two swapped texts
    // would still compile.
    return {form.Command->currentIndex(),         form.fInit->text().toStdString(),
            form.fFinal->text().toStdString(),    form.Duration->text().toStdString(),
            form.Amplitude->text().toStdString(), form.Logarithmic->isChecked(),
            form.PulsedOn->isChecked(),           form.Pulses->text().toStdString(),
            form.DutyCycle->text().toStdString()};
}

inline QStringList tabCaptions(varnel::editor::TMainForm& form)
{
    QStringList captions;
    for (int i = 0; i < tabsOf(form)->count(); ++i)
        captions << tabsOf(form)->tabText(i);
    return captions;
}

inline QStringList deleteEntries(varnel::editor::TMainForm& form)
{
    QStringList captions;
    // Follows the menu's order, and a separator would count as an entry too.
    for (const QAction* entry : form.DeleteLine1->actions())
        captions << entry->text();
    return captions;
}

inline QStringList numberedCaptions(int count)
{
    QStringList captions;
    for (int number = 1; number <= count; ++number)
        captions << QStringLiteral("Line %1").arg(number);
    return captions;
}
