/*
 * Builds the main window and joins the document, the undo stacks, the player, the renderers and
 * the waveform through signal handlers. A menu item or shortcut triggers an action whose function
 * runs inside RunCommand, which turns errors into message boxes; document signals then bring the
 * caption, status line and command states up to date. FSyncing stops the list and the waveform
 * from answering each other's selection changes, and FListChangeDepth holds back state updates
 * while rows change. The constructor's order matters, since later steps use what earlier ones
 * made, and the destructor stops playback before it closes the renderers.
 */
#include "app/MainForm.h"

#include "app/ClipboardCommands.h"
#include "app/CommandStates.h"
#include "app/DelayCommands.h"
#include "app/EditCommands.h"
#include "app/EditorPanel.h"
#include "app/FileExportCommands.h"
#include "app/FileChecks.h"
#include "app/HelpPages.h"
#include "app/TimeBoxes.h"
#include "app/LogForm.h"
#include "app/MessageBoxes.h"
#include "app/DurationRenderer.h"
#include "app/PlaybackCommands.h"
#include "app/KaraokeCommands.h"
#include "app/ResynchCommands.h"
#include "app/SceneChangeCommands.h"
#include "app/SilentZoneCommands.h"
#include "app/SpectrogramCommands.h"
#include "app/SpellCommands.h"
#include "app/TextPipeCommands.h"
#include "app/MediaCommands.h"
#include "app/ScriptCommands.h"
#include "app/WebCommands.h"
#include "app/SubtitleEditor.h"
#include "app/SubtitleEditorLogic.h"
#include "app/ProjectForm.h"
#include "app/StatusLine.h"
#include "app/SubtitleListModel.h"
#include "app/TextStyleCommands.h"
#include "app/ToolCommands.h"
#include "app/WindowBounds.h"
#include "config/Folders.h"
#include "config/IniFile.h"
#include "model/Errors.h"
#include "model/FileVersion.h"
#include "model/SubtitleListLock.h"
#include "model/TextUtils.h"
#include "model/TimeFormat.h"
#include "playback/DetachedVideoForm.h"
#include "playback/MpvRenderer.h"
#include "playback/MpvVideoWidget.h"
#include "playback/VideoWindow.h"
#include "audio/PeakCreationProgressForm.h"
#include "waveform/CursorManager.h"
#include "waveform/VerticalScalingForm.h"
#include "waveform/WAVDisplayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSlider>
#include <QToolButton>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <climits>

namespace orv {

static const QString Caption = QStringLiteral("Orvelle Zaren");

// The program's renderers: libmpv, with the hardware decoding the
// configuration chooses for the video.
static std::unique_ptr<TRenderer> MakeMpvRenderer(bool video, const TConfigObject& config)
{
    TMpvRendererOptions options;
    // Both renderers take their audio output from this environment variable; when it is unset the
    // option is an empty string.
    options.AudioOutput = qEnvironmentVariable("ORVELLE_AO");
    if (video)
        options.Hwdec = TMpvRenderer::HwdecFor(config);
    return std::make_unique<TMpvRenderer>(options);
}

// The steps depend on each other: ConnectOperations already uses FWave, so the layout comes first;
// the command groups must exist before CreateActions collects their actions; and CreateMenus finds
// those actions by name. An empty iniFile means the file GetIniFilename returns.
TMainForm::TMainForm(const QString& iniFile, QWidget* parent, TRendererFactory rendererFactory)
    : QMainWindow(parent), FIniFile(iniFile.isEmpty() ? GetIniFilename() : iniFile)
{
    // A caller's factory is asked with false for the audio renderer and true for the video one,
    // and may return null for either.
    if (rendererFactory) {
        FAudioRenderer = rendererFactory(false);
        FVideoRenderer = rendererFactory(true);
    } else {
        FAudioRenderer = MakeMpvRenderer(false, FConfig);
        FVideoRenderer = MakeMpvRenderer(true, FConfig);
    }
    // Later code calls both renderers without a null test, as the poll timer does, so a null from
    // the factory is replaced here.
    if (!FAudioRenderer)
        FAudioRenderer = std::make_unique<TDurationRenderer>();
    if (!FVideoRenderer)
        FVideoRenderer = std::make_unique<TDurationRenderer>();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(Caption);
    FLog = new TLogForm(this);
    FLog->hide();
    FLog->OnListPipeline = [this] { return PlaybackPipeline(); };

    CreateLayout();
    CreateTimers();
    ConnectOperations();
    ConnectPlayback();
    ConnectDocument();
    // Undo and Redo are enabled from CanUndo and CanRedo, so a change of the stacks has to
    // recompute the command states.
    FStacks.OnChanged.Connect([this] { UpdateCommandStates(); });

    // The groups take this window as their host. A new group has to be made here and its Actions()
    // added to the loop in CreateActions, or its commands get neither a shortcut nor a menu entry
    // by name.
    FSpell = std::make_unique<TSpellCommands>(*this);
    FTools = std::make_unique<TToolCommands>(*this);
    FWeb = std::make_unique<TWebCommands>(*this);
    FSceneChanges = std::make_unique<TSceneChangeCommands>(*this);
    FDelays = std::make_unique<TDelayCommands>(*this);
    FScripts = std::make_unique<TScriptCommands>(*this);
    FConnections += FScripts->OnErrorPreferences.Connect([this] { FTools->ShowErrorPreferences(); });
    FResynch = std::make_unique<TResynchCommands>(*this);
    FClipboard = std::make_unique<TClipboardCommands>(*this);
    FFileExports = std::make_unique<TFileExportCommands>(*this);
    FSilentZones = std::make_unique<TSilentZoneCommands>(*this);
    FKaraoke = std::make_unique<TKaraokeCommands>(*this);
    FTextPipe = std::make_unique<TTextPipeCommands>(*this);
    FMedia = std::make_unique<TMediaCommands>(*this);
    FSpectrogram = new TSpectrogramCommands(*this);
    // The style commands hand over only a kind; ApplyTextTag decides at that moment between the
    // selected rows and the editor's selection.
    FTextStyles = new TTextStyleCommands(this, [this](int kind) { RunCommand([this, kind] { ApplyTextTag(kind); }); });
    CreateActions();
    CreateMenus();
    addToolBar(FTools->StyleBar());
    CreatePlaybackPanel(FWave->parentWidget());
    ConnectWaveform();

    // These connections belong to the present selection model. Setting a model on FList again
    // would install a new selection model, and both handlers would fall silent.
    connect(FList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { FocusChanged(); });
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateCommandStates();
    });
    ConnectEditorUndo(*FEditor, FStacks, *this, [this] { return FModel->FocusedRow(); });
    FEditor->OnChange.Connect([this](bool textChanged) {
        if (textChanged)
            StoreEditorText();
    });
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, [this] { UpdateStatusLine(); });
    CreateVideoWindow();
    // An application-wide filter sees events before their receivers do, which is how the Space key
    // and the wheel work whichever control has focus. It goes in near the end because eventFilter
    // uses FWave and FPlay.
    qApp->installEventFilter(this);
    UpdateCommandStates();
}

// Some handlers use FOps and FPlay, which are made after this call. A QTimer fires only from an
// event loop, so the constructor must not run one before they exist.
void TMainForm::CreateTimers()
{
    // ShowStatusMessage starts this timer again on each call, so a message goes away a full
    // duration after the latest call. The persistent part of the status text stays.
    FStatusTimer.setSingleShot(true);
    connect(&FStatusTimer, &QTimer::timeout, this, [this] {
        FStatusMessage.clear();
        FStatusPanel2->setText(StatusText());
    });
    connect(&FBackupTimer, &QTimer::timeout, this, [this] {
        RunCommand([this] {
            // An unmodified document writes no backup, but the timer keeps running and looks again
            // at the next interval.
            if (!FDocument.Modified())
                return;
            FOps->BackupFolder = BackupPath();
            FOps->BackupNow();
        });
    });
    // The overlay's copy is written once typing pauses, not per keystroke.
    FWorkingCopyTimer.setSingleShot(true);
    // Besides timing the write, this timer is the mark that the overlay's copy is out of date:
    // while it is active a change waits to be written. RefreshOverlay and the playback commands
    // test isActive for that.
    FWorkingCopyTimer.setInterval(200);
    connect(&FWorkingCopyTimer, &QTimer::timeout, this, [this] { RefreshOverlay(true); });
    FRendererPoll.setInterval(20);
    // Both renderers are polled 50 times a second from construction on, whether or not they have a
    // file, so Poll has to accept a renderer that is not open.
    connect(&FRendererPoll, &QTimer::timeout, this, [this] {
        FAudioRenderer->Poll();
        FVideoRenderer->Poll();
    });
    FRendererPoll.start();
    FAutoScrollTimer.setInterval(80);
    connect(&FAutoScrollTimer, &QTimer::timeout, this, [this] { FPlay->AutoScrollTick(); });

}

