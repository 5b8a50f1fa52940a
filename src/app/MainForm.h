#pragma once
// TMainForm: the main window. It owns the project, the configuration, the
// subtitle document, the playback controller, the waveform display, the
// subtitle list model, the undo stacks, the renderers, the recent list and
// the log window; it lays out its widgets, binds every command to a QAction
// with its configured shortcut, and implements what the undoable tasks need
// from it. The parts hear the document themselves; the decisions live in
// TProjectOperations, EditCommands, TPlaybackCommands and
// ComputeCommandStates. UI thread.
#include "app/CommandStates.h"
#include "app/MRUList.h"
#include "app/ORVProject.h"
#include "app/ProjectOperations.h"
#include "audio/AudioPeaks.h"
#include "config/ConfigObject.h"
#include "document/SubtitleDocument.h"
#include "model/Signal.h"
#include "playback/PlaybackController.h"
#include "playback/Renderer.h"
#include "undo/UndoHost.h"
#include "undo/UndoStacks.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QSlider;
class QSplitter;
class QTableView;
class QToolButton;

namespace orv {

class TClipboardCommands;
class TEditorPanel;
class TFileExportCommands;
class TSilentZoneCommands;
class TLogForm;
class TPlaybackCommands;
class TDelayCommands;
class TProjectForm;
class TKaraokeCommands;
class TResynchCommands;
class TMediaCommands;
class TSceneChangeCommands;
class TSpectrogramCommands;
class TSpellCommands;
class TTextPipeCommands;
class TToolCommands;
class TScriptCommands;
class TWebCommands;
class TSubtitleListModel;
class TPeakCreationProgress;
class TSubtitleTextEditor;
class TTextStyleCommands;
class TTimeBoxes;
class TVerticalScalingForm;
class TVideoWindow;
class TWAVDisplayer;

// Makes the audio (video = false) or the video renderer. The program's
// default opens media through libmpv; tests give their own.
using TRendererFactory = std::function<std::unique_ptr<TRenderer>(bool video)>;

class TMainForm : public QMainWindow, public TUndoHost, public IMessageSink, public IAskUser {
    Q_OBJECT
public:
    // iniFile: the configuration file (empty: the program's).
    explicit TMainForm(const QString& iniFile = QString(), QWidget* parent = nullptr,
                       TRendererFactory rendererFactory = {});
    ~TMainForm() override;

    // Start-up steps after construction: settings, show, command line.
    void StartUp(const QStringList& args);

    // Message boxes and questions. Tests set these to record and answer.
    IMessageSink* MessageOverride = nullptr;
    IAskUser* AskOverride = nullptr;
    // A file to open, asked with a filter in the file dialog's form; tests
    // answer it. Empty: cancelled.
    std::function<QString(const QString& filter)> OpenFileOverride;

    QAction* Action(const QString& name) const { return FActions.value(name); }
    TWAVDisplayer& Waveform() { return *FWave; }
    TSubtitleListModel& ListModel() { return *FModel; }
    QTableView& List() { return *FList; }
    TORVProject& Project() { return FProject; }
    TSubtitleDocument& Doc() { return FDocument; }
    TPlaybackController& Player() { return FPlayer; }
    TProjectOperations& Operations() { return *FOps; }
    TUndoStacks& Stacks() { return FStacks; }
    TLogForm& LogWindow() { return *FLog; }
    TPlaybackCommands& Playback() { return *FPlay; }
    TSubtitleTextEditor& Editor() { return *FEditor; }
    TEditorPanel& EditorPanel() { return *FEditorPanel; }
    TTimeBoxes& TimeBoxes() { return *FTimeBoxes; }
    TSpellCommands& Spelling() { return *FSpell; }
    TToolCommands& Tools() { return *FTools; }
    TWebCommands& Web() { return *FWeb; }
    TSceneChangeCommands& SceneChanges() { return *FSceneChanges; }
    TDelayCommands& Delays() { return *FDelays; }
    TScriptCommands& Scripts() { return *FScripts; }
    TResynchCommands& Resynch() { return *FResynch; }
    TClipboardCommands& Clipboard() { return *FClipboard; }
    TFileExportCommands& FileExports() { return *FFileExports; }
    TSilentZoneCommands& SilentZones() { return *FSilentZones; }
    TKaraokeCommands& Karaoke() { return *FKaraoke; }
    TTextPipeCommands& TextPipe() { return *FTextPipe; }
    // The top panel: the docked video beside the waveform.
    QSplitter& TopSplitter() { return *FTopSplitter; }
    TMediaCommands& Media() { return *FMedia; }
    TRenderer& AudioRenderer() { return *FAudioRenderer; }
    TRenderer& VideoRenderer() { return *FVideoRenderer; }
    // Null on a platform without OpenGL windows (offscreen) or without the
    // libmpv video renderer.
    TVideoWindow* VideoWindow() { return FVideoWindow.get(); }
    // Null until "Zoom Vertical" first shows it.
    TVerticalScalingForm* VerticalScalingWindow() { return FVerticalScaling; }
    TConfigObject& Config() { return FConfig; }
    const QString& IniFile() const { return FIniFile; }
    // The list header's menu of columns (item i shows column i).
    QMenu* HeaderMenu() const { return FHeaderMenu; }
    QString StatusText() const;
    QString StatusLine() const;

