#pragma once
// TWaveformColors: the six user colours of the waveform display, in the
// configuration's 0x00BBGGRR form (red in the low byte), with the defaults of
// the configuration keys WavColorsWC .. WavColorsCC. The main window copies
// the configured values in; the painter converts them once per redraw.
#include <QRgb>
#include <cstdint>

namespace orv {

struct TWaveformColors {
    uint32_t WC = 11006538;   // waveform lines: red 74, green 242, blue 167
    uint32_t WBC = 0;         // background, and the background of mark hatching
    uint32_t RC1 = 3355647;   // ranges at even positions of an editable list
    uint32_t RC2 = 16744448;  // ranges at odd positions
    uint32_t RCNE = 12632256; // every range of a list that is not editable
    uint32_t CC = 65535;      // edit cursor

    // 0x00BBGGRR to an opaque QRgb.
    static QRgb ToRgb(uint32_t bgr)
    {
        return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
};

// Fixed colours of the drawing, 0x00BBGGRR like the user colours.
namespace wfc {
constexpr uint32_t ZeroLine = 0x518B0A;
constexpr uint32_t RulerBackground = 0x514741;
constexpr uint32_t RulerBorder = 0xBEB5AE;
constexpr uint32_t RulerText = 0xE0E0E0;
constexpr uint32_t RulerShadow = 0x000000;
constexpr uint32_t Empty = 0x808080;
constexpr uint32_t SceneChange = 0x36C9FF;
constexpr uint32_t MinBlank = 0xFFFFFF;
} // namespace wfc

} // namespace orv