void TMainForm::ConnectOperations()
{
    FOps = std::make_unique<TProjectOperations>(FProject, FDocument, FWave->Core(), FPlayer, FPeaks, FStacks, *this,
                                                *this);
    // FOps gets raw pointers while this window keeps ownership. Code that replaced a renderer
    // later would have to set these pointers again, and those in FPlay too.
    FOps->AudioRenderer = FAudioRenderer.get();
    FOps->VideoRenderer = FVideoRenderer.get();
    // A damaged WAV or an unusable rate is said in a box of the window.
    FPeaks.Messages = this;
    // A WAV scanned for its peaks shows the progress window meanwhile.
    FPeakProgress = std::make_unique<TPeakCreationProgress>(this);
    FPeaks.OnPeakFileCreation = [this](TAudioPeaks*, TPeakFileCreationEventType type, int param) {
        FPeakProgress->Handle(type, param);
    };
    FOps->OnOverlayReload.Connect([this](const QString& f) { OverlayFileChanged(f); });

    FOps->PresetsPath = PresetsPath();
    FOps->OnStatus.Connect([this](const QString& t) { ShowStatusMessage(t); });
    FOps->OnLog.Connect([this](const QString& t) { FLog->LogQuiet(t); });
    // A negative row means there is no subtitle to focus, and the present selection stays as it
    // is.
    FOps->OnFocusSubtitle.Connect([this](int row) {
        if (row >= 0)
            SelectRow(row, false);
    });
    // Brings the window in line with a project just loaded. The video model gets the project's
    // fields and the picture's size first, because RestorePanel and the choice to show the video
    // work on them.
    FOps->OnProjectLoaded.Connect([this] {
        FWave->setEnabled(true);
        FPlay->SetVolume(FVolume->value());
        FPlay->ResetAutoScroll();
        if (FVideoWindow) {
            ApplyDetachedBounds();
            // The model works on its own copies of these project fields. VideoStateChanged carries
            // them back into FProject when the user changes something.
            TVideoWindowModel& m = FVideoWindow->Model();
            m.ProjectOpen = true;
            m.ProjectShowVideo = FProject.ShowVideo;
            m.ProjectDetachedVideo = FProject.DetachedVideo;
            m.ProjectVideoPanelWidth = FProject.VideoPanelWidth;
            m.ProjectVideoPanelHeight = FProject.VideoPanelHeight;
            m.PictureWidth = FVideoRenderer->VideoWidth();
            m.PictureHeight = FVideoRenderer->VideoHeight();
            m.RestorePanel(FTopSplitter->height());
            // The project's choice, without saving it again.
            if (m.ProjectShowVideo != m.VideoShown())
                m.ShowHideVideo();
        }
        // The write is forced because an overlay file from before, or none at all, says nothing
        // about the subtitles just loaded.
        if (FVideoRenderer->IsOpen())
            RefreshOverlay(true);
        ApplyVODisplay();
        UpdateCaption();
        UpdateCommandStates();
        FWave->update();
    });
    FOps->OnProjectClosed.Connect([this] {
        // Nothing of the closed project stays on the waveform.
        FWave->Core().ClearAll();
        FWave->setEnabled(false);
        FEditor->ShowNoSubtitle();
        // With no overlay file name, the next unforced RefreshOverlay cannot take its early return
        // and writes the copy anew.
        FOverlayFile.clear();
        if (FVideoWindow) {
            TVideoWindowModel& m = FVideoWindow->Model();
            m.ProjectOpen = false;
            if (m.VideoShown()) {
                // Hidden without touching the closed project's fields.
                m.ProjectShowVideo = false;
                m.ShowHideVideo();
            }
        }
        FStatusPanel1->clear();
        ApplyVODisplay();
        UpdateCaption();
        UpdateCommandStates();
    });
    FOps->OnRecentAdd.Connect([this](const QString& f) {
        FRecent.Add(f);
        RebuildRecentMenu();
    });
    // A preset's shortcuts, mouse settings, fonts and options act at once.
    FOps->OnApplyPreset.Connect([this](const QString& f) {
        // When the preset is not loaded, the shortcuts, fonts and settings are not applied again.
        if (!FConfig.LoadPreset(f))
            return;
        ApplyShortcuts();
        ApplyFonts();
        ApplySettings();
    });
    // Adds the state of the window to the project. The view is stored as start and stop: a
    // position of 60000 ms with a page of 10000 ms gives 60000 and 70000.
    FOps->OnCollectWorkspace.Connect([this](TORVProject& p) {
        const TWAVDisplayCore& core = FWave->Core();
        p.WAVDisplayerPositionStartMs = core.Position();
        p.WAVDisplayerPositionStopMs = core.Position() + core.PageSize();
        p.WAVDisplayerVerticalScaling = core.VerticalScaling();
        const int focused = FModel->FocusedRow();
        // The focused subtitle is kept as a time, not as a row number, so it can be found even if
        // the rows are numbered differently later. No focus gives -1, as 0 is a possible time.
        p.FocusedTimeMs = focused >= 0 ? FDocument.Subtitles().Items(focused)->MiddleTime() : -1;
        CollectDetachedBounds(p);
    });
    // A save starts the interval again, so the next backup comes a full interval after it.
    FOps->OnSubtitlesSaved.Connect([this] { RestartBackupTimer(); });
}

void TMainForm::ConnectPlayback()
{
    FPlay = std::make_unique<TPlaybackCommands>(FWave->Core(), FPlayer, *this, FStacks, FConfig);
    FPlay->AudioRenderer = FAudioRenderer.get();
    FPlay->VideoRenderer = FVideoRenderer.get();
    FPlay->FocusedRow = [this] { return FModel->FocusedRow(); };
    FPlay->OnFocusWaveform.Connect([this] { FWave->setFocus(); });
    // An inactive timer means no change is waiting, so the copy is not written a second time.
    FPlay->OnRefreshOverlay.Connect([this] {
        if (FWorkingCopyTimer.isActive())
            RefreshOverlay(true);
    });
    FPlay->OnSave.Connect([this] {
        if (FDocument.Modified())
            FOps->Save();
    });
    FPlay->OnBlankEditors.Connect([this] { FEditor->ShowNoSubtitle(); });
    FPlay->OnAutoScrollTo.Connect([this](int index) { AutoScrollTo(index); });
    FPlay->OnWorkingModeChanged.Connect([this] { WorkingModeChanged(); });
    FPlay->OnStatus.Connect([this](const QString& t) { ShowStatusMessage(t); });
    FConnections += FPlayer.OnStartPlaying.Connect([this] { FWave->Core().SetPlaying(true); });
    // Playing is set to false on the waveform before the command states are computed, so anything
    // that asks the core sees the stopped state.
    FConnections += FPlayer.OnStopPlaying.Connect([this] {
        FWave->Core().SetPlaying(false);
        UpdateCommandStates();
    });
    // The player's position goes to the waveform core, whose OnPlayCursorChange handler in
    // ConnectWaveform then shows it in the time boxes.
    FConnections += FPlayer.OnPosition.Connect([this](int ms) { FWave->Core().SetPlayCursorPos(ms); });
}

void TMainForm::ConnectDocument()
{
    FConnections += FDocument.OnModifiedChanged.Connect([this](bool) {
        UpdateCaption();
        UpdateCommandStates();
    });
    // At most one rewrite of the overlay's copy per 200 ms while typing.
    FConnections += FDocument.OnModifiedSet.Connect([this] {
        // The first change starts the 200 ms and later ones do not extend them. During steady
        // typing the copy is therefore written up to five times a second instead of waiting for
        // the typing to end.
        if (!FWorkingCopyTimer.isActive())
            FWorkingCopyTimer.start();
    });
    // The command states follow the list once per change, not per row.
    FConnections += FDocument.OnRowsChanging.Connect([this] { ++FListChangeDepth; });
    FConnections += FDocument.OnRowsChanged.Connect([this] { ListChangeEnded(); });
    // Replacing the whole list and changing rows share one counter, so either may happen inside
    // the other. Each opening signal needs its closing one, or the command states stay frozen.
    FConnections += FDocument.OnListReplacing.Connect([this] { ++FListChangeDepth; });
    FConnections += FDocument.OnListReplaced.Connect([this] { ListChangeEnded(); });
    FConnections += FDocument.OnTextChanged.Connect([this](int) { UpdateStatusLine(); });
    FConnections += FDocument.OnTimesChanged.Connect([this](int) { UpdateStatusLine(); });
}

void TMainForm::ListChangeEnded()
{
    // Only the outermost end refreshes: at depth 2 the first end leaves 1 and does nothing, the
    // second reaches 0 and goes on. The first test keeps an end without a beginning from taking
    // the counter below zero.
    if (FListChangeDepth > 0 && --FListChangeDepth == 0) {
        // The focused subtitle is gone (every row deleted): the editor
        // neither shows its text nor takes typing any more.
        if (FModel->FocusedRow() < 0 && FEditor->ShowsSubtitle())
            FocusChanged();
        RefreshDisplayLength();
        UpdateCommandStates();
    }
}

