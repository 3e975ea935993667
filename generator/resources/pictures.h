#pragma once
// The generator's pictures, drawn at run time so that they stay sharp and need no
// binary files: the wave form pictures of the wave form list, the program icon
// and the start splash picture.

#include "generator/engine/waveform.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace varnel::resources {

inline constexpr int kWaveFormPictureSize = 16;

// A 16 x 16 oscilloscope screen ("SINE", "SQUARE", "TRIANGULAR", and one for each
// noise): black ground, dark green axes and one period of the wave, or a stretch of
// the noise, as a bright green trace.
QImage waveFormPicture(engine::WaveForm waveForm);

// The program icon at the given edge length in pixels.
QPixmap programIconPixmap(int size);
// The program icon in the usual sizes.
QIcon programIcon();

// The 500 x 300 splash picture: product name and major version in large blue
// lettering with a small program icon. The ground is fully transparent, so that only
// the lettering and the icon show on the desktop.
QImage splashPicture();

} // namespace varnel::resources
