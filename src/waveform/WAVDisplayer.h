#pragma once
// TWAVDisplayer: the waveform control of the main window. It owns the
// display's logic (TWAVDisplayCore: lists, view, selection, playback, the
// mouse state machine), the painter of its two images, the small scroll bar
// and the 40 ms play timer; it turns Qt events into calls on the core and
// shows pieces of the painter's composite. The main window listens to the
// core's events. UI thread.
#include "waveform/WAVDisplayCore.h"
#include "waveform/WaveformPainter.h"
#include <QTimer>
#include <QWidget>
#include <functional>

namespace orv {

class TMiniScrollBar;

class TWAVDisplayer : public QWidget {
    Q_OBJECT
public:
    explicit TWAVDisplayer(QWidget* parent = nullptr);
    ~TWAVDisplayer() override;

    TWAVDisplayCore& Core() { return FCore; }
    TWaveformPainter& Painter() { return FPainter; }
    TMiniScrollBar& ScrollBar() { return *FScrollBar; }
    QTimer& PlayTimer() { return FPlayTimer; }

    // Raised for a context-menu request the selection mode allows.
    std::function<void(const QPoint& globalPos)> OnContextMenu;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TWAVDisplayCore FCore;
    TWaveformPainter FPainter;
    TMiniScrollBar* FScrollBar;
    QTimer FPlayTimer;
};

} // namespace orv
