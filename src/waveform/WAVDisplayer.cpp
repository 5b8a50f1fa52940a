#include "waveform/WAVDisplayer.h"
#include "waveform/MiniScrollBar.h"
#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace orv {

namespace {
unsigned Buttons(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? mbLeft : 0u) | (b & Qt::RightButton ? mbRight : 0u)
        | (b & Qt::MiddleButton ? mbMiddle : 0u);
}
TMouseButton Button(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbNone;
    }
}
unsigned Mods(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? kmShift : 0u) | (m & Qt::AltModifier ? kmAlt : 0u)
        | (m & Qt::ControlModifier ? kmCtrl : 0u);
}
int Floor(qreal v) { return int(std::floor(v)); }
} // namespace

TWAVDisplayer::TWAVDisplayer(QWidget* parent) : QWidget(parent), FPainter(FCore)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    FScrollBar = new TMiniScrollBar(FCore.ScrollBar(), this);
    FScrollBar->OnChange.Connect([this] { FCore.ScrollBarChanged(); });
    FConnections += FCore.OnRangesChanged.Connect([this] { FPainter.RangesChanged(); });
    FConnections += FCore.OnUpdateView.Connect([this](int flags) {
        FPainter.UpdateView(flags);
        repaint();
    });
    FConnections += FCore.OnPointerShape.Connect([this](TPointerShape s) {
        switch (s) {
        case TPointerShape::Arrow: setCursor(Qt::ArrowCursor); break;
        case TPointerShape::IBeam: setCursor(Qt::IBeamCursor); break;
        case TPointerShape::SplitH: setCursor(Qt::SplitHCursor); break;
        case TPointerShape::PointingHand: setCursor(Qt::PointingHandCursor); break;
        }
    });
    // Works on X11; native Wayland ignores it, and the core already uses x.
    FConnections += FCore.OnWarpPointer.Connect(
        [this](int x) { QCursor::setPos(mapToGlobal(QPoint(x, mapFromGlobal(QCursor::pos()).y()))); });
    FConnections += FCore.OnScrollBarUpdate.Connect([this] { FScrollBar->update(); });
}

TWAVDisplayer::~TWAVDisplayer() = default;

bool TWAVDisplayer::event(QEvent* e)
{
    // No release arrives after a lost grab: end the drag here.
    if (e->type() == QEvent::UngrabMouse)
        FCore.MouseGrabLost();
    return QWidget::event(e);
}

void TWAVDisplayer::paintEvent(QPaintEvent* e)
{
    const QImage& img = FPainter.Composite();
    if (img.width() != width() || img.height() != height() - FScrollBar->height())
        FPainter.UpdateView(uvWaveFull);
    QPainter p(this);
    const QRect r = e->rect() & FPainter.Composite().rect();
    p.drawImage(r.topLeft(), FPainter.Composite(), r);
}

void TWAVDisplayer::resizeEvent(QResizeEvent*)
{
    FCore.SetClientSize(width(), height());
    FScrollBar->setGeometry(0, height() - FScrollBar->height(), width(), FScrollBar->height());
    FPainter.UpdateView(uvWaveFull);
}

void TWAVDisplayer::mousePressEvent(QMouseEvent* e)
{
    FCore.MouseDown(Floor(e->position().x()), Floor(e->position().y()), Button(e->button()), Buttons(e->buttons()),
                    Mods(e->modifiers()));
}

void TWAVDisplayer::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double-click is not a press.
    if (e->button() == Qt::LeftButton)
        FCore.DoubleClick(Floor(e->position().x()), Floor(e->position().y()), Mods(e->modifiers()));
}

void TWAVDisplayer::mouseMoveEvent(QMouseEvent* e)
{
    FCore.MouseMove(Floor(e->position().x()), Floor(e->position().y()), Buttons(e->buttons()), Mods(e->modifiers()));
}

void TWAVDisplayer::mouseReleaseEvent(QMouseEvent* e)
{
    FCore.MouseUp(Floor(e->position().x()), Floor(e->position().y()), Button(e->button()), Buttons(e->buttons()),
                  Mods(e->modifiers()));
}

void TWAVDisplayer::wheelEvent(QWheelEvent* e)
{
    // With Alt held, X11 reports the vertical wheel as horizontal movement;
    // the core takes both parts and decides.
    FCore.WheelAngleDelta(e->angleDelta().x(), e->angleDelta().y(), Floor(e->position().x()), Mods(e->modifiers()),
                          Buttons(e->buttons()));
    e->accept();
}

void TWAVDisplayer::focusOutEvent(QFocusEvent* e)
{
    // The window handing the focus to another control (the editor, when a
    // press selects a subtitle) leaves the mouse with the drag; only the
    // window losing it, or a popup, ends the drag.
    if (FCore.MouseIsDown()
        && (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason))
        FCore.MouseGrabLost();
    QWidget::focusOutEvent(e);
}

void TWAVDisplayer::contextMenuEvent(QContextMenuEvent* e)
{
    if (!FCore.ContextMenuAllowed(Mods(e->modifiers())) || !OnContextMenu.HasListeners()) {
        e->ignore();
        return;
    }
    OnContextMenu(e->globalPos());
    e->accept();
}

} // namespace orv