TMainForm::~TMainForm()
{
    // The filter is removed first, since eventFilter uses FPlay and FWave and events can still
    // pass while the window is taken apart.
    qApp->removeEventFilter(this);
    // Reverse order of creation: nothing plays, no timer fires into freed parts.
    FRendererPoll.stop();
    FBackupTimer.stop();
    FWorkingCopyTimer.stop();
    // Playback stops while the player still has its renderer; only then is the renderer taken from
    // it, and after that it is closed.
    FPlayer.StopPlaying();
    FAutoScrollTimer.stop();
    FPlayer.SetRenderer(nullptr);
    // The video window's surface goes before its renderer.
    FVideoWindow.reset();
    FAudioRenderer->Close();
    FVideoRenderer->Close();
    FStacks.Clear();
}

// Runs a command and shows its exception as a message. The steps after the throw are skipped, yet
// this method returns normally, so a caller who must know whether the command finished needs a
// variable of its own, as HandleTimingKey has.
void TMainForm::RunCommand(const std::function<void()>& command)
{
    // Nothing may throw into the event loop.
    try {
        command();
    } catch (const TOrvError& e) {
        // This handler has to stay ahead of the general one: the first match wins, and the message
        // here is already a QString, while what() gives bytes that must be converted from the
        // local encoding.
        ShowMessage(TMessageKind::Error, QStringLiteral("Error"), e.Message());
    } catch (const std::exception& e) {
        ShowMessage(TMessageKind::Error, QStringLiteral("Error"), QString::fromLocal8Bit(e.what()));
    }
}

int TMainForm::CursorTime() const
{
    return FWave->Core().CursorPos();
}

