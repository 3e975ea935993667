#pragma once
// The generator's pictures, drawn at run time so that they stay sharp and need no
// binary files: the three wave form pictures of the wave form list, the program icon
// and the start splash picture.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace varnel::resources {

// Wave form number: 0 sine ("SINE"), 1 square ("SQUARE"), 2 triangle ("TRIANGULAR").
inline constexpr int kWaveFormPictureSize = 16;

// A 16 x 16 oscilloscope screen: black ground, dark green axes and one period of the
// wave as a bright green trace. An unknown number gives an empty screen.
QImage waveFormPicture(int waveForm);

// The program icon at the given edge length in pixels.
QPixmap programIconPixmap(int size);
// The program icon in the usual sizes.
QIcon programIcon();

// The 500 x 300 splash picture: product name and major version in large blue
// lettering with a small program icon. The ground is fully transparent, so that only
// the lettering and the icon show on the desktop.
QImage splashPicture();

} // namespace varnel::resources
