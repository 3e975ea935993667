#pragma once
// Rendering a tone script as the generator's script runner plays it: line by line with
// the generator's reading rules, each tone or sweep line written into the main window's
// fields (with their change handlers) and started with Loop off, delays as silence.

#include "render.h"
#include "scriptcursor.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The main window's settings that a script leaves alone.
struct ScriptOutput {
    std::string FSList = "22050";   // bandwidth text; the sample rate is twice it
    std::int32_t WaveForm = 0;      // 0 sine, 1 square, 2 triangle
    std::int32_t Quantization = 16; // 16, or 8 bits
    bool chkPositiveOffset = false;
};

// A line whose command word is no command; the message is the generator's own.
class ScriptCommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plays the script from `cursor` into `sink` until an end or a repeat line, as the
// generator would play it with `output` set in its window: every tone or sweep line is
// a fresh start of the engine with Loop off and exactly SamplesPerTone samples, the
// engine state (its held sample included) going on from line to line; a delay of N
// seconds is N seconds of the zero line (nothing for 0 or less); pause and rem lines
// are skipped.
//
// Throws ScriptCommandError for a line that is no command (a missing end included),
// ConversionError for a delay that is no whole number or a level text the level field
// refuses (such as "50.5"), FileError when the script cannot be read.
void renderScript(GeneratorScriptCursor& cursor, const ScriptOutput& output, SampleSink& sink);