// Makes an action for each table row, adds those of the command groups, then builds the
// configurable shortcuts. The names are keys: the menus, the command states and the hotkey lists
// find actions by them, so a renamed action must be renamed there as well.
void TMainForm::CreateActions()
{
    struct TDef {
        const char* Name;
        const char* Caption;
        std::function<void()> Run;
    };
    // The functions in the table run long after this method has returned, so they take core and
    // shift by value. A capture by reference would point to locals that are gone.
    auto core = [this]() -> TWAVDisplayCore& { return FWave->Core(); };
    // A karaoke syllable selected on the waveform takes the shift itself.
    auto shift = [this](int amount, bool start) {
        // The amount is in milliseconds and start picks the edge: shift(-100, false) moves the
        // stop time 100 ms earlier. The focused row is shifted only when no syllable took the
        // change.
        if (!FKaraoke->ShiftSelectedSyllable(amount, start))
            ShiftCommand(*this, FStacks, FModel->FocusedRow(), amount, start);
    };
    const std::vector<TDef> defs = {
        {"ActionNewProject", "New project", [this] { ActionNewProjectExecute(); }},
        {"ActionOpenProject", "Open Project", [this] { ActionOpenProjectExecute(); }},
        {"ActionSave", "Save", [this] { FOps->Save(); }},
        {"ActionProjectProperties", "Project Properties", [this] { ActionProjectPropertiesExecute(); }},
        {"ActionClose", "Close", [this] { if (FOps->CheckUnsavedChanges()) FOps->CloseProject(); }},
        {"ActionReload", "Reload", [this] { FOps->Reload(FModel->FocusedRow()); }},
        {"ActionOpenProjectFolder", "Open Project Folder",
         [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FProject.Filename).absolutePath())); }},
        {"ActionExit", "Exit", [this] { close(); }},
        {"ActionUndo", "Undo", [this] { FStacks.Undo(); }},
        {"ActionRedo", "Redo", [this] { FStacks.Redo(); }},
        {"ActionAddSubtitle", "Add subtitle",
         [this, core] {
             const TRange& s = core().Selection();
             // The editor gets the focus only when a subtitle was really added and editing is
             // allowed, so a refused command leaves the focus where it was.
             if (AddSubtitleCommand(*this, FStacks, s.Start, s.Stop, FConfig.CustomText) && FEditor->isEnabled())
                 FEditor->setFocus();
         }},
        {"ActionDelete", "Delete", [this] { DeleteSubtitlesCommand(*this, FStacks, FModel->SelectedRows()); }},
        {"ActionDeleteSubtitle", "Delete subtitle", [this] { DeleteSubtitleAtCursorCommand(*this, FStacks, CursorTime()); }},
        {"ActionSplitAtCursor", "Split at cursor",
         [this] { SplitAtCursorCommand(*this, FStacks, CursorTime(), FConfig.SpaceKeyBlankBetweenSubtitles); }},
        {"ActionMerge", "Merge", [this] { ActionMerge(int(TMergeCommand::Merge)); }},
        {"ActionMergeWithPrevious", "Merge with previous", [this] { ActionMerge(int(TMergeCommand::MergeWithPrevious)); }},
        {"ActionMergeWithNext", "Merge with next", [this] { ActionMerge(int(TMergeCommand::MergeWithNext)); }},
        {"ActionMergeDialog", "Merge dialog", [this] { ActionMerge(int(TMergeCommand::MergeDialog)); }},
        {"ActionMergeOnOneLine", "Merge on 1 line", [this] { ActionMerge(int(TMergeCommand::MergeOnOneLine)); }},
        {"ActionSetSubtitleTime", "Set subtitle time",
         [this, core] {
             const TRange& s = core().Selection();
             SetSubtitleTimeCommand(*this, FStacks, FModel->FocusedRow(), s.Start, s.Stop);
         }},
        {"ActionShiftStartPlus100", "Shift start time by +100ms", [shift] { shift(100, true); }},
        {"ActionShiftStartMinus100", "Shift start time by -100ms", [shift] { shift(-100, true); }},
        {"ActionShiftStopPlus100", "Shift stop time by +100ms", [shift] { shift(100, false); }},
        {"ActionShiftStopMinus100", "Shift stop time by -100ms", [shift] { shift(-100, false); }},
        {"ActionShiftStartPlus10", "Shift start time by +10ms", [shift] { shift(10, true); }},
        {"ActionShiftStartMinus10", "Shift start time by -10ms", [shift] { shift(-10, true); }},
        {"ActionShiftStopPlus10", "Shift stop time by +10ms", [shift] { shift(10, false); }},
        {"ActionShiftStopMinus10", "Shift stop time by -10ms", [shift] { shift(-10, false); }},
        {"ActionSelectNextSub", "Select next sub", [this] { SelectNextSub(true); }},
        {"ActionSelectPreviousSub", "Select previous sub", [this] { SelectNextSub(false); }},
        {"ActionSetEditorFocus", "Set editor focus", [this] { FEditor->setFocus(); }},
        {"ActionSetEditorFocusAndSelect", "Set editor focus and select",
         [this] {
             FEditor->setFocus();
             FEditor->selectAll();
         }},
        {"ActionClearSelection", "Clear selection", [core] { core().ClearSelection(); }},
        {"ActionPlay", "Play", [this] { FPlay->Play(); }},
        {"ActionStop", "Stop", [this] { FPlay->Stop(); }},
        {"ActionLoop", "Loop", [this] { FPlay->Loop(); }},
        {"ActionPause", "Pause", [this] { FPlay->Pause(); }},
        {"ActionPlayToEnd", "Play to end", [this] { FPlay->PlayToEnd(); }},
        {"ActionPlaySelStart", "Play selection start", [this] { FPlay->PlaySelStart(false); }},
        {"ActionPlaySelEnd", "Play selection end", [this] { FPlay->PlaySelEnd(false); }},
        {"ActionLoopSelStart", "Loop selection start", [this] { FPlay->PlaySelStart(true); }},
        {"ActionLoopSelEnd", "Loop selection end", [this] { FPlay->PlaySelEnd(true); }},
        {"ActionPlay1sBefore", "Play 1s before start", [this] { FPlay->Play1sBefore(false); }},
        {"ActionPlay1sBeforeToEnd", "Play 1s before start to end", [this] { FPlay->Play1sBefore(true); }},
        {"ActionNextSub", "Play next sub", [this] { FPlay->NextSub(); }},
        {"ActionPreviousSub", "Play previous sub", [this] { FPlay->PreviousSub(); }},
        {"ActionSetPlaybackRate60", "Set playback rate at 60%", [this] { FPlay->SetRate(60); }},
        {"ActionSetPlaybackRate70", "Set playback rate at 70%", [this] { FPlay->SetRate(70); }},
        {"ActionSetPlaybackRate80", "Set playback rate at 80%", [this] { FPlay->SetRate(80); }},
        {"ActionSetPlaybackRate90", "Set playback rate at 90%", [this] { FPlay->SetRate(90); }},
        {"ActionSetPlaybackRate100", "Set playback rate at 100%", [this] { FPlay->SetRate(100); }},
        {"ActionToggleTimingMode", "Toggle between normal and timing mode", [this] { FPlay->ToggleTimingMode(); }},
        {"ActionStartSub", "Start new subtitle", [this] { FPlay->StartSub(); }},
        {"ActionStopSub", "Stop current subtitle", [this] { FPlay->StopSub(); }},
        {"ActionStopAndStartSub", "Stop current sub and start new sub", [this] { FPlay->StopAndStartSub(); }},
        {"ActionSetSubtitleStartTime", "Set subtitle start time", [this] { FPlay->SetSubtitleStartTime(false); }},
        {"ActionSetSubtitleStopTime", "Set subtitle stop time", [this] { FPlay->SetSubtitleStopTime(false, false); }},
        {"ActionSetSubtitleStopTimeAndGoToNext", "Set subtitle stop time / go to next",
         [this] { FPlay->SetSubtitleStopTime(true, false); }},
        {"ActionShiftForwardWaveForm", "[zaren] Shift wave form forward from cursor",
         [this] { FMedia->ShiftWaveform(FPeaks, CursorTime(), true); }},
        {"ActionShiftBackwardWaveForm", "[zaren] Shift wave form backward to the cursor",
         [this] { FMedia->ShiftWaveform(FPeaks, CursorTime(), false); }},
        {"ActionWAVDisplayScrollRight", "WAVDisplay scroll right", [core] { core().ScrollByPercent(25); }},
        {"ActionWAVDisplayScrollLeft", "WAVDisplay scroll left", [core] { core().ScrollByPercent(-25); }},
        {"pmiCreateFromVO", "Create fron VO",
         [this] {
             const TRange& sel = FWave->Core().Selection();
             // Without a selection the cursor serves as both ends: a cursor at 5000 passes 5000
             // and 5000, while a selection from 2000 to 4000 passes those two times.
             const bool empty = sel.Stop <= sel.Start;
             CreateFromVOCommand(*this, FStacks, FWave->Core().VOList(), empty ? CursorTime() : sel.Start,
                                 empty ? CursorTime() : sel.Stop);
         }},
        {"ActionStripTags", "Strip tags",
         [this] {
             // UpdateCommandStates disables the editor when no project is open or timing mode
             // locks the text, so its state also tells whether tags may be removed.
             if (FEditor->isEnabled())
                 StripTagsCommand(*this, FStacks, FModel->SelectedRows());
         }},
        {"ActionShowHideVideo", "Show/Hide Video", [this] { ShowHideVideo(); }},
        {"ActionDetachVideo", "Detach video window",
         [this] {
             if (FVideoWindow)
                 FVideoWindow->Model().DetachVideo();
             // A checkable QAction flips its own mark when it is triggered. Setting the marks
             // again afterwards corrects them even when there is no video window and nothing
             // changed.
             SyncVideoChecks();
         }},
        {"ActionShowHideSubs", "Show/Hide subtitles",
         [this] {
             if (FVideoWindow) {
                 // Without a focused subtitle the model gets nullopt instead of 0, because 0 ms is
                 // a valid start time.
                 const int r = FModel->FocusedRow();
                 FVideoWindow->Model().ShowHideSubs(r >= 0 ? std::optional<int>(Subtitles().Items(r)->Start)
                                                           : std::nullopt);
             }
             SyncVideoChecks();
         }},
        {"ActionShowStartFrame", "Show start frame",
         [this] {
             const int r = FModel->FocusedRow();
             if (FVideoWindow && r >= 0)
                 FVideoWindow->Model().ShowStartFrame(Subtitles().Items(r)->Start);
         }},
        {"ActionShowStopFrame", "Show stop frame",
         [this] {
             const int r = FModel->FocusedRow();
             if (FVideoWindow && r >= 0)
                 FVideoWindow->Model().ShowStopFrame(Subtitles().Items(r)->Stop);
         }},
        {"ActionShowFrameAtCursor", "Show frame at cursor",
         [this] {
             if (FVideoWindow)
                 FVideoWindow->Model().ShowFrameAtCursor(CursorTime());
         }},
        {"ActionZoomIn", "Zoom in", [core] { core().ZoomIn(); }},
        {"ActionZoomOut", "Zoom out", [core] { core().ZoomOut(); }},
        {"ActionZoomSelection", "Zoom selection",
         [core] {
             const TRange& s = core().Selection();
             // An empty selection has no width to fit into the view, so the zoom stays as it is.
             if (s.Stop > s.Start)
                 core().ZoomRange(s.Start, s.Stop);
         }},
        {"ActionZoomAll", "Zoom all", [core] { core().ZoomAll(); }},
        {"ActionZoomVertical", "Zoom Vertical", [this] { ToggleVerticalScaling(); }},
        {"ActionMouseAntiOverlapping", "[Zaren] Enable / Disable mouse anti-overlapping",
         [this] {
             // Kept in memory; the file gets it with the other settings at exit.
             FConfig.EnableMouseAntiOverlapping = !FConfig.EnableMouseAntiOverlapping;
             ApplyMouseSettings();
         }},
        {"ActionToggleVO", "Show/Hide Reference VO", [this] { ToggleVO(); }},
        {"ActionShowLog", "Show log", [this] { FLog->show(); }},
        {"ActionHelpIndex", "Index",
         [this] { OpenHelpPage(QStringLiteral("index.html"), *this); }},
        {"ActionHelpWAVDisplayControl", "WAV Display Control",
         [this] { OpenHelpPage(QStringLiteral("wavdisplaycontrol.html"), *this); }},
        {"ActionAbout", "About",
         [this] {
             QMessageBox box(QMessageBox::Information, QStringLiteral("About"),
                             QStringLiteral("Orvelle %1").arg(TFileVersion::Program().VersionString()),
                             QMessageBox::Ok, this);
             WidenForTitle(box);
             box.exec();
         }},
    };
    for (const TDef& d : defs) {
        auto* a = new QAction(QString::fromLatin1(d.Caption), this);
        a->setObjectName(QString::fromLatin1(d.Name));
        // Window-wide, so the shortcut works from the list and the waveform.
        a->setShortcutContext(Qt::WindowShortcut);
        // The table is destroyed at the end of this method while the connection lives as long as
        // the action, hence a copy of the function and not a reference to the row.
        const auto run = d.Run;
        connect(a, &QAction::triggered, this, [this, run] { RunCommand(run); });
        // A shortcut works only for an action that has been added to a widget. Adding it to the
        // window makes it work even when no menu contains it.
        addAction(a);
        FActions.insert(QString::fromLatin1(d.Name), a);
    }
    // The groups must have given their actions object names, since these become the keys. A name
    // used twice would replace the earlier action in FActions, and the menus would show the later
    // one.
    for (QAction* a : FSpell->Actions() + FTools->Actions() + FWeb->Actions()
                          + FSceneChanges->Actions() + FDelays->Actions() + FScripts->Actions()
                          + FResynch->Actions() + FTextStyles->Actions() + FClipboard->Actions()
                          + FFileExports->Actions() + FSilentZones->Actions() + FKaraoke->Actions()
                          + FTextPipe->Actions() + FSpectrogram->Actions() + FMedia->Actions()) {
        addAction(a);
        FActions.insert(a->objectName(), a);
    }
    // The designed commands are tied to their actions by name here. A name without an action gets
    // a null pointer, which ApplyShortcuts passes over.
    std::vector<TConfigurableCommand> commands = DesignedCommands();
    for (TConfigurableCommand& c : commands)
        c.Action = FActions.value(c.Name);
    for (const TConfigurableCommand& c : FScripts->ConfigurableCommands())
        commands.push_back(c);
    // The lists are built before ApplyShortcuts runs, because that method reads the shortcuts from
    // HotkeyList.
    FConfig.BuildHotkeyLists(commands);
    ApplyShortcuts();
    FEditor->SetMenuActions({Action(QStringLiteral("ActionUndo")), Action(QStringLiteral("ActionTextItalic")),
                             Action(QStringLiteral("ActionTextBold")), Action(QStringLiteral("ActionTextUnderline")),
                             Action(QStringLiteral("ActionTextColor")), Action(QStringLiteral("ActionTextSize"))});
}

// Gives each configurable action the shortcut of the present working mode. It has to run again
// after a preset and after a change of mode, which lets one key serve different commands in normal
// and in timing mode.
void TMainForm::ApplyShortcuts()
{
    for (const THotkeyListItemData& h : FConfig.HotkeyList) {
        auto* a = qobject_cast<QAction*>(h.Action);
        if (!a)
            continue;
        const bool timing = FPlay && FPlay->WorkingMode() == TWorkingMode::Timing;
        const int key = ShortCutToQtKey(timing ? h.TimingShortCut : h.NormalShortCut);
        // A key of 0 means the command has no shortcut in this mode. The empty sequence must still
        // be set, or the shortcut of the other mode would stay in force.
        a->setShortcut(key ? QKeySequence(QKeyCombination::fromCombined(key)) : QKeySequence());
    }
}

