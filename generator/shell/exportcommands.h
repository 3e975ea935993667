#pragma once
// The File menu's export commands: the window's tone, or a tone script, written to a
// sound file by the renderer's own code, so that an export holds exactly what
// Varnel_Render writes for the same texts. The rendering runs on the UI thread in
// pieces under a progress dialog, whose event processing keeps a playing tone fed;
// it works on an engine state of its own, so the tone plays on undisturbed. A Cancel
// or a failure leaves no file and no temporary file, and an older file of the name
// stays as it was.
//
// A noise is seeded with the renderer's default seed (kDefaultNoiseSeed), so that its
// export is the same file every time, and the file `Varnel_Render --wave …` writes
// without --seed.

#include "render/render.h"
#include "render/scriptrender.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace varnel::shell {

class MessageBoxes;

struct ExportResult {
    bool cancelled = false;
    QString error;           // why no file was written, naming the file; empty otherwise
    QStringList lineReports; // errors a script plays on from, by line, as the run shows them
};

// The script's line errors, then the reason for a failure, each in the error box.
void showExportResult(MessageBoxes& messages, const ExportResult& result);

// One start of the tone as On/Off would play it with Loop off, to `target`.
ExportResult exportTone(QWidget* parent, render::ToneTexts tone, const QString& target);

// The script at `script` as Varnel_Render renders it with `output`, to `target`.
ExportResult exportScript(QWidget* parent, const render::ScriptOutput& output,
                          const QString& script, const QString& target);

} // namespace varnel::shell
