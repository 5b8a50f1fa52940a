#pragma once
// TPeakCreationProgressForm: the small window shown while a WAV is scanned
// for peaks ("Creating peak file...", a 0-100 bar), and the handler that
// drives it from the peak-creation events. User-interface thread only.
#include "audio/PeakBuilder.h"
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QProgressBar;

namespace orv {

// Stays on top, centred on the main window; the user cannot close it, and
// minimising it minimises the main window.
class TPeakCreationProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TPeakCreationProgressForm(QWidget* mainWindow);
    void SetProgress(int percent);
    int Progress() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> FMainWindow;
    QProgressBar* FBar;
};

// Handles pfcevtStart (show the form, disable the main window),
// pfcevtProgress (set the bar; pending events are processed at most every
// 40 ms so that the scan keeps its speed) and pfcevtStop (re-enable the main
// window, free the form). Stop comes on every exit path of the scan.
class TPeakCreationProgress {
public:
    explicit TPeakCreationProgress(QWidget* mainWindow) : FMainWindow(mainWindow) {}
    ~TPeakCreationProgress();
    void Handle(TPeakFileCreationEventType type, int param);
    TPeakCreationProgressForm* Form() const { return FForm.get(); }

private:
    void Stop();

    QPointer<QWidget> FMainWindow;
    std::unique_ptr<TPeakCreationProgressForm> FForm;
    QElapsedTimer FSincePump;
};

} // namespace orv
