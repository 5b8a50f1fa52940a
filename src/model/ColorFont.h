#pragma once
// Colours (0x00BBGGRR, red in the low byte; the top byte holds an SSA alpha
// where one is kept) and the five-field font string of configuration files.
// No Qt Gui here: the windows turn TFontDesc into a QFont.
#include <QString>
#include <QByteArray>
#include <cstdint>

namespace orv {

QString ColorToSsaString(uint32_t color);
uint32_t SsaStringToColor(QStringView text);
uint32_t SwapRedBlue(uint32_t color);

// Colour as stored: a colour name ("clBlack", "clWindowText") or "$00BBGGRR".
QString ColorToString(uint32_t color);
// False when the text is neither a known name nor a hex/decimal value.
bool StringToColor(QStringView text, uint32_t& color);

struct TFontDesc {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    QString Name = QStringLiteral("Arial");
    int Size = 8;
    int Style = 0;
    int Charset = 1;
    QString Color = QStringLiteral("clWindowText"); // kept as written
    bool operator==(const TFontDesc&) const = default;
};

QString FontToString(const TFontDesc& font);
// Only a text of exactly five parts changes the font.
void StringToFont(QStringView text, TFontDesc& font);

} // namespace orv
