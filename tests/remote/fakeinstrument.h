#pragma once
// A stateful stand-in for the generator's window and its script runs: fields as texts, check marks,
// the wave form and channels, and an output that plays until told otherwise. It keeps the window's
// range check for the constant frequency (0 < f < 11025 at its rate) so that the refusal's path can
// be seen.

#include "generator/remote/commands.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace varnel::remote::testing {

class FakeInstrument : public Instrument, public ScriptControl {
public:
    std::map<Field, std::string> fields = {{Field::Frequency, "1000"},
                                           {Field::InitialFrequency, "100"},
                                           {Field::FinalFrequency, "10000"},
                                           {Field::Duration, "3"},
                                           {Field::Level, "100"},
                                           {Field::Pulses, "0"},
                                           {Field::DutyCycle, "50"}};
    std::map<Switch, bool> switches = {{Switch::Loop, true},
                                       {Switch::Logarithmic, true},
                                       {Switch::Pulsed, false},
                                       {Switch::SweepPage, false}};
    engine::WaveForm form = engine::WaveForm::Sine;
    engine::OutputChannels outputChannels = engine::OutputChannels::Mono;
    bool active = false;
    bool running = false;
    int onOffPresses = 0;
    int resets = 0;
    std::vector<std::string> scriptsRun;
    std::vector<std::string> existingFiles = {"/bench/two.vns"};

    std::string fieldText(Field field) const override { return fields.at(field); }
    void enterField(Field field, const std::string& text) override { fields[field] = text; }
    bool switchOn(Switch which) const override { return switches.at(which); }
    void setSwitch(Switch which, bool on) override { switches[which] = on; }
    engine::WaveForm waveForm() const override { return form; }
    void chooseWaveForm(engine::WaveForm waveForm) override { form = waveForm; }
    engine::OutputChannels channels() const override { return outputChannels; }
    void chooseChannels(engine::OutputChannels channels) override { outputChannels = channels; }
    bool outputActive() const override { return active; }
    // The output plays out the silence after a tone heard to its end.
    bool tail = false;
    bool toneSounding() const override { return active && !tail; }
    void pressOnOff() override
    {
        ++onOffPresses;
        active = !active;
    }
    std::string frequencyRefusal() const override
    {
        const double f = std::stod(fields.at(Field::Frequency));
        return f > 0 && f < 11025 ? std::string() : "Frequency out of band";
    }
    void reset() override { ++resets; }
    bool scriptRunning() const override { return running; }
    bool scriptFileExists(const std::string& path) const override
    {
        for (const std::string& file : existingFiles) {
            if (file == path)
                return true;
        }
        return false;
    }
    void runScript(const std::string& path) override
    {
        scriptsRun.push_back(path);
        running = true;
    }
    void stopScript() override { running = false; }
};

} // namespace varnel::remote::testing
