#pragma once
// TProjectForm: the modal project dialog, for a new project and for the
// project's properties. Its checks are ValidateProjectForm's; the extraction
// dialog opens from it. UI thread.
#include "app/ProjectFormRules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class TProjectForm : public QDialog {
    Q_OBJECT
public:
    // messages: where the boxes go; ask: the overwrite question.
    TProjectForm(QWidget* parent, IMessageSink& messages, IAskUser& ask);

    void ConfigureForNew();
    void ConfigureForProperties(const TORVProject& project);
    TProjectFormValues Values() const;
    void SetWAVMode(int mode);
    int GetWAVMode() const;
    bool ValidateForm(bool isNew);
    // Opens the extraction dialog with the preset; true when it ended with OK.
    bool ExtractFromVideo(int preset);
    // The folder mkvmerge is looked for in (the program folder).
    QString ApplicationPath;

    QLineEdit* EditVideoFilename;
    QLineEdit* EditWAVFilename;
    QLineEdit* EditPeakFilename;
    QLineEdit* EditSubtitleFilename;
    QLineEdit* EditSubtitleVO;
    QLineEdit* EditProjectFilename;
    QComboBox* cbSubtitleFormat;
    QCheckBox* chkLaunchTraslateActionOnCreate;
    QCheckBox* chkSaveAsUTF8;
    QRadioButton* rbNoWaveform;
    QRadioButton* rbPeakOnly;
    QRadioButton* rbExternal;
    // Mode 3: any audio or video file, decoded for the waveform.
    QRadioButton* rbMedia;
    QLineEdit* EditMediaFilename;
    QPushButton* bttExtractWAVFromVideo;
    QPushButton* bttCreateNewProject;
    QPushButton* bttOk;
    QPushButton* bttCancel;
    QPushButton* RemuxMatroskaFileButton;

private:
    void VideoChosen(const QString& file);
    void SubtitleChosen(const QString& file);
    void FormatChanged(int index);
    void CreateClicked();
    void RemuxClicked();
    void Focus(TFormField field);

    IMessageSink& FMessages;
    IAskUser& FAsk;
    bool FWavTyped = false, FPeakTyped = false;
    int FSelectedAudioTrack = 1;
};

} // namespace orv
