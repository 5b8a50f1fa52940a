#pragma once
// The "Extract WAV" dialog: shows what is known about a video, lets the user
// pick an audio stream and one of three outputs, and runs the extraction,
// polling it every 500 ms. The decisions live in TExtractWAVSession; this
// window mirrors its state. UI thread only.
#include "audio/ExtractWAVSession.h"
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace orv {

class IMessageSink;

class TExtractWAVForm : public QDialog {
    Q_OBJECT
public:
    // messages: where the "Error" boxes go; null shows real message boxes.
    explicit TExtractWAVForm(QWidget* parent = nullptr, IMessageSink* messages = nullptr);
    ~TExtractWAVForm() override;

    // Set by the opener before showing the dialog.
    void SetVideoFilename(const QString& fileName) { FSession.VideoFilename = fileName; }
    void SetTargetFilename(const QString& fileName) { FSession.TargetFilename = fileName; }
    void SetExtractionType(int type);

    const QString& VideoFilename() const { return FSession.VideoFilename; }
    const QString& TargetFilename() const { return FSession.TargetFilename; }
    int ExtractionType() const { return FSession.ExtractionType; }
    // 0-based; the opener stores index + 1 as the selected audio track.
    int SelectedStreamIndex() const { return FSession.SelectedStream(); }
    bool Succeeded() const { return FSession.Succeeded(); }
    TExtractWAVSession& Session() { return FSession; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FinishAnalysis();
    void bttExtractClick();
    void bttStopClick();
    void bttDebugClick();
    void Timer1Timer();
    void ShowError(const QString& text);
    void Sync();

    TExtractWAVSession FSession;
    IMessageSink* FMessages;
    bool FAnalysisQueued = false;
    int FMemoShown = 0;

    QPlainTextEdit* MemoVideoInfo;
    QComboBox* cbStreamIndex;
    QRadioButton* rbOnlyPeak;
    QRadioButton* rbNoConversion;
    QRadioButton* rbFastConversion;
    QButtonGroup* FTypeGroup;
    QProgressBar* ProgressBar1;
    QPushButton* bttExtract;
    QPushButton* bttStop;
    QPushButton* bttDebug;
    QPushButton* bttClose;
    QWidget* FSettings;
    QTimer* Timer1;
};

} // namespace orv
