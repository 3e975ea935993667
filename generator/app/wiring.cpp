/*
 * Connects the main window's signals to the script runner, its dialog and the companion windows,
 * so that control passes one way, from the window to its followers. Both functions need fully
 * built objects and belong to the start of the program, before the message loop runs. Call each
 * once: a second call would add the same connections again, and a slot would then run twice for
 * one signal.
 */
#include "generator/app/wiring.h"

#include "generator/scripts/scriptdialog.h"
#include "generator/scripts/scriptrunner.h"
#include "generator/shell/mainwindow.h"

namespace varnel::app {

using companions::TfrmFlash;
using companions::TfrmFrequencySlider;
using scriptrun::ScriptRunner;
using shell::TfrmGenerator;

void connectScriptRun(TfrmGenerator& frmGenerator, scriptrun::TfrmScript& frmScript,
                      ScriptRunner& runner)
{
    QObject::connect(&frmGenerator, &TfrmGenerator::outputFailed, &frmScript, &QWidget::hide);
    QObject::connect(&frmGenerator, &TfrmGenerator::runScriptRequested, &runner,
                     &ScriptRunner::RunScript1Click);
    QObject::connect(&frmGenerator, &TfrmGenerator::openScriptEditorRequested, &runner,
                     &ScriptRunner::OpenQuillpad1Click);
}

void connectCompanions(TfrmGenerator& frmGenerator, shell::CompanionWindows& companions,
                       shell::EndOfToneFlash flash)
{
    TfrmFlash& flashWindow = companions.frmFlash();
    TfrmFrequencySlider& slider = companions.frmFrequencySlider();
    // When the flash is skipped, a request for it simply finds no receiver.
    if (flash == shell::EndOfToneFlash::Shown)
        QObject::connect(&frmGenerator, &TfrmGenerator::flashRequested, &flashWindow,
                         &TfrmFlash::btnFlashClick);
    QObject::connect(&frmGenerator, &TfrmGenerator::sliderRangeChanged, &slider,
                     &TfrmFrequencySlider::setSliderRange);
    QObject::connect(&frmGenerator, &TfrmGenerator::sliderPositionChanged, &slider,
                     &TfrmFrequencySlider::setSliderPosition);
    QObject::connect(&frmGenerator, &TfrmGenerator::frequencySliderToggled, &slider,
                     &TfrmFrequencySlider::freqSlider1Toggled);
    // Null when there is no inhibitor to drive. The lambda keeps the bare pointer, so the
    // connection is tied to the companions.
    if (companions::ScreensaverInhibitor* screensaver = companions.screensaver())
        QObject::connect(&frmGenerator, &TfrmGenerator::screensaverConditionsChanged, &companions,
                         [screensaver](bool outputActive, bool optionChecked) {
                             screensaver->update(outputActive, optionChecked);
                         });
    // Comes after the slider's connections: a signal sent before them would reach nobody.
    frmGenerator.applyOutputRateToSlider();
}

} // namespace varnel::app