    void ShowStatusMessage(const QString& text, int durationMs = 4000);
    // After the preferences' OK: the settings the window takes (the fonts
    // when they changed), the shortcuts of the working mode, the editors'
    // state and the backup timer.
    void PreferencesApplied(bool fontsChanged);
    // The waveform shows the configuration's colours (previewed live).
    void ApplyWaveformColors();
    const QString& IniFileName() const { return FIniFile; }
    void UpdateCommandStates();
    // The tool commands follow the facts of every UpdateCommandStates, and
    // add their items to the waveform's popup menu.
    TSignal<const TCommandFacts&> OnCommandStates;
    TSignal<QMenu&> OnWaveformMenu;
    void SelectRow(int row, bool onWaveform);

    // TUndoHost
    TSubtitleDocument& Document() override;
    TRangeList& Subtitles();
    void MarkModified();
    const TRange* WaveformSelectedSubtitle() const override;
    void WaveformSelection(int& start, int& stop) const override;
    void SetWaveformSelection(int start, int stop) override;
    void SelectSubtitle(int index, bool onWaveform) override;
    void OpenSubtitle(int index) override;
    void ShowFocusedSubtitle() override;
    void AddSceneChanges(const QList<int>& times) override;
    QList<int> RemoveSceneChanges(int from, int to) override;

    // IMessageSink, IAskUser
    void ShowMessage(TMessageKind kind, const QString& title, const QString& text) override;
    TAnswer Ask(const QString& title, const QString& text, bool withCancel) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void ApplyShortcuts();
    // Snapping and anti-overlapping of the waveform from the configuration.
    void ApplyMouseSettings();
    void ToggleVerticalScaling();
    // The reference display (editor, list column, and the waveform band
    // unless DisableVOShowTextInWAVDisplay) is shown exactly when a project
    // is open, its ShowVO is set and reference subtitles are loaded.
    void ApplyVODisplay();
    bool ReferenceShown() const;
    // The reference editor's text for the focused subtitle.
    void ShowVOContext();
    // ApplySettings: every setting of the configuration that the window and
    // the waveform take (options, colours, list swap, reference display).
    void ApplySettings();
    // ApplyFonts: the list's font and row height, the editors' font.
    void ApplyFonts();
    void ApplyListSwap();
    // The user's hidden columns, Style for SSA/ASS, the reference column;
    // then the stretching column.
    void ApplyColumnVisibility();
    void ChooseStretchColumn();
    void CreateLayout();
    void CreateTimers();
    void ConnectOperations();
    void ConnectPlayback();
    void ConnectDocument();
    void ConnectWaveform();
    void ListChangeEnded();
    // The display length follows the last subtitle when there is neither
    // audio nor video.
    void RefreshDisplayLength();
    void LoadSettings();
    void SaveSettings();
    void UpdateCaption();
    void UpdateStatusLine();
    void FocusChanged();
    void RebuildRecentMenu();
    void RestartBackupTimer();
    void RunCommand(const std::function<void()>& command);
    int CursorTime() const;