// Fills the menu bar from FActions, so the actions must all have been registered by now. The
// recent menu is only placed here; RebuildRecentMenu fills it at the end.
void TMainForm::CreateMenus()
{
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // An empty name in the list makes a separator. Other names are looked up, and an
            // unknown one gives a null action, so a misspelling shows only when the program runs.
            if (!*n)
                m->addSeparator();
            else
                m->addAction(FActions.value(QString::fromLatin1(n)));
        }
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    add(file, {"ActionNewProject", "ActionOpenProject"});
    FRecentMenu = file->addMenu(QStringLiteral("Open Recent"));
    add(file, {"ActionSave", "ActionSaveAs", "ActionInsertTextFile", "ActionProjectProperties", "ActionReload", "ActionClose", "", "ActionOpenProjectFolder",
               "", "ActionExit"});
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    add(edit, {"ActionUndo", "ActionRedo", "", "ActionCut", "ActionCopy", "ActionPaste", "", "ActionAddSubtitle", "ActionDelete", "ActionSplitAtCursor",
               "ActionMerge", "ActionMergeWithPrevious", "ActionMergeWithNext", "ActionMergeDialog",
               "ActionMergeOnOneLine", "ActionSetSubtitleTime", "", "ActionSelectNextSub", "ActionSelectPreviousSub",
               "ActionClearSelection"});
    FTextPipe->AddMenuItems(*edit);
    QMenu* shift = edit->addMenu(QStringLiteral("Shift"));
    add(shift, {"ActionShiftStartPlus100", "ActionShiftStartMinus100", "ActionShiftStopPlus100",
                "ActionShiftStopMinus100", "ActionShiftStartPlus10", "ActionShiftStartMinus10",
                "ActionShiftStopPlus10", "ActionShiftStopMinus10"});
    QMenu* play = menuBar()->addMenu(QStringLiteral("Playback"));
    add(play, {"ActionPlay", "ActionStop", "ActionPause", "ActionLoop", "ActionNextSub", "ActionPreviousSub",
               "ActionLoopSelStart", "ActionLoopSelEnd", "ActionPlaySelStart", "ActionPlaySelEnd",
               "ActionPlayToEnd", ""});
    QMenu* rates = play->addMenu(QStringLiteral("Playback Rate"));
    add(rates, {"ActionSetPlaybackRate100", "ActionSetPlaybackRate90", "ActionSetPlaybackRate80",
                "ActionSetPlaybackRate70", "ActionSetPlaybackRate60"});
    QMenu* correction = play->addMenu(QStringLiteral("Wave form correction"));
    add(correction, {"ActionShiftForwardWaveForm", "ActionShiftBackwardWaveForm"});
    QMenu* timing = menuBar()->addMenu(QStringLiteral("Timing"));
    add(timing, {"ActionToggleTimingMode", "", "ActionStartSub", "ActionStopSub", "ActionStopAndStartSub", "",
                 "ActionSetSubtitleStartTime", "ActionSetSubtitleStopTime", "ActionSetSubtitleStopTimeAndGoToNext"});
    QMenu* video = menuBar()->addMenu(QStringLiteral("Video"));
    add(video, {"ActionShowHideVideo", "ActionDetachVideo", "ActionShowHideSubs", "", "ActionShowStartFrame",
                "ActionShowStopFrame", "ActionShowFrameAtCursor"});
    CreateVideoMenu(*video);
    QMenu* text = menuBar()->addMenu(QStringLiteral("Text"));
    add(text, {"ActionTextItalic", "ActionTextBold", "ActionTextUnderline", "ActionTextColor", "ActionTextSize", ""});
    // The style actions are taken by position, so their order must follow TTextTagKind. The list
    // is cut at BottomLeft because the kinds before it are placed by name above.
    for (QAction* a : FTextStyles->Actions().mid(int(TTextTagKind::BottomLeft)))
        text->addAction(a);
    add(text, {"", "ActionStripTags"});
    FTools->AddMenuItems(*file, *edit);
    menuBar()->addMenu(FSpell->Menu());
    menuBar()->addMenu(FWeb->Menu());
    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    FDelays->AddMenuItems(*tools);
    tools->addSeparator();
    FSceneChanges->AddMenuItems(*tools);
    tools->addSeparator();
    FResynch->AddMenuItems(*tools);
    menuBar()->addMenu(FScripts->ErrorMenu());
    menuBar()->addMenu(FScripts->JSToolsMenu());
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    add(view, {"ActionZoomIn", "ActionZoomOut", "ActionZoomSelection", "ActionZoomAll", "ActionZoomVertical", "",
               "ActionMouseAntiOverlapping", "", "ActionToggleVO", "ActionShowSilentZones", "ActionShowLog"});
    FMedia->AddViewMenuItems(*view);
    FSpectrogram->AddMenuItems(*view);
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    QMenu* helpSub = help->addMenu(QStringLiteral("Help"));
    add(helpSub, {"ActionHelpIndex", "ActionHelpWAVDisplayControl"});
    add(help, {"ActionAbout"});

    // The list's and the waveform's popup menus.
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    CreateListMenu();
    FConnections += FWave->OnContextMenu.Connect([this](QPoint pos) {
        // The popup is made anew for each click. It does not own the actions added from FActions,
        // so they outlive it.
        QMenu menu;
        for (const char* n : {"ActionAddSubtitle", "ActionDeleteSubtitle", "ActionSplitAtCursor", "ActionSetSubtitleTime",
                              "pmiCreateFromVO"})
            menu.addAction(FActions.value(QString::fromLatin1(n)));
        menu.addSeparator();
        FSceneChanges->AddWaveformMenuItems(menu);
        OnWaveformMenu(menu);
        // The states are computed just before the menu opens, so its entries match the cursor and
        // the selection of this moment.
        UpdateCommandStates();
        menu.exec(pos);
    });
    RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu()
{
    // The menu does not exist until CreateMenus has made it, and the recent list can be used
    // without it.
    if (!FRecentMenu)
        return;
    // Clearing also deletes the old entries, which belong to this menu; no pointer to one may be
    // kept elsewhere.
    FRecentMenu->clear();
    FRecentMenu->setEnabled(!FRecent.Items().isEmpty());
    // Each entry keeps its own copy of the path, because the list changes when a project is added
    // to it, and this menu is then built again. Loading goes through RunCommand since these
    // entries are not among the actions of CreateActions.
    for (const QString& f : FRecent.Items())
        FRecentMenu->addAction(f, this, [this, f] { RunCommand([this, f] { FOps->LoadProject(f); }); });
    FRecentMenu->addSeparator();
    FRecentMenu->addAction(QStringLiteral("Clear list"), this, [this] {
        FRecent.Clear();
        RebuildRecentMenu();
    });
    FRecentMenu->addAction(QStringLiteral("Clear dead entries"), this, [this] {
        FRecent.ClearDeadEntries();
        RebuildRecentMenu();
    });
}

void TMainForm::ConnectWaveform()
{
    TWAVDisplayCore& core = FWave->Core();
    FConnections += core.OnCursorChange.Connect([this] {
        // During playback the cursor box belongs to the play cursor, which the next handler shows.
        // Writing the edit cursor's time there would make the display jump between the two.
        if (!FPlayer.IsPlaying())
            FTimeBoxes->ShowCursor(FWave->Core().CursorPos());
        UpdateCommandStates();
    });
    FConnections += core.OnPlayCursorChange.Connect([this] { FTimeBoxes->ShowCursor(FWave->Core().PlayCursorPos()); });
    FConnections += core.OnSelectionChange.Connect([this] {
        const TRange& sel = FWave->Core().Selection();
        FTimeBoxes->ShowSelection(sel.Start, sel.Stop);
        FPlay->SelectionChanged();
        UpdateCommandStates();
    });
    FConnections += core.OnViewChange.Connect(
        [this] { FTimeBoxes->ShowView(FWave->Core().Position(), FWave->Core().PageSize()); });
    // The subtitle text inside the ranges, in the editor's font.
    FWave->Painter().OnCustomDrawRange = [this](QPainter& p, const TRange& range, const QRect& rect, QRgb colour) {
        // The options are read at every drawing, so a changed setting or editor font shows at the
        // next repaint with nothing to reconnect.
        TRangeTextOptions o;
        o.ShowTextInWAVDisplay = FConfig.ShowTextInWAVDisplay;
        o.ShowSpecialTagSubs = FConfig.ShowSpecialTagSubs;
        o.WaveAreaHeight = FWave->Core().Height() - TWAVDisplayCore::RulerHeight;
        o.Font = FEditor->font();
        DrawRangeText(p, range, rect, colour, o);
    };
    FConnections += core.OnAutoScrollChange.Connect([this] {
        // setChecked emits a signal just as a click does. The blocker keeps this copy of the
        // core's state from being taken for a new request by the user.
        const QSignalBlocker block(FAutoScrollWave);
        FAutoScrollWave->setChecked(FWave->Core().AutoScrolling());
    });
    FConnections += core.OnSelectedRange.Connect([this](TRange* range, bool isDynamic) {
        // While FSyncing is set the list itself caused the selection, and answering it would lead
        // back to the list. A null range means that nothing is selected.
        if (FSyncing || !range)
            return;
        // Ranges that are not in the subtitle list have no row to focus. This test also has to
        // come before the cast below, which holds only for members of that list.
        const int row = FDocument.Subtitles().IndexOf(range);
        if (row < 0)
            return;
        const auto* sub = static_cast<const TSubtitleRange*>(range);
        // With special tags hidden, a text that starts with an opening brace and has a closing one
        // anywhere is passed over: {a}Hi is skipped, while Hi{a} and {a are not.
        if (!FConfig.ShowSpecialTagSubs && sub->Text.startsWith(u'{') && sub->Text.contains(u'}'))
            return;
        SelectRow(row, false);
        ShowFocusedSubtitle();
        // The focus is set only when the editor lacks it, so that someone typing is not disturbed
        // by a needless change of focus.
        if (FEditor->isEnabled() && !FEditor->hasFocus())
            FEditor->setFocus();
        if (!isDynamic)
            ShowFirstFrame(row);
    });
    // Handles the running change of a range: the row, the modified mark and the status line follow
    // at once, but no undo step is made. The handler below gets the old times and records the
    // undo.
    FConnections += core.OnSelectedRangeChange.Connect([this] {
        const int row = FModel->FocusedRow();
        FModel->RowChanged(row);
        FDocument.SetModified(true);
        if (ReferenceShown())
            ShowVOContext();
        UpdateStatusLine();
    });
    FConnections += core.OnSelectedRangeChanged.Connect([this](int oldStart, int oldStop, bool) {
        // RunCommand calls this function before it returns, so capturing the locals by reference
        // works. The functions of the actions run later and cannot do the same.
        RunCommand([&] {
            const int row = FDocument.Subtitles().IndexOf(FWave->Core().SelectedRange());
            PushSetTimeAfterDrag(*this, FStacks, row, oldStart, oldStop);
        });
    });

}

