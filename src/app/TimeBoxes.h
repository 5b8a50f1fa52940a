#pragma once
// TTimeBoxes: the strip under the waveform with the selection boxes (start,
// stop, length) and the view boxes (start, end, length), and the cursor-time
// panel, which the window may place elsewhere (CursorPanel). The boxes show times in display form; a time typed into one of
// them (Enter or leaving the box) is reported as the new span, anything
// else puts the shown time back. UI thread.
#include "app/TimeSpanEdit.h"
#include "model/Signal.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orv {

class TTimeBoxes : public QWidget {
    Q_OBJECT
public:
    explicit TTimeBoxes(QWidget* parent = nullptr);

    // An empty selection (stop 0) shows zeros.
    void ShowSelection(int start, int stop);
    void ShowView(int position, int pageSize);
    void ShowCursor(int ms);
    QString CursorText() const;
    // How the boxes show and read times (the display form by default); the
    // times shown are shown again in it.
    void SetTimeFormat(TTimeFormat format);
    const TTimeFormat& TimeFormat() const { return FFormat; }
    QLabel* CursorPanel() const { return FCursor; }

    QLineEdit& SelectionBox(TSpanBox box) { return *FSelection[int(box)]; }
    QLineEdit& ViewBox(TSpanBox box) { return *FView[int(box)]; }

    TSignal<int, int> OnSelectionTyped; // (start, stop)
    TSignal<int, int> OnViewTyped;      // (start, stop)

private:
    QLineEdit* MakeBox(const char* name, const QString& tip);
    void Typed(bool selection, TSpanBox box);

    QLineEdit* FSelection[3];
    QLineEdit* FView[3];
    QLabel* FCursor;
    int FSelStart = 0, FSelStop = 0, FViewStart = 0, FViewStop = 0, FCursorMs = 0;
    TTimeFormat FFormat;
};

} // namespace orv
