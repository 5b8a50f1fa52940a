#pragma once
// Keyboard shortcut codes as configuration files store them: a 16-bit value
// holding a Windows virtual-key code in the low byte plus modifier bits
// (Shift 0x2000, Ctrl 0x4000, Alt 0x8000; 0 means no shortcut), so files
// written by any earlier version keep their meaning. This file converts those
// codes to Qt keys and to the text form of stored files ("Ctrl+S", "F1",
// "Shift+PgDn"). Qt keys and modifiers are plain ints (Qt::Key and
// Qt::KeyboardModifiers values) so that no Qt Gui type is needed here.
// Pure functions over constant tables: usable from any thread.
#include <QString>
#include <cstdint>

namespace orv {

using TShortCut = uint16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Virtual-key code and modifier bits; bits 0x0100-0x1000 are never set in a
// valid code.
constexpr TShortCut MakeShortCut(uint8_t virtualKey, TShortCut modifiers = 0)
{
    return TShortCut(virtualKey | (modifiers & (scShift | scCtrl | scAlt)));
}

// The printed form, modifiers first in the order "Ctrl+", "Shift+", "Alt+".
// 0 and codes whose key has no name give an empty text.
QString ShortCutToText(TShortCut shortCut);

// Reads the stored or typed form: modifier prefixes in any order and letter
// case ("Ctrl+", "Shift+", "Alt+"), then one key name: the stored file names
// ("BkSp", "Esc", "PgUp", "Ins", "Del", "Num 5", ...), Qt's names
// ("Backspace", "Escape", "PgDown", "PageUp", "Insert", "Delete", "Return",
// ...), a letter, digit or punctuation character, or "F1"-"F24". Anything
// else gives 0.
TShortCut TextToShortCut(QStringView text);

// Virtual-key code to Qt key. Keypad keys give the key and set
// Qt::KeypadModifier in *keypadModifier when it is given. 0 when the code
// has no Qt key.
int VirtualKeyToQtKey(int virtualKey, int* keypadModifier = nullptr);
// Qt key (and its modifiers, for the keypad) to a virtual-key code. Shifted
// US-layout symbols ("!", ":", "{") give the key that produces them. 0 when
// the key has no virtual-key code.
int QtKeyToVirtualKey(int qtKey, int qtModifiers = 0);

// Whole shortcut to a Qt key combination (key | modifiers, as
// QKeyCombination::toCombined gives it); 0 for none or an unmapped key.
int ShortCutToQtKey(TShortCut shortCut);
// Qt key combination (key | modifiers) to a stored code; 0 when the key has
// no virtual-key code. A shifted symbol key adds the Shift bit.
TShortCut QtKeyToShortCut(int qtKeyCombination);

} // namespace orv