// --- TUndoHost ---

TSubtitleDocument& TMainForm::Document()
{
    return FDocument;
}

TRangeList& TMainForm::Subtitles()
{
    return FDocument.Subtitles();
}

void TMainForm::MarkModified()
{
    FDocument.SetModified(true);
}

// Gives the waveform a length when neither audio data nor an open video supplies one. The last
// subtitle sets it, so an empty list leaves the length as it was.
void TMainForm::RefreshDisplayLength()
{
    TWAVDisplayCore& core = FWave->Core();
    if (core.HasData() || FVideoRenderer->IsOpen() || Subtitles().Count() == 0)
        return;
    // The length is the last stop plus one minute: a stop of 120000 ms gives 180000. The sum is
    // made in 64 bits and capped at INT_MAX, because in int a very late stop would overflow.
    core.SetLength(int(std::min<int64_t>(INT_MAX, int64_t(Subtitles().Items(Subtitles().Count() - 1)->Stop) + 60000)));
}

const TRange* TMainForm::WaveformSelectedSubtitle() const
{
    return FWave->Core().SelectedRange();
}

void TMainForm::WaveformSelection(int& start, int& stop) const
{
    start = FWave->Core().Selection().Start;
    stop = FWave->Core().Selection().Stop;
}

void TMainForm::SetWaveformSelection(int, int)
{
    // The selection follows the selected subtitle's times.
    TWAVDisplayCore& core = FWave->Core();
    // Selecting the same range again makes the core take over its changed times. The two arguments
    // are not used, and without a selected range nothing happens.
    if (core.SelectedRange())
        core.SelectRange(core.SelectedRange(), true);
}

void TMainForm::SelectSubtitle(int index, bool onWaveform)
{
    SelectRow(index, onWaveform);
}

void TMainForm::OpenSubtitle(int index)
{
    if (index < 0 || index >= Subtitles().Count())
        return;
    SelectRow(index, false);
    // SelectRow has scrolled just far enough to make the row visible; this second scroll puts it
    // in the middle, so it has to come afterwards.
    FList->scrollTo(FModel->index(index, 0), QAbstractItemView::PositionAtCenter);
    FWave->Core().SelectRange(Subtitles().Items(index), true);
}

void TMainForm::ShowFocusedSubtitle()
{
    FocusChanged();
}

void TMainForm::AddSceneChanges(const QList<int>& times)
{
    FSceneChanges->AddSceneChanges(times);
}

QList<int> TMainForm::RemoveSceneChanges(int from, int to)
{
    return FSceneChanges->RemoveSceneChanges(from, to);
}

// --- selection, editor, status ---

void TMainForm::SelectRow(int row, bool onWaveform)
{
    if (row < 0 || row >= Subtitles().Count())
        return;
    // Changing the current index calls FocusChanged at once through the selection model. The flag
    // keeps that inner call from touching the waveform. The call at the end runs without the flag,
    // and is also needed when the row was already current and no signal came.
    FSyncing = true;
    const QModelIndex i = FModel->index(row, 0);
    FList->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FList->scrollTo(i);
    FSyncing = false;
    // With onWaveform set, the range is selected even if it already is, except in smSSA mode.
    // Without it the waveform still follows, but through FocusChanged and only when another range
    // is selected there.
    if (onWaveform && FWave->Core().SelMode != smSSA)
        FWave->Core().SelectRange(Subtitles().Items(row), true);
    FocusChanged();
}

// Shows the focused row in the editor, on the waveform and in the status line. The list is the
// authority here: a row of -1 empties the editor but leaves the waveform's selection alone.
void TMainForm::FocusChanged()
{
    const int row = FModel->FocusedRow();
    if (row >= 0)
        FEditor->ShowSubtitleText(Subtitles().Subtitle(row)->Text);
    else
        FEditor->ShowNoSubtitle();
    // Focusing a row selects its range on the waveform.
    if (row >= 0 && !FSyncing && FWave->Core().SelectedRange() != Subtitles().Items(row)) {
        // SelectRange reports back through OnSelectedRange, which returns at once while this flag
        // is set. Without it that handler would call SelectRow and end up here again.
        FSyncing = true;
        FWave->Core().SelectRange(Subtitles().Items(row), true);
        FSyncing = false;
    }
    ShowVOContext();
    UpdateStatusLine();
    UpdateCommandStates();
}

void TMainForm::UpdateStatusLine()
{
    // Qt counts both the line and the position within it from 0. Without a focused row the
    // duration is passed as 0 together with a flag that says so.
    const QTextCursor c = FEditor->textCursor();
    const int row = FModel->FocusedRow();
    const QString text = FEditor->Text();
    const int duration = row >= 0 ? Subtitles().Items(row)->Duration() : 0;
    FStatusPanel1->setText(StatusLineText(text, c.blockNumber(), c.positionInBlock(), row >= 0, duration));
}

QString TMainForm::StatusLine() const
{
    return FStatusPanel1->text();
}

// The passing message comes first and the persistent one follows in brackets: Saved and Locked
// give Saved (Locked). If only one is set, it appears alone.
QString TMainForm::StatusText() const
{
    if (FStatusPersistent.isEmpty())
        return FStatusMessage;
    if (FStatusMessage.isEmpty())
        return FStatusPersistent;
    return FStatusMessage + QStringLiteral(" (") + FStatusPersistent + u')';
}

void TMainForm::ShowStatusMessage(const QString& text, int durationMs)
{
    // The same text is not set again, but the timer below restarts either way, so a repeated
    // message stays for the full duration counted from its last call.
    if (text != FStatusMessage) {
        FStatusMessage = text;
        FStatusPanel2->setText(StatusText());
    }
    FStatusTimer.start(durationMs);
}

void TMainForm::UpdateCaption()
{
    // With a project open the title ends in its file name, and a star marks unsaved changes, as in
    // film.orvprj*.
    if (FProject.Filename.isEmpty())
        setWindowTitle(Caption);
    else
        setWindowTitle(Caption + QStringLiteral(" - ") + QFileInfo(FProject.Filename).fileName()
                       + (FDocument.Modified() ? QStringLiteral("*") : QString()));
}

