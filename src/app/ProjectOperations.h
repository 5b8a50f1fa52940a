#pragma once
// TProjectOperations: the main window's project operations without the
// window: load, save, close, the unsaved-changes question, new project from
// the dialog's values, project properties, reload, the command line, the
// automatic backup and the working copy of the subtitles for the video's
// overlay. The window owns one, lends it the objects it works on and answers
// its hooks; tests drive it with recording doubles. UI thread.
//
// Loading, closing, reloading and the properties changes hold the writer
// side of SubtitleListLock for their whole run.
#include "app/ORVProject.h"
#include "document/SubtitleDocument.h"
#include "model/Messages.h"
#include "model/Signal.h"
#include "playback/Renderer.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace orv {

class TAudioPeaks;
class TPlaybackController;
class TUndoStacks;
class TWAVDisplayCore;

enum class TAnswer { Yes, No, Cancel };

// Questions to the user ("Please confirme :", "Warning"): a real box in the
// window, scripted answers in tests.
class IAskUser {
public:
    virtual ~IAskUser() = default;
    virtual TAnswer Ask(const QString& title, const QString& text, bool withCancel) = 0;
};

// What the project dialog hands back.
struct TProjectFormValues {
    QString VideoSource, WAVFile, PeakFile, SubtitlesFile, SubtitlesVO, ProjectFile;
    int WAVMode = 0;
    bool SaveAsUTF8 = false;
    bool LaunchTranslate = false;
    int SelectedAudioTrackOnExtract = 1;
};

class TProjectOperations {
public:
    TProjectOperations(TORVProject& project, TSubtitleDocument& document, TWAVDisplayCore& wave,
                       TPlaybackController& player, TAudioPeaks& peaks, TUndoStacks& stacks, IMessageSink& messages,
                       IAskUser& ask);
    ~TProjectOperations();

    // Optional renderers (null: none).
    TRenderer* AudioRenderer = nullptr;
    TRenderer* VideoRenderer = nullptr;

    // Settings the window copies from the configuration.
    bool EnableBackup = false;
    QString PresetsPath;
    QString BackupFolder; // empty: TFolders' backup folder, created on use

    // The window's video state, written into new project files.
    bool DefaultDetachedVideo = false;
    bool DefaultShowVideo = false;
    QString CurrentDictionary;
    // The text pipe holds no text: SaveProject leaves its keys alone. Set by
    // the pipe's OnCollectWorkspace listener.
    bool TextPipeBlank = true;

    // Events.
    TSignal<QString> OnStatus;               // a 4000 ms status message
    TSignal<QString> OnLog;                  // a line for the log window
    TSignal<int> OnFocusSubtitle;            // after a load: focus this row (-1: none)
    TSignal<> OnProjectLoaded;               // after the lock: caption, states, redraw
    TSignal<> OnProjectClosing;              // before a close, the project's files still named
    TSignal<> OnProjectClosed;               // caption, editors, states
    TSignal<QString> OnRecentAdd;            // the recent-projects list
    TSignal<QString> OnApplyPreset;          // a preset file inside the presets folder
    TSignal<TORVProject&> OnCollectWorkspace; // fill the view and panel state before a save
    TSignal<> OnSubtitlesSaved;              // restart the backup timer
    TSignal<> OnTranslate;                   // "Select translate mode on creation"
    TSignal<QString> OnOverlayReload;        // the working copy was written
    // The waveform of a media-file project (WAVMode 3): whoever listens builds
    // the peaks of this file in the background and hands them to the waveform.
    TSignal<QString> OnMediaWaveform;

    bool HasProject() const { return !FProject.Filename.isEmpty(); }
    // The project's subtitle file exists and was not understood when it was
    // opened: Save, the backups and the other writers leave it alone.
    bool SubtitlesRefused() const;

    bool LoadProject(const QString& fileName);
    // Does nothing without a project file. Read-only: the error box unless
    // silent, nothing written.
    void SaveProject(bool silent);
    // "Save": the subtitles (with the UTF-8 promotion), then the project.
    void Save();
    void CloseProject();
    // True when it is safe to discard the current subtitles.
    bool CheckUnsavedChanges();
    // SetDirty(true) under the writer lock.
    void MarkModified();
    // Writes the new project file and loads it (after the dialog's OK).
    bool NewProject(const TProjectFormValues& values);
    // The properties dialog's OK: acts on each difference.
    void ApplyProperties(const TProjectFormValues& values);
    // "Reload": subtitles and VO again from disk, undo stacks cleared.
    void Reload(int focusedRow);
    // Audio and video files the command line opens as a project's sound.
    static bool IsMediaFileName(const QString& fileName);
    // The start-up argument(s); loadMostRecent with the recent project. A
    // media file, alone or with a subtitle file, opens the project named
    // after the subtitle file (the media's name with ".srt" when none is
    // given), made when it does not exist: the media is its sound (WAVMode
    // 3, or 1 for a WAV this program reads) and its video when it has one.
    void OpenFromCommandLine(const QStringList& args, bool loadMostRecent, const QString& mostRecent);

    // The automatic backup (timer tick). Returns the file written, or empty.
    QString BackupNow();
    // Minutes to a timer interval: 64-bit product clamped to INT_MAX; 0 = off.
    static int BackupIntervalMs(int minutes);

    // The subtitles as the overlay shows them, in the private per-user
    // temporary folder, one file per project; never anywhere else (without
    // that folder nothing is written). Returns the file written, empty when
    // none was. The copy is removed when the project closes.
    QString WriteWorkingCopy();
    // Where WriteWorkingCopy writes (empty when nowhere).
    QString WorkingCopyName() const;

private:
    void Status(const QString& text);
    void Warn(const QString& text);
    void Error(const QString& text);
    bool LoadWaveform(const QString& wavName, bool peakOnly, const QString& reported);
    bool OpenMediaFromCommandLine(const QStringList& args);
    // Writes a project made from the command line with the program's
    // defaults and opens it; a write error is said and nothing opens.
    void WriteAndLoadNewProject(TORVProject& fresh);
    void LoadWaveformForMode();
    void LoadSubtitleFiles();
    // The project's subtitle file into the document; a refusal is an
    // "Error" box that names the file and why. True when it loaded.
    bool LoadProjectSubtitles();
    void OpenRenderers();
    // "Warning" when the project's video is missing or is no video.
    void WarnAboutVideoSource();
    void RefreshDisplayLength();
    void RemoveWorkingCopy();

    TORVProject& FProject;
    TSubtitleDocument& FDocument;
    TWAVDisplayCore& FWave;
    TPlaybackController& FPlayer;
    TAudioPeaks& FPeaks;
    TUndoStacks& FStacks;
    IMessageSink& FMessages;
    IAskUser& FAsk;
    QString FWorkingCopy; // the overlay's copy on disk, empty when none
};

} // namespace orv
