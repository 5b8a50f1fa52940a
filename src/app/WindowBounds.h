#pragma once
// The bounds and state of a top-level window as the configuration file keeps
// them (section "Windows", keys form name + "_Left", "_Top", "_Width",
// "_Height", "_State"), and the rule that brings a window saved on a monitor
// that is gone back on screen. Plain values; the main window applies them.
// UI thread.
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace orv {

class TIniFile;

enum class TWindowState : int { Normal = 0, Minimized = 1, Maximized = 2 };

struct TWindowBounds {
    QRect Rect;
    TWindowState State = TWindowState::Normal;
    bool operator==(const TWindowBounds&) const = default;
};

// Each value read with the current one as its default; a state outside
// 0..2 and a width or height below 1 keep the current value.
TWindowBounds ReadWindowBounds(const TIniFile& ini, const QString& formName, const TWindowBounds& current);
void WriteWindowBounds(TIniFile& ini, const QString& formName, const TWindowBounds& bounds);

// The window's top-left corner: kept when the window meets some monitor
// shrunk by 10 pixels on each side; otherwise 100, 100 from the primary
// monitor's top-left corner (from 0, 0 without one). The size never changes.
QPoint PlaceOnScreen(const QRect& window, const QList<QRect>& screens, const std::optional<QRect>& primary);

} // namespace orv