// Gathers the facts about project, player, stacks and selection, has ComputeCommandStates turn
// them into one flag per action name, and applies the flags. A new condition needs its fact set
// here before that call.
void TMainForm::UpdateCommandStates()
{
    // Inside a list change the list is half-changed: ListChangeEnded
    // computes the states once at the end.
    if (FListChangeDepth > 0)
        return;
    TCommandFacts f;
    f.ProjectOpen = FOps && FOps->HasProject();
    f.Dirty = FDocument.Modified();
    // This asks the renderer the player is using now, which can also be the video renderer,
    // depending on the choice made in CreateVideoWindow.
    f.AudioRendererOpen = FPlayer.Renderer() && FPlayer.Renderer()->IsOpen();
    f.VideoRendererOpen = FVideoRenderer->IsOpen();
    f.HasVOFile = !FProject.SubtitlesVO.isEmpty();
    f.VOShown = ReferenceShown();
    f.TimingMode = FPlay->WorkingMode() == TWorkingMode::Timing;
    f.DisableSubtitleEdition = FConfig.DisableSubtitleEdition;
    f.CanUndo = FStacks.CanUndo();
    f.CanRedo = FStacks.CanRedo();
    f.SubtitleCount = Subtitles().Count();
    const std::vector<int> rows = FModel->SelectedRows();
    f.SelectedRows = int(rows.size());
    f.FirstSelectedRow = rows.empty() ? -1 : rows.front();
    f.FocusedRow = FModel->FocusedRow();
    const TRange& sel = FWave->Core().Selection();
    // A selection from 2000 to 3500 counts as 1500 ms; one whose stop is not after its start
    // counts as 0, so the length cannot be negative.
    f.SelectionLength = sel.Stop > sel.Start ? sel.Stop - sel.Start : 0;
    f.SubtitleUnderCursor = Subtitles().IndexAtTime(CursorTime()) >= 0;
    f.RecentEntries = !FRecent.Items().isEmpty();
    // Signals can bring control here while the constructor is still making the groups, hence the
    // null tests.
    if (FClipboard)
        FClipboard->CollectFacts(f);
    if (FTextPipe)
        FTextPipe->CollectFacts(f);
    if (FMedia)
        FMedia->CollectFacts(f);
    const QHash<QString, bool> states = ComputeCommandStates(f);
    // Names without an action are skipped, and actions whose name is not in the result keep the
    // state they have.
    for (auto it = states.begin(); it != states.end(); ++it)
        if (QAction* a = FActions.value(it.key()))
            a->setEnabled(it.value());
    // The editor is open whenever a project is, except when the setting forbids editing and timing
    // mode is on; the setting alone does not close it in normal mode.
    FEditor->setEnabled(f.ProjectOpen && !(f.DisableSubtitleEdition && f.TimingMode));
    if (FWorkingModeButton)
        FWorkingModeButton->setEnabled(states.value(QStringLiteral("ActionToggleTimingMode")));
    FList->setEnabled(f.ProjectOpen);
    OnCommandStates(f);
    FTimeBoxes->setEnabled(f.ProjectOpen);
    SyncVideoChecks();
    // The reference editor copies the state of the main one, so this line has to come after
    // FEditor has been set.
    FEditorPanel->VOEditor().setEnabled(FEditor->isEnabled());
}

void TMainForm::ActionMerge(int kind)
{
    const TRange* sel = FWave->Core().SelectedRange();
    // The index of the waveform's selected range goes along with the selected rows; -1 says that
    // no range is selected there.
    MergeCommand(*this, FStacks, TMergeCommand(kind), FModel->SelectedRows(), sel ? Subtitles().IndexOf(sel) : -1);
}

// --- project commands ---

void TMainForm::ActionNewProjectExecute()
{
    // The user can still back out at this question with the project intact. After it the old
    // project is closed before the dialog opens, so cancelling the dialog leaves no project open.
    if (!FOps->CheckUnsavedChanges())
        return;
    FOps->CloseProject();
    FProjectForm->ConfigureForNew();
    if (FProjectForm->exec() != QDialog::Accepted)
        return;
    TCursorManager busy;
    FOps->NewProject(FProjectForm->Values());
}

void TMainForm::ActionOpenProjectExecute()
{
    // The pattern is listed in both spellings because file names on Linux differ by letter case.
    // An empty result means the dialog was cancelled.
    const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                   QStringLiteral("ORV project (*.orvprj *.ORVPRJ);;All files (*)"));
    if (f.isEmpty())
        return;
    // Draws the area the dialog covered right away, since no paint events are handled while the
    // project loads.
    repaint();
    TCursorManager busy;
    FOps->LoadProject(f);
}

void TMainForm::ActionProjectPropertiesExecute()
{
    FProjectForm->ConfigureForProperties(FProject);
    if (FProjectForm->exec() != QDialog::Accepted)
        return;
    TCursorManager busy;
    FOps->ApplyProperties(FProjectForm->Values());
}

// --- messages ---

void TMainForm::ShowMessage(TMessageKind kind, const QString& title, const QString& text)
{
    // Messages handed to the override are counted too, but they reach neither the log nor a box of
    // this window.
    ++FMessagesShown;
    if (MessageOverride) {
        MessageOverride->ShowMessage(kind, title, text);
        return;
    }
    // The message is logged before exec, which does not return until the user has closed the box.
    FLog->LogQuiet(title + QStringLiteral(": ") + text);
    const QMessageBox::Icon icon = kind == TMessageKind::Error     ? QMessageBox::Critical
                                   : kind == TMessageKind::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    WidenForTitle(box);
    box.exec();
}

TAnswer TMainForm::Ask(const QString& title, const QString& text, bool withCancel)
{
    if (AskOverride)
        return AskOverride->Ask(title, text, withCancel);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Warning, title, text, buttons, this);
    WidenForTitle(box);
    const auto r = QMessageBox::StandardButton(box.exec());
    // Whatever is neither Yes nor No becomes Cancel, even if the box was made without that button,
    // so callers have to treat all three answers.
    return r == QMessageBox::Yes ? TAnswer::Yes : r == QMessageBox::No ? TAnswer::No : TAnswer::Cancel;
}

// --- start-up, settings, shutdown ---

void TMainForm::StartUp(const QStringList& args)
{
    // The project dialog is made here and not in the constructor, so the commands that open it
    // need StartUp to have run.
    FProjectForm = new TProjectForm(this, *this, *this);
    FProjectForm->ApplicationPath = ApplicationPath();
    // The settings come before everything that reads them: the backup interval, the choice to open
    // the latest project and the recent list.
    LoadSettings();
    show();
    // Handles the pending show and paint events once, so that the window is visible before the
    // loading below occupies this thread.
    QCoreApplication::processEvents();
    RestartBackupTimer();
    RunCommand([&] {
        TCursorManager busy;
        FOps->OpenFromCommandLine(args, FConfig.LoadMostRecentProjectOnStartup, FRecent.MostRecent());
    });
    FSpell->SelectStartupDictionary();
}

void TMainForm::RestartBackupTimer()
{
    // The timer is stopped before the interval is known, because an interval of 0 or less means no
    // backups and an old timer must not go on.
    FBackupTimer.stop();
    const int ms = TProjectOperations::BackupIntervalMs(FConfig.AutoBackupEvery);
    if (ms > 0)
        FBackupTimer.start(ms);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A refusal has to ignore the event, which keeps the window open. The settings are saved and
    // the project closed only once the user has agreed.
    if (!FOps->CheckUnsavedChanges()) {
        event->ignore();
        return;
    }
    SaveSettings();
    FOps->CloseProject();
    event->accept();
}