    void ActionNewProjectExecute();
    void ActionOpenProjectExecute();
    void ActionProjectPropertiesExecute();
    void ActionMerge(int kind);
    void CreatePlaybackPanel(QWidget* parent);
    void CreateVideoWindow();
    // MainFormVideo.cpp
    void ShowHideVideo();
    void CreateVideoMenu(QMenu& video);
    // The check items and the size presets follow the video window.
    void SyncVideoChecks();
    // The docked video's width; the waveform takes the rest.
    void SetVideoPanelWidth(int width);
    // The detached window's normal bounds from the project and back.
    void ApplyDetachedBounds();
    void CollectDetachedBounds(TORVProject& project);
    // The subtitle's first frame, while the video is shown and nothing plays.
    void ShowFirstFrame(int row);
    QStringList PlaybackPipeline() const;
    // MainFormLayout.cpp
    void CreateListMenu();
    // The row the user chose: the waveform shows the subtitle.
    void RowChosen(int row, bool doubleClick);
    void ToggleVO();
    // "Select next sub" / "Select previous sub".
    void SelectNextSub(bool next);
    // The video window changed the project's video state (see the .cpp for
    // what is written when).
    void VideoStateChanged();
    void ConnectPanelDrags();
    void WorkingModeChanged();
    void RefreshOverlay(bool forced);
    void OverlayFileChanged(const QString& fileName);
    void StoreEditorText();
    void ApplyTextTag(int kind);
    // The tag commands act on the selected rows rather than the editor's
    // selection: the list has the focus, or several rows are selected and
    // the editor does not have it.
    bool TagsApplyToRows() const;
    void AutoScrollTo(int index);
    bool HandleTimingKey(QEvent* event);

    QString FIniFile;
    TConfigObject FConfig;
    TORVProject FProject;
    TSubtitleDocument FDocument{*this};
    TPlaybackController FPlayer;
    TWAVDisplayer* FWave;
    TAudioPeaks FPeaks;
    TUndoStacks FStacks;
    std::unique_ptr<TRenderer> FAudioRenderer;
    std::unique_ptr<TRenderer> FVideoRenderer;
    std::unique_ptr<TPlaybackCommands> FPlay;
    std::unique_ptr<TVideoWindow> FVideoWindow;
    std::unique_ptr<TProjectOperations> FOps;
    TMRUList FRecent;
    TLogForm* FLog;
    TProjectForm* FProjectForm;
    TVerticalScalingForm* FVerticalScaling = nullptr;
    TSubtitleListModel* FModel;

    QSplitter* FSplitter;
    QSplitter* FTopSplitter;
    QWidget* FVideoPanel;
    QTableView* FList;
    TSubtitleTextEditor* FEditor;
    TEditorPanel* FEditorPanel;
    TTimeBoxes* FTimeBoxes = nullptr;
    QMenu* FVideoResolutionMenu = nullptr;
    TTextStyleCommands* FTextStyles = nullptr;
    TSpectrogramCommands* FSpectrogram = nullptr;
    std::unique_ptr<TPeakCreationProgress> FPeakProgress;
    // Captions of the built-in columns the user hid ("HiddenByUserCoreColumns").
    QStringList FHiddenCoreColumns;
    // Script columns shown ("VisibleExtraColumns"), carried across runs.
    QStringList FVisibleExtraColumns;
    QToolButton* FWorkingModeButton = nullptr;
    QSlider* FVolume = nullptr;
    QCheckBox* FAutoScrollWave = nullptr;
    QCheckBox* FAutoScrollList = nullptr;
    QLabel* FStatusPanel1;
    QLabel* FStatusPanel2;
    QMenu* FRecentMenu = nullptr;
    QMenu* FHeaderMenu = nullptr;
    QHash<QString, QAction*> FActions;
    QTimer FStatusTimer, FBackupTimer, FWorkingCopyTimer, FRendererPoll, FAutoScrollTimer;
    QTimer FPanelSaveTimer;
    QString FStatusMessage, FStatusPersistent;
    int FMessagesShown = 0; // boxes shown, so a command knows whether a load said why it failed
    bool FSyncing = false;     // list <-> waveform selection in progress
    // Inside a change of the list's rows it is half-changed: the command
    // states are computed once at the end instead of for every row.
    int FListChangeDepth = 0;
    QString FOverlayFile; // the file the video renderer draws
    std::unique_ptr<TSpellCommands> FSpell;
    std::unique_ptr<TToolCommands> FTools;
    std::unique_ptr<TSceneChangeCommands> FSceneChanges;
    std::unique_ptr<TDelayCommands> FDelays;
    std::unique_ptr<TResynchCommands> FResynch;
    std::unique_ptr<TKaraokeCommands> FKaraoke;
    std::unique_ptr<TTextPipeCommands> FTextPipe;
    std::unique_ptr<TMediaCommands> FMedia;
    // Stops the web server before the document and the windows go.
    std::unique_ptr<TWebCommands> FWeb;
    std::unique_ptr<TScriptCommands> FScripts;
    std::unique_ptr<TClipboardCommands> FClipboard;
    std::unique_ptr<TFileExportCommands> FFileExports;
    std::unique_ptr<TSilentZoneCommands> FSilentZones;
    // Last: every connection to the parts above ends before they go.
    TConnections FConnections;
};

} // namespace orv
