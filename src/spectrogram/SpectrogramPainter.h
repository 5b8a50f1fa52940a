#pragma once
// Drawing a page of a spectrogram from its cache: the waveform area's
// columns as times, frequencies from 0 Hz at the bottom to half the sample
// rate at the top, values through the magma colour map. Each pixel shows the
// strongest value of the columns and rows it covers: of the columns when the
// page spans up to 32,768 of them (one read), else of the overview's, and
// when even those are more, of up to four evenly spread across the pixel.
// Any thread; the reader is used only by the calling thread meanwhile.
#include "spectrogram/SpectrogramFile.h"
#include <QImage>
#include <QRgb>

namespace orv {

// The magma colour map: 0 darkest, 255 brightest.
QRgb SpectrogramColour(uint8_t value);

struct TSpectrogramPage {
    double StartMs = 0;      // time at x = 0
    double MsPerPixel = 10;  // > 0
    int Top = 0;             // rows [Top, Top + Height) of the image
    int Height = 0;
};

// Paints columns [x0, x1) of `image` (RGB32). Throws TStreamReadError when
// the cache cannot be read.
void DrawSpectrogram(TSpectrogramReader& reader, QImage& image, int x0, int x1, const TSpectrogramPage& page);

} // namespace orv