// Looks at events of all the application's objects. Returning true ends the event here, so only
// the timing key and wheel turns meant for the waveform may do so.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (HandleTimingKey(event))
        return true;
    // Wheel events over the waveform go to it, whichever control has focus.
    if (event->type() == QEvent::Wheel && watched != FWave && FWave->isVisible()) {
        auto* we = static_cast<QWheelEvent*>(event);
        // The watched object can be any widget with its own coordinates, so the pointer's place is
        // worked out from its global position.
        const QPoint local = FWave->mapFromGlobal(we->globalPosition().toPoint());
        if (FWave->rect().contains(local)) {
            // A wheel event without any movement is swallowed over the waveform, so that no other
            // control receives it.
            if (we->angleDelta().y() == 0 && we->angleDelta().x() == 0)
                return true;
            // Children of the waveform keep their own wheel events. A watched object that is no
            // widget, such as a window handle, casts to null, counts as outside and is redirected.
            if (!FWave->isAncestorOf(qobject_cast<QWidget*>(watched))) {
                QWheelEvent copy(QPointF(local), we->globalPosition(), we->pixelDelta(), we->angleDelta(),
                                 we->buttons(), we->modifiers(), we->phase(), we->inverted());
                // The copy passes through this filter again, but then the watched object is FWave
                // and the test above lets it through, so there is no endless loop. sendEvent does
                // not take ownership, which is why a local event will do.
                QCoreApplication::sendEvent(FWave, &copy);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ToggleVerticalScaling()
{
    // Made at the first use and then only shown or hidden, so its contents last between uses. The
    // window deletes it as its parent.
    if (!FVerticalScaling) {
        FVerticalScaling = new TVerticalScalingForm(*FWave, this);
        FVerticalScaling->setObjectName(QStringLiteral("VerticalScalingForm"));
        FVerticalScaling->OnModified.Connect([this] { MarkModified(); });
    }
    FVerticalScaling->setVisible(!FVerticalScaling->isVisible());
}

// --- timing, editor, video ---

void TMainForm::WorkingModeChanged()
{
    const bool timing = FPlay->WorkingMode() == TWorkingMode::Timing;
    FWorkingModeButton->setText(timing ? QStringLiteral("Timing") : QStringLiteral("Normal"));
    QPalette pal = FWorkingModeButton->palette();
    // Normal mode takes the text colour from the window's palette and not from the button's, which
    // still holds red after timing mode.
    pal.setColor(QPalette::ButtonText, timing ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    FWorkingModeButton->setPalette(pal);
    // The shortcuts depend on the mode, and so does the lock on the editor, so both have to follow
    // each change.
    ApplyShortcuts();
    UpdateCommandStates();
}

// In timing mode Space belongs to the timing commands, with or without Shift; with Ctrl, Alt or
// Meta it goes on to the focused control. The result tells eventFilter whether to end the event.
bool TMainForm::HandleTimingKey(QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !FPlay
        || FPlay->WorkingMode() != TWorkingMode::Timing)
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() != Qt::Key_Space || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // A dialog keeps its own keys.
    if (QApplication::activeModalWidget())
        return false;
    // If the command throws, RunCommand shows the error and this stays false, so the key continues
    // on its normal way.
    bool consumed = false;
    RunCommand([&] {
        // A held key sends repeated events. The repeat flag is passed on so that SpaceDown and
        // SpaceUp can tell them from a real press or release.
        consumed = type == QEvent::KeyPress ? FPlay->SpaceDown(ke->isAutoRepeat()) : FPlay->SpaceUp(ke->isAutoRepeat());
    });
    return consumed;
}

void TMainForm::AutoScrollTo(int index)
{
    if (index < 0 || index >= Subtitles().Count())
        return;
    // Unlike in SelectRow, the flag stays set through FocusChanged. The list and the editor follow
    // the playback while the waveform's selection is left as it is.
    FSyncing = true;
    // An empty editor: the focus goes first, so showing the row again
    // refills the editor even when it is the same row.
    if (!FEditor->ShowsSubtitle())
        FList->selectionModel()->clearCurrentIndex();
    const QModelIndex i = FModel->index(index, 0);
    FList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FList->scrollTo(i, QAbstractItemView::PositionAtCenter);
    FocusChanged();
    FSyncing = false;
}

// Carries typed text into the focused subtitle. With no focused row, or while the editor's text
// events are off, there is nothing to store and the document stays untouched.
void TMainForm::StoreEditorText()
{
    const int row = FModel->FocusedRow();
    if (row < 0 || !FEditor->TextEventsOn())
        return;
    const QString text = FEditor->Text();
    TDocumentEdit edit(FDocument, TDocumentEdit::InPlace);
    TSubtitleRange* sub = edit.List().Subtitle(row);
    // Each way out from here tells the edit how it ended: Unchanged for equal text, TextChanged
    // for new text. A further return would need one of the two as well.
    if (sub->Text == text) {
        edit.Unchanged();
        return;
    }
    sub->Text = text;
    // The karaoke boundaries follow the tags as they are typed.
    const bool marksMoved = sub->UpdateKaraokeFromText(text);
    edit.TextChanged(row);
    // This runs for each change of the text, so the ranges are redrawn only when a karaoke
    // boundary really moved.
    if (marksMoved)
        FWave->Core().UpdateView(uvRanges);
}

bool TMainForm::TagsApplyToRows() const
{
    // Focus on the list means its rows and focus in the editor means the text there. With the
    // focus elsewhere, as on a button, rows are taken only if at least two are selected.
    return FList->hasFocus() || (!FEditor->hasFocus() && FModel->SelectedRows().size() > 1);
}

void TMainForm::ApplyTextTag(int kind)
{
    // No pair comes back when there are no tags for this kind with the project's subtitle file;
    // the command then does nothing.
    const std::optional<TTagPair> tags = TagsForKind(TTextTagKind(kind), FProject.SubtitlesFile);
    if (!tags || !FEditor->isEnabled())
        return;
    if (TagsApplyToRows()) {
        WrapSubtitlesCommand(*this, FStacks, FModel->SelectedRows(), *tags);
        return;
    }
    if (FEditor->ShowsSubtitle())
        FEditor->WrapSelection(*tags);
}

void TMainForm::RefreshOverlay(bool forced)
{
    // An unforced call writes only if a change is waiting or no overlay file is known yet. The
    // timer has to be asked before it is stopped below.
    if (!forced && !FWorkingCopyTimer.isActive() && !FOverlayFile.isEmpty())
        return;
    // Stopping the timer drops both the pending write and its mark, even when no video is open and
    // nothing gets written. Loading a project forces a write for that reason.
    FWorkingCopyTimer.stop();
    if (FVideoRenderer->IsOpen() && FOps->HasProject())
        FOps->WriteWorkingCopy();
}

void TMainForm::OverlayFileChanged(const QString& fileName)
{
    if (!FVideoRenderer->IsOpen())
        return;
    FOverlayFile = fileName;
    FVideoRenderer->SetSubtitleFilename(fileName.toUtf8().toStdString());
    // During playback the next picture shows the new text anyway. A still picture has to be drawn
    // again, or the old subtitle would stay on it.
    if (!FPlayer.IsPlaying())
        FVideoRenderer->RefreshFrame();
}

void TMainForm::CreateVideoWindow()
{
    // A GL surface needs a real display.
    auto* mpv = dynamic_cast<TMpvRenderer*>(FVideoRenderer.get());
    // FVideoWindow stays null with another kind of renderer or on the offscreen platform, so code
    // that can run without a video window must test it first.
    if (!mpv || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    FVideoWindow = std::make_unique<TVideoWindow>(*mpv, FVideoPanel, this);
    FVideoWindow->OnShowStatus.Connect([this](const QString& t) { ShowStatusMessage(t); });
    FVideoWindow->OnRefreshSubtitles.Connect([this](TSubtitleRefresh how) {
        RefreshOverlay(how == TSubtitleRefresh::Forced);
    });
    FVideoWindow->OnPlayThroughVideoRenderer.Connect([this](bool video) {
        // The video renderer is used if it is wanted and open, otherwise the audio renderer if
        // open, otherwise the video renderer again. So a project with only a video open still
        // plays when sound alone is asked for, and null means neither is open.
        TRenderer* r = video && FVideoRenderer->IsOpen() ? FVideoRenderer.get()
                            : FAudioRenderer->IsOpen()        ? FAudioRenderer.get()
                            : FVideoRenderer->IsOpen()        ? FVideoRenderer.get()
                                                              : nullptr;
        FPlayer.SetRenderer(r);
        UpdateCommandStates();
    });
    FVideoWindow->OnRedrawWaveform.Connect([this] { FWave->update(); });
    FVideoWindow->OnSaveProject.Connect([this] { VideoStateChanged(); });
    // Shown, hidden or detached by a double-click as well as by a command.
    FVideoWindow->OnVideoResolutionEnabled.Connect([this](bool) { SyncVideoChecks(); });
    ConnectPanelDrags();
    FVideoWindow->OnSetPanelSize.Connect([this](int width, int height) {
        SetVideoPanelWidth(width);
        QList<int> sizes = FSplitter->sizes();
        // Only the first two panes share the change: sizes of 200, 300 and 100 with a height of
        // 250 become 250, 250 and 100. Reading with value gives 0 for an index that does not
        // exist, so this line can stand before the size test.
        const int total = sizes.value(0) + sizes.value(1);
        if (sizes.size() == 3 && height > 0) {
            sizes[0] = height;
            // The second pane keeps at least 125 pixels: of a total of 500, a height of 400 would
            // leave it 100, so it asks for 125 and the splitter evens out the excess.
            sizes[1] = std::max(125, total - height);
            FSplitter->setSizes(sizes);
        }
    });
    FVideoWindow->OnSetPanelWidth.Connect([this](int width) {
        SetVideoPanelWidth(width);
    });
}

// Carries the model's project fields back into FProject, the reverse of the copying done when a
// project is loaded.
void TMainForm::VideoStateChanged()
{
    SyncVideoChecks();
    if (!FOps->HasProject())
        return;
    const TVideoWindowModel& m = FVideoWindow->Model();
    // The comparison must come before the assignments below, since afterwards the two sides are
    // equal and no change would be seen.
    const bool shownOrDetached = m.ProjectShowVideo != FProject.ShowVideo || m.ProjectDetachedVideo != FProject.DetachedVideo;
    FProject.ShowVideo = m.ProjectShowVideo;
    FProject.DetachedVideo = m.ProjectDetachedVideo;
    FProject.VideoPanelWidth = m.ProjectVideoPanelWidth;
    FProject.VideoPanelHeight = m.ProjectVideoPanelHeight;
    // A panel laid out anew (the window shown, the project opened) is kept
    // for the next save; the user's own commands are saved at once.
    if (shownOrDetached)
        FOps->SaveProject(true);
}

void TMainForm::ConnectPanelDrags()
{
    // The user dragged a splitter of the docked video: the new size is saved
    // once the drag rests.
    FPanelSaveTimer.setSingleShot(true);
    FPanelSaveTimer.setInterval(500);
    connect(&FPanelSaveTimer, &QTimer::timeout, this, [this] {
        // The project may have been closed or the panel hidden during the half second, and then
        // there is no panel size to save.
        if (FOps->HasProject() && FVideoPanel->isVisible())
            RunCommand([this] { FOps->SaveProject(true); });
    });
    // Each movement starts the 500 ms again, so one drag ends in one save. Sizes set by the
    // program with setSizes do not emit splitterMoved and so lead to no save here.
    for (QSplitter* s : {FTopSplitter, FSplitter})
        connect(s, &QSplitter::splitterMoved, this, [this] { FPanelSaveTimer.start(); });
}

} // namespace orv
