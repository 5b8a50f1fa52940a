/*
 * Opens, creates, changes, saves and closes a project, and keeps the subtitle document, waveform,
 * renderers and undo stacks in step with it. Every open goes through LoadProject, which closes the
 * old project, reads the file and then fills waveform, subtitles, renderers and display length, in
 * that order, because later steps use what earlier ones set. New projects are written to disk
 * first and then opened the same way. The subtitle list is shared with reader threads, so
 * rebuilding it happens under a TWriteGuard. Backups and the overlay's working copy are separate
 * files beside the normal save.
 */
#include "app/ProjectOperations.h"

#include "playback/PlaybackController.h"

#include "app/FileChecks.h"
#include "playback/Renderer.h"
#include "app/VideoInfo.h"
#include "audio/AudioPeaks.h"
#include "audio/WAVFile.h"
#include "config/ConfigObject.h"
#include "config/Folders.h"
#include "config/IniFile.h"
#include "formats/SubtitleFiles.h"
#include "model/AtomicFile.h"
#include "scenechange/Keyframes.h"
#include "model/Errors.h"
#include "model/Paths.h"
#include "model/SubtitleListLock.h"
#include "undo/UndoStacks.h"
#include "waveform/WAVDisplayCore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <climits>
#include <unistd.h>

namespace orv {

TProjectOperations::TProjectOperations(TORVProject& project, TSubtitleDocument& document, TWAVDisplayCore& wave,
                                       TPlaybackController& player, TAudioPeaks& peaks, TUndoStacks& stacks,
                                       IMessageSink& messages, IAskUser& ask)
    : FProject(project), FDocument(document), FWave(wave), FPlayer(player), FPeaks(peaks), FStacks(stacks),
      FMessages(messages), FAsk(ask)
{
}

// The overlay copy lives on disk, so it has to be deleted here as well as in CloseProject.
TProjectOperations::~TProjectOperations()
{
    RemoveWorkingCopy();
}

void TProjectOperations::Status(const QString& text)
{
    OnStatus(text);
}

void TProjectOperations::Warn(const QString& text)
{
    FMessages.ShowMessage(TMessageKind::Warning, QStringLiteral("Warning"), text);
}

void TProjectOperations::Error(const QString& text)
{
    FMessages.ShowMessage(TMessageKind::Error, QStringLiteral("Error"), text);
}

void TProjectOperations::MarkModified()
{
    FDocument.SetModified(true);
}

namespace {
// Passes the peaks' boxes on and remembers whether one was an error, which
// then said why the audio did not load.
struct TWatchingSink : IMessageSink {
    IMessageSink& Target;
    bool ErrorShown = false;
    explicit TWatchingSink(IMessageSink& target) : Target(target) {}
    void ShowMessage(TMessageKind kind, const QString& title, const QString& text) override
    {
        // Once set, the flag stays set: a warning that follows an error doesn't reset it.
        ErrorShown = ErrorShown || kind == TMessageKind::Error;
        Target.ShowMessage(kind, title, text);
    }
};
} // namespace

// The name in "Can't open ... : %s", also when the project names none.
static QString Reported(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("(the project names no file)") : name;
}

// wavName is what the peaks are asked to load, reported is the name the user sees in the box. They
// differ in peak mode, where film.peak is loaded through the name film.wav.
bool TProjectOperations::LoadWaveform(const QString& wavName, bool peakOnly, const QString& reported)
{
    // The peaks' own boxes (a damaged file, a rate below 100 Hz) go where
    // the window's are shown.
    IMessageSink* previous = FPeaks.Messages;
    TWatchingSink watch(previous ? *previous : FMessages);
    // watch is a local object, so the peaks may point at it only during the load. The previous
    // sink goes back before anything else is done with the result.
    FPeaks.Messages = &watch;
    const bool loaded = FPeaks.LoadWAV(wavName);
    FPeaks.Messages = previous;
    if (loaded) {
        FWave.SetPeakData(FPeaks.Data());
        return true;
    }
    // Without this the display would go on showing the waveform of the file loaded before.
    FWave.ClearPeaks();
    // The peaks have already shown an error box with the reason, so a second box for the same
    // failure is left out.
    if (watch.ErrorShown)
        return false;
    QString text = (peakOnly ? QStringLiteral("Can't open peak file : %1") : QStringLiteral("Can't open WAV file : %1"))
                       .arg(Reported(reported));
    if (!FPeaks.LoadError().isEmpty())
        text += QStringLiteral("\n\n")
                + WavRefusalText(wavName, FPeaks.LoadError(), FPeaks.LoadErrorExtractionCanDecode(), false);
    Warn(text);
    return false;
}

// Loads the waveform the project's mode asks for. Modes 1 and 2 fall back on each other when their
// own file is missing, and the switch is stored in the project and marks the document modified.
// Mode 3 hands its file to OnMediaWaveform, and a mode such as 0 loads nothing.
void TProjectOperations::LoadWaveformForMode()
{
    Status(QStringLiteral("Loading waveform..."));
    TORVProject& p = FProject;
    auto exists = [](const QString& f) { return !f.isEmpty() && QFileInfo(f).isFile(); };
    if (p.WAVMode == 2) {
        if (exists(p.PeakFile)) {
            LoadWaveform(ChangeFileExt(p.PeakFile, QStringLiteral(".wav")), true, p.PeakFile);
        } else if (exists(p.WAVFile)) {
            p.WAVMode = 1;
            LoadWaveform(p.WAVFile, false, p.WAVFile);
            FDocument.SetModified(true);
            Warn(QStringLiteral("Peak file %1 hasn't been found, project has been switched to \"WAV file\" mode")
                     .arg(p.PeakFile));
        } else {
            Warn(QStringLiteral("Can't open peak file : %1").arg(Reported(p.PeakFile)));
        }
    } else if (p.WAVMode == TORVProject::MediaWAVMode) {
        if (exists(p.WAVFile))
            OnMediaWaveform(p.WAVFile);
        else
            Warn(QStringLiteral("Can't open media file : %1").arg(Reported(p.WAVFile)));
    } else if (p.WAVMode == 1) {
        // The last resort for mode 1: a peak file beside the missing WAV, under the same base
        // name, even if the project doesn't name it. For /a/film.wav that is /a/film.peak.
        const QString samePeak = ChangeFileExt(p.WAVFile, QStringLiteral(".peak"));
        if (exists(p.WAVFile)) {
            LoadWaveform(p.WAVFile, false, p.WAVFile);
        } else if (exists(p.PeakFile)) {
            p.WAVMode = 2;
            LoadWaveform(ChangeFileExt(p.PeakFile, QStringLiteral(".wav")), true, p.PeakFile);
            FDocument.SetModified(true);
            Warn(QStringLiteral("WAV file %1 hasn't been found, project has been switched to \"Peak file only\" mode")
                     .arg(p.WAVFile));
        } else if (!p.WAVFile.isEmpty() && exists(samePeak)) {
            p.WAVMode = 2;
            // Mode 2 finds its waveform through PeakFile, so the name that was found has to be
            // stored along with the switch.
            p.PeakFile = samePeak;
            LoadWaveform(p.WAVFile, true, samePeak);
            FDocument.SetModified(true);
        } else {
            Warn(QStringLiteral("Can't open WAV file : %1").arg(Reported(p.WAVFile)));
        }
    }
}

// Loads FProject.SubtitlesFile and returns whether that worked. A refused file and a thrown error
// both end in one error box with the reason; a plain failure without a refusal returns false with
// no box.
bool TProjectOperations::LoadProjectSubtitles()
{
    TSubtitleFiles& files = FDocument.Files();
    files.ProjectSubtitleFile = FProject.SubtitlesFile;
    // MicroDVD times are frames of the project's video.
    const TFrameRate rate = ProjectFrameRate(FProject.VideoFrameRate);
    files.VideoFrameRate = MakeFramesPerSecond(rate.Num, rate.Den);
    QString why;
    try {
        // The load works on a copy of the flag, which goes back to the project only on success, so
        // a failed load leaves the project's encoding choice as it was.
        bool utf8 = FProject.IsUTF8;
        if (FDocument.LoadSubtitles(FProject.SubtitlesFile, utf8)) {
            FProject.IsUTF8 = utf8;
            return true;
        }
        if (!files.IsRefused(FProject.SubtitlesFile))
            return false;
        why = files.RefusalMessage();
    } catch (const TOrvError& e) {
        why = e.Message();
    }
    // The note about Save is added only for a refused file, because the refusal is what Save
    // tests. An error without a refusal doesn't block saving.
    if (files.IsRefused(FProject.SubtitlesFile))
        why += QStringLiteral("\n\nThe subtitles were not opened. The file is left as it is: Save does not write over "
                              "it.");
    Error(why);
    return false;
}

bool TProjectOperations::SubtitlesRefused() const
{
    return FDocument.Files().IsRefused(FProject.SubtitlesFile);
}

void TProjectOperations::LoadSubtitleFiles()
{
    Status(QStringLiteral("Loading subtitles..."));
    FDocument.Files().ProjectSubtitleFile = FProject.SubtitlesFile;
    if (!FProject.SubtitlesFile.isEmpty())
        LoadProjectSubtitles();
    Status(QStringLiteral("Loading reference VO/Other..."));
    try {
        // Cleared before the name is tested, so a project without a VO file ends with an empty VO
        // list. An error in the VO file is shown but doesn't stop the project from opening.
        FDocument.ClearVO();
        if (!FProject.SubtitlesVO.isEmpty())
            FDocument.LoadVO(FProject.SubtitlesVO);
    } catch (const TOrvError& e) {
        Error(e.Message());
    }
}

// Depends on VideoStreamCount, so ReadVideoInfo has to run first for the same file. An empty count
// is taken as unreadable, "0" as a file without video.
void TProjectOperations::WarnAboutVideoSource()
{
    const QString& video = FProject.VideoSource;
    if (video.isEmpty())
        return;
    QString why;
    if (!IsRegularFile(video))
        why = QStringLiteral("The video file \"%1\" doesn't exist.");
    else if (FProject.VideoStreamCount.isEmpty())
        why = QStringLiteral("The video file \"%1\" is not a media file that can be read.");
    else if (FProject.VideoStreamCount == u"0")
        why = QStringLiteral("The video file \"%1\" holds no video stream.");
    else
        return;
    Warn(why.arg(video) + QStringLiteral(" The project opens without video."));
}

// Opens the renderers and picks the one the player runs through. The audio renderer comes first,
// with the WAV file and then the video source as its input; the video renderer takes over only
// when no audio could be opened.
void TProjectOperations::OpenRenderers()
{
    const int track = FProject.EffectiveAudioTrack();
    TRenderer* playThrough = nullptr;
    if (AudioRenderer) {
        Status(QStringLiteral("Loading audio file..."));
        bool open = !FProject.WAVFile.isEmpty() && AudioRenderer->Open(FProject.WAVFile, true, track);
        if (!open && !FProject.VideoSource.isEmpty())
            open = AudioRenderer->Open(FProject.VideoSource, true, track);
        if (open)
            playThrough = AudioRenderer;
    }
    if (VideoRenderer && !FProject.VideoSource.isEmpty()) {
        Status(QStringLiteral("Loading video file..."));
        if (VideoRenderer->Open(FProject.VideoSource, false, track)) {
            // The subtitle files get the size of the opened video. When the open fails they get 0
            // by 0, so the size of an earlier video doesn't linger.
            FDocument.Files().SetVideoSize(VideoRenderer->VideoWidth(), VideoRenderer->VideoHeight());
            if (!playThrough)
                playThrough = VideoRenderer;
        } else {
            FDocument.Files().SetVideoSize(0, 0);
        }
    }
    // This may be null, when neither renderer opened anything; RefreshDisplayLength tests for
    // that.
    FPlayer.SetRenderer(playThrough);
}

// Gives the display a length when there is no waveform to set it. The video's duration is
// preferred, then the player's renderer, then the subtitles. It reads open renderers, so it
// belongs after OpenRenderers.
void TProjectOperations::RefreshDisplayLength()
{
    if (FWave.HasData())
        return;
    // An empty list gives 300000 ms, five minutes. Otherwise a minute is added after the last
    // subtitle: a Stop of 90000 gives 150000. The sum is made in 64 bits and capped at INT_MAX, so
    // a very late Stop can't overflow.
    const TRangeList& subs = FDocument.Subtitles();
    if (VideoRenderer && VideoRenderer->IsOpen())
        FWave.SetLength(VideoRenderer->GetDuration());
    else if (FPlayer.Renderer() && FPlayer.Renderer()->IsOpen())
        FWave.SetLength(FPlayer.Renderer()->GetDuration());
    else if (subs.Count() == 0)
        FWave.SetLength(300000);
    else
        FWave.SetLength(int(std::min<int64_t>(INT_MAX, int64_t(subs.Items(subs.Count() - 1)->Stop) + 60000)));
}

// A missing file or a Cancel on the unsaved question returns before CloseProject, so the current
// project stays open. A file that fails to parse is found out only after the close, and then no
// project is open.
bool TProjectOperations::LoadProject(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        Error(QStringLiteral("The project file %1 doesn't exist.").arg(fileName));
        return false;
    }
    if (!CheckUnsavedChanges())
        return false;
    CloseProject();
    const QString absName = QFileInfo(fileName).absoluteFilePath();
    {
        TWriteGuard guard;
        try {
            FProject.LoadFromINIFile(absName);
        } catch (const TOrvError& e) {
            // The name is emptied because SaveProject does nothing without one, so a half-read
            // project can't be written over the file that failed to load.
            FProject.Filename.clear();
            Error(e.Message());
            return false;
        }
        // Runs before the warning, which tests the stream count that is filled in here.
        ReadVideoInfo(FProject, FProject.VideoSource);
        WarnAboutVideoSource();
        LoadWaveformForMode();
        FWave.SetVerticalScaling(FProject.WAVDisplayerVerticalScaling);
        LoadSubtitleFiles();
        OpenRenderers();
        RefreshDisplayLength();
        // A start or stop of -1 means that no view was stored, and the first 15 seconds are shown.
        if (FProject.WAVDisplayerPositionStartMs == -1 || FProject.WAVDisplayerPositionStopMs == -1)
            FWave.ZoomRange(0, 15000);
        else
            FWave.ZoomRange(FProject.WAVDisplayerPositionStartMs, FProject.WAVDisplayerPositionStopMs);
        const TRangeList& subs = FDocument.Subtitles();
        int focus = -1;
        // With no stored time the first row gets the focus. Otherwise it is the row before the
        // insert position; a position of 0 gives -1, the same value as for an empty list.
        if (subs.Count() > 0)
            focus = FProject.FocusedTimeMs == -1 ? 0 : subs.InsertPosition(FProject.FocusedTimeMs) - 1;
        OnFocusSubtitle(focus);
        if (!FProject.Presets.isEmpty()) {
            // Only a bare name inside the presets folder: a shared project
            // must not load an arbitrary file into the settings.
            const QString preset = PresetFileFromProject(PresetsPath, FProject.Presets);
            if (!preset.isEmpty())
                OnApplyPreset(preset);
        }
    }
    // Called after the write guard's block has ended, so listeners can take the list lock
    // themselves.
    OnProjectLoaded();
    OnRecentAdd(absName);
    Status(QStringLiteral("Project loaded."));
    return true;
}

// Writes the project file, or does nothing for a project without a name. silent hides only the
// read-only box; a failed write throws TOrvError, which the caller has to handle.
void TProjectOperations::SaveProject(bool silent)
{
    if (FProject.Filename.isEmpty())
        return;
    if (IsReadOnlyFile(FProject.Filename)) {
        if (!silent)
            Error(QStringLiteral("The project file %1 can't be saved because it's in read only mode.")
                      .arg(FProject.Filename));
        return;
    }
    // The workspace has to be collected into the project before WriteSaveKeys, or the file would
    // get the old view settings.
    OnCollectWorkspace(FProject);
    TIniFile ini;
    // Keys the project does not own (skipped findings) stay in the file.
    const bool exists = ini.LoadFromFile(FProject.Filename);
    // The old content is serialized by the same ToBytes as the new one, so a difference comes from
    // the keys and not from how the file on disk was laid out. A file that doesn't exist yet is
    // written in any case.
    const QByteArray before = ini.ToBytes();
    FProject.WriteSaveKeys(ini, TextPipeBlank);
    // Nothing changed: the file is left alone (its time stamp too).
    if (exists && ini.ToBytes() == before)
        return;
    ini.SaveToFile(FProject.Filename, TORVProject::DocumentFileMode);
}

// Saves the subtitles and then the project file. Refused subtitles stop both, since the return
// comes before SaveProject.
void TProjectOperations::Save()
{
    if (SubtitlesRefused()) {
        Error(QStringLiteral("The subtitles are not saved: \"%1\" was not opened as subtitles, so it is not written "
                             "over. %2")
                  .arg(FProject.SubtitlesFile, FDocument.Files().RefusalMessage()));
        return;
    }
    if (!FProject.SubtitlesFile.trimmed().isEmpty()) {
        TSubtitleFiles& files = FDocument.Files();
        files.ProjectSubtitleFile = FProject.SubtitlesFile;
        files.EnableBackup = EnableBackup;
        // The copy of the old file goes to the backup folder, made when the
        // first copy is written.
        if (EnableBackup && IsRegularFile(FProject.SubtitlesFile))
            files.BackupFolder = BackupFolder.isEmpty() ? BackupPath() : BackupFolder;
        // Has to come before SaveSubtitles, which is passed the same IsUTF8 flag. SaveProject at
        // the end then stores the flag the subtitles were written with.
        FDocument.Files().PromoteToUtf8IfNeeded(FProject.SubtitlesFile, FProject.IsUTF8);
        if (FDocument.Files().SaveSubtitles(FProject.SubtitlesFile, FProject.SubtitlesFile, nullptr, false, FProject.IsUTF8,
                                 true)) {
            // Listeners and the overlay hear of the save only when the subtitles were written. The
            // project file is saved even if SaveSubtitles returned false.
            OnSubtitlesSaved();
            if (VideoRenderer && VideoRenderer->IsOpen())
                OnOverlayReload(FProject.SubtitlesFile);
        }
    }
    SaveProject(false);
}

// Drops the current project without asking, so callers that may have unsaved edits must call
// CheckUnsavedChanges first, as LoadProject does.
void TProjectOperations::CloseProject()
{
    // Sent while the project is still filled, so listeners can read its values before they are
    // cleared.
    if (HasProject())
        OnProjectClosing();
    {
        TWriteGuard guard;
        FPlayer.StopPlaying();
        FDocument.ClearSubtitles();
        FDocument.ClearVO();
        FWave.ClearPeaks();
        FPeaks.ClearPeaks();
        FWave.SetVerticalScaling(100);
        FWave.SetSceneChanges({});
        // The player lets go of its renderer here, before the renderers are closed below.
        FPlayer.SetRenderer(nullptr);
        FProject.ClearPaths();
        FProject.ClearMediaInfo();
        FProject.Filename.clear();
        // A refusal belongs to the file that was open. If it were kept, it could stand in the way
        // of saving later.
        FDocument.Files().ForgetRefusal();
        // Set last in the block, after the lists are cleared, so the closed project doesn't count
        // as modified and the next open asks nothing.
        FDocument.SetModified(false);
    }
    if (AudioRenderer)
        AudioRenderer->Close();
    if (VideoRenderer)
        VideoRenderer->Close();
    RemoveWorkingCopy();
    FDocument.Files().SetVideoSize(0, 0);
    FStacks.Clear();
    OnProjectClosed();
}

// Returns true when the caller may go on and drop the current subtitles. No returns true but
// leaves the modified flag set, so the caller has to clear it, by closing or by
// SetModified(false).
bool TProjectOperations::CheckUnsavedChanges()
{
    if (!FDocument.Modified())
        return true;
    const TAnswer a = FAsk.Ask(
        QStringLiteral("Warning"),
        QStringLiteral("The subtitle file \"%1\" has changed, do you want to save it before closing ?")
            .arg(FProject.SubtitlesFile),
        true);
    if (a == TAnswer::Cancel)
        return false;
    if (a == TAnswer::No)
        return true;
    try {
        Save();
    } catch (const TOrvError& e) {
        Error(e.Message());
    }
    // Yes counts only if the save cleared the flag. After an error or a refused file it is still
    // set, and the caller stops as it does on Cancel.
    return !FDocument.Modified();
}

// Writes a fresh project to disk and opens it through LoadProject, so a new project takes the same
// path as an existing one. The current project isn't touched until LoadProject closes it.
bool TProjectOperations::NewProject(const TProjectFormValues& v)
{
    TORVProject fresh;
    fresh.Filename = v.ProjectFile;
    fresh.VideoSource = v.VideoSource;
    fresh.WAVFile = v.WAVFile;
    fresh.PeakFile = v.PeakFile;
    fresh.WAVMode = v.WAVMode;
    fresh.SubtitlesFile = v.SubtitlesFile;
    fresh.SubtitlesVO = v.SubtitlesVO;
    fresh.DetachedVideo = DefaultDetachedVideo;
    fresh.ShowVideo = DefaultShowVideo;
    // The VO display is switched on only if the named file is there.
    fresh.ShowVO = !v.SubtitlesVO.isEmpty() && QFileInfo(v.SubtitlesVO).isFile();
    fresh.Dictionary = CurrentDictionary;
    fresh.SelectedAudioTrackOnExtract = v.SelectedAudioTrackOnExtract;
    TIniFile ini;
    fresh.WriteNewProjectKeys(ini);
    try {
        ini.SaveToFile(v.ProjectFile, TORVProject::DocumentFileMode);
    } catch (const TOrvError& e) {
        Error(e.Message());
        return false;
    }
    if (!LoadProject(v.ProjectFile))
        return false;
    // Set after LoadProject because loading the subtitles can change IsUTF8. The choice made in
    // the dialog has the last word.
    FProject.IsUTF8 = v.SaveAsUTF8;
    if (v.LaunchTranslate)
        OnTranslate();
    return true;
}

// Compares each value with the project and reloads only the parts that differ, then saves the
// project once if anything changed. A Cancel on the subtitle question drops only the change of
// subtitle file; the other changes still apply.
void TProjectOperations::ApplyProperties(const TProjectFormValues& v)
{
    bool changed = false;
    bool videoChanged = false, subsChanged = false, waveChanged = false;
    {
        TWriteGuard guard;
        TORVProject& p = FProject;
        if (v.SubtitlesFile != p.SubtitlesFile) {
            // Cancel keeps the edits and the old file: the change is dropped.
            if (CheckUnsavedChanges()) {
                const QFileInfo oldInfo(p.SubtitlesFile), newInfo(v.SubtitlesFile);
                // Same folder and base name with another extension means a change of format: from
                // /a/film.srt to /a/film.ass the current subtitles are written to the new file
                // first, if it doesn't exist. A change of case alone, srt to SRT, isn't one.
                const bool extOnly = oldInfo.path() == newInfo.path()
                                     && oldInfo.completeBaseName() == newInfo.completeBaseName()
                                     && oldInfo.suffix().compare(newInfo.suffix(), Qt::CaseInsensitive) != 0;
                if (extOnly && !newInfo.exists()) {
                    FDocument.Files().PromoteToUtf8IfNeeded(v.SubtitlesFile, p.IsUTF8);
                    try {
                        FDocument.Files().SaveSubtitles(v.SubtitlesFile, p.SubtitlesFile, nullptr, false, p.IsUTF8, false);
                    } catch (const TOrvError& e) {
                        Error(e.Message());
                    }
                }
                // Has to be set before LoadProjectSubtitles, which takes the file name from the
                // project.
                p.SubtitlesFile = v.SubtitlesFile;
                // The old file's subtitles never stand for a file that was
                // not understood.
                if (!LoadProjectSubtitles() && SubtitlesRefused())
                    FDocument.ClearSubtitles();
                // The undo steps describe the old list and can't be applied to the new one.
                FStacks.Clear();
                FDocument.SetModified(false);
                changed = subsChanged = true;
            }
        }
        if (v.SubtitlesVO != p.SubtitlesVO) {
            p.SubtitlesVO = v.SubtitlesVO;
            FDocument.ClearVO();
            try {
                if (!p.SubtitlesVO.isEmpty())
                    FDocument.LoadVO(p.SubtitlesVO);
            } catch (const TOrvError& e) {
                Error(e.Message());
            }
            changed = true;
        }
        if (v.VideoSource != p.VideoSource) {
            p.VideoSource = v.VideoSource;
            ReadVideoInfo(p, p.VideoSource);
            WarnAboutVideoSource();
            // The panel size was stored for the previous video, so it is reset along with it.
            p.VideoPanelWidth = p.VideoPanelHeight = 0;
            changed = videoChanged = true;
        }
        if (v.WAVMode != p.WAVMode || v.WAVFile != p.WAVFile || v.PeakFile != p.PeakFile) {
            p.WAVMode = v.WAVMode;
            p.WAVFile = v.WAVFile;
            p.PeakFile = v.PeakFile;
            changed = waveChanged = true;
            // Both are emptied before the mode is looked at, so a switch to a mode without audio
            // leaves no old waveform. Unlike LoadWaveformForMode, this path doesn't fall back to
            // another mode: the user has just chosen this one.
            FPeaks.ClearPeaks();
            FWave.ClearPeaks();
            if (p.WAVMode == 1)
                LoadWaveform(p.WAVFile, false, p.WAVFile);
            else if (p.WAVMode == 2)
                LoadWaveform(ChangeFileExt(p.PeakFile, QStringLiteral(".wav")), true, p.PeakFile);
            else if (p.WAVMode == TORVProject::MediaWAVMode && !p.WAVFile.isEmpty())
                OnMediaWaveform(p.WAVFile);
        }
        // Either change can alter what is played, since the audio renderer tries the WAV file
        // first and then the video source.
        if (videoChanged || waveChanged)
            OpenRenderers();
        RefreshDisplayLength();
        // A blank name is ignored. A new one makes the SaveProject below write to the new place,
        // and the old project file stays where it is.
        if (v.ProjectFile != p.Filename && !v.ProjectFile.isEmpty()) {
            p.Filename = QFileInfo(v.ProjectFile).absoluteFilePath();
            changed = true;
        }
        if (v.SaveAsUTF8 != p.IsUTF8) {
            p.IsUTF8 = v.SaveAsUTF8;
            changed = true;
        }
    }
    if (changed) {
        try {
            SaveProject(false);
        } catch (const TOrvError& e) {
            Error(e.Message());
        }
    }
    if ((videoChanged || subsChanged) && VideoRenderer && VideoRenderer->IsOpen())
        OnOverlayReload(FProject.SubtitlesFile);
    OnProjectLoaded();
}

// Reads the subtitles, and the VO file if it exists, again from disk. The question about unsaved
// edits comes first because the reload replaces them.
void TProjectOperations::Reload(int focusedRow)
{
    if (!CheckUnsavedChanges())
        return;
    {
        // Web workers read the list: the whole rebuild is one write.
        TWriteGuard guard;
        if (!FProject.SubtitlesVO.isEmpty() && QFileInfo(FProject.SubtitlesVO).isFile()) {
            Status(QStringLiteral("Reloading VO reference subtitles..."));
            try {
                FDocument.ClearVO();
                FDocument.LoadVO(FProject.SubtitlesVO);
            } catch (const TOrvError& e) {
                Error(e.Message());
            }
        }
        Status(QStringLiteral("Reloading subtitles..."));
        LoadProjectSubtitles();
        FStacks.Clear();
        FDocument.SetModified(false);
    }
    // The list may have become shorter: row 10 with 8 subtitles left gives row 7, and an empty
    // list gives -1.
    OnFocusSubtitle(std::min(focusedRow, FDocument.Subtitles().Count() - 1));
    OnProjectLoaded();
}

// Goes by the extension alone, in lower case and with its dot; the file isn't opened.
bool TProjectOperations::IsMediaFileName(const QString& fileName)
{
    static const QStringList extensions = {
        ".mkv", ".mka", ".mp4", ".m4v", ".m4a", ".mov", ".avi", ".flv", ".webm", ".ts", ".m2ts", ".mpg", ".mpeg",
        ".vob", ".ogm", ".ogv", ".wmv", ".mp3", ".aac", ".ac3", ".flac", ".opus", ".ogg", ".oga", ".wav", ".wma"};
    return extensions.contains(LowerExtension(fileName));
}

// Returns true when the arguments were taken as media, even if the project then failed to load, so
// the caller tries nothing else. For film.mkv alone, the subtitles are film.srt and the project is
// film.orvprj beside it.
bool TProjectOperations::OpenMediaFromCommandLine(const QStringList& args)
{
    QString media, subtitles;
    for (const QString& a : args) {
        const QString arg = QFileInfo(a).absoluteFilePath();
        const QString ext = LowerExtension(arg);
        if (ext == u".srt" || ext == u".ssa" || ext == u".ass")
            subtitles = arg;
        else if (IsMediaFileName(arg))
            media = arg;
    }
    // Two arguments must be one media file and one subtitle file, in either order. Two media files
    // are turned down here.
    if (media.isEmpty() || (args.size() == 2 && subtitles.isEmpty()))
        return false;
    if (subtitles.isEmpty())
        subtitles = ChangeFileExt(media, QStringLiteral(".srt"));
    const QString projectFile = ChangeFileExt(subtitles, QStringLiteral(".orvprj"));
    // An existing project is opened as it is, and the media file from the command line isn't put
    // into it.
    if (QFileInfo(projectFile).isFile()) {
        LoadProject(projectFile);
        return true;
    }
    TORVProject fresh;
    fresh.Filename = projectFile;
    fresh.SubtitlesFile = subtitles;
    ReadVideoInfo(fresh, media);
    // A file without a video stream, such as an mp3, isn't stored as the video source, so
    // WarnAboutVideoSource stays quiet about it.
    if (!fresh.VideoStreamCount.isEmpty() && fresh.VideoStreamCount != u"0")
        fresh.VideoSource = media;
    fresh.WAVFile = media;
    TWAVFile wav;
    // Mode 1 needs both the .wav extension and a file that TWAVFile can open. Other media,
    // including a WAV it can't open, goes to mode 3 and is decoded.
    fresh.WAVMode = LowerExtension(media) == u".wav" && wav.Open(media) ? 1 : TORVProject::MediaWAVMode;
    WriteAndLoadNewProject(fresh);
    return true;
}

// The caller fills in Filename and makes sure that no project exists under it, because the file is
// written without a question.
void TProjectOperations::WriteAndLoadNewProject(TORVProject& fresh)
{
    fresh.DetachedVideo = DefaultDetachedVideo;
    fresh.ShowVideo = DefaultShowVideo;
    TIniFile ini;
    fresh.WriteNewProjectKeys(ini);
    try {
        ini.SaveToFile(fresh.Filename, TORVProject::DocumentFileMode);
    } catch (const TOrvError& e) {
        Error(e.Message());
        return;
    }
    LoadProject(fresh.Filename);
}

// Media is tried first, then a single project or subtitle file. A single argument of another kind
// opens nothing, not even the recent project; no arguments, or several that weren't taken as
// media, lead to the most recent one.
void TProjectOperations::OpenFromCommandLine(const QStringList& args, bool loadMostRecent, const QString& mostRecent)
{
    if ((args.size() == 1 || args.size() == 2) && OpenMediaFromCommandLine(args))
        return;
    if (args.size() == 1) {
        const QString arg = QFileInfo(args.first()).absoluteFilePath();
        const QString ext = LowerExtension(arg);
        if (ext == u".orvprj") {
            LoadProject(arg);
        } else if (TSubtitleFiles::HasReader(ext)) {
            const QString projectFile = ChangeFileExt(arg, QStringLiteral(".orvprj"));
            if (QFileInfo(projectFile).isFile()) {
                LoadProject(projectFile);
                return;
            }
            TORVProject fresh;
            fresh.Filename = projectFile;
            fresh.SubtitlesFile = arg;
            for (const char* videoExt : {".avi", ".mkv"}) {
                const QString video = ChangeFileExt(arg, QLatin1String(videoExt));
                if (QFileInfo(video).isFile())
                    fresh.VideoSource = video; // the later one wins
            }
            // A peak file beside the subtitles selects mode 2; without one the project starts with
            // no waveform.
            const QString peak = ChangeFileExt(arg, QStringLiteral(".peak"));
            if (QFileInfo(peak).isFile()) {
                fresh.PeakFile = peak;
                fresh.WAVMode = 2;
            } else {
                fresh.WAVMode = 0;
            }
            WriteAndLoadNewProject(fresh);
        }
        return;
    }
    if (loadMostRecent && !mostRecent.isEmpty() && QFileInfo(mostRecent).isFile())
        LoadProject(mostRecent);
}

// Converts minutes for a timer; 0 or less gives 0. The product is made in 64 bits: 5 gives 300000,
// 35791 gives 2147460000 and still fits, and 35792 would pass INT_MAX and is capped there.
int TProjectOperations::BackupIntervalMs(int minutes)
{
    if (minutes <= 0)
        return 0;
    const int64_t ms = int64_t(minutes) * 60000;
    return ms > INT_MAX ? INT_MAX : int(ms);
}

// Writes the unsaved subtitles to the backup folder and returns the file name, or an empty string
// when there was nothing to back up, the file was refused or the write returned false.
QString TProjectOperations::BackupNow()
{
    if (!FDocument.Modified() || FProject.SubtitlesFile.isEmpty())
        return QString();
    // The backup of a file that was not understood may be the only good
    // copy of it left.
    if (SubtitlesRefused()) {
        OnLog(QStringLiteral("No automatic backup: \"%1\" was not opened as subtitles.").arg(FProject.SubtitlesFile));
        return QString();
    }
    QString folder = BackupFolder.isEmpty() ? BackupPath() : BackupFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // completeBaseName drops only the last extension: film.en.srt becomes film.en.bak.
    const QString name = folder + QFileInfo(FProject.SubtitlesFile).completeBaseName() + QStringLiteral(".bak");
    FDocument.Files().ProjectSubtitleFile = FProject.SubtitlesFile;
    // Texts the code page cannot hold go to UTF-8 in the backup only; the
    // project's own choice waits for a real Save.
    const bool utf8 = FProject.IsUTF8 || FDocument.Files().HasNonAnsiText();
    if (!FDocument.Files().SaveSubtitles(name, FProject.SubtitlesFile, nullptr, true, utf8, true))
        return QString();
    return name;
}

QString TProjectOperations::WorkingCopyName() const
{
    if (FProject.SubtitlesFile.isEmpty())
        return QString();
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return QString();
    // One copy per project: two projects whose subtitle files share a name
    // never share it. The extension tells the overlay the format.
    const QString owner = FProject.Filename.isEmpty() ? FProject.SubtitlesFile : FProject.Filename;
    // The first 16 hex digits of the hash of the owner's name make a short file name without path
    // characters. The same project gets the same name each time, so a refresh replaces its copy.
    const QByteArray key = QCryptographicHash::hash(EncodeFileName(owner), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("overlay-") + QString::fromLatin1(key)
           + TSubtitleFiles::Extension(FProject.SubtitlesFile);
}

void TProjectOperations::RemoveWorkingCopy()
{
    if (FWorkingCopy.isEmpty())
        return;
    ::unlink(EncodeFileName(FWorkingCopy).constData());
    // Emptied so that a second call, as when the destructor follows CloseProject, does nothing.
    FWorkingCopy.clear();
}

// Writes the current, possibly unsaved, subtitles to a private file and has the overlay load it;
// the user's own file isn't touched. Returns the name, or an empty string on failure.
QString TProjectOperations::WriteWorkingCopy()
{
    const QString name = WorkingCopyName();
    // The name changes with the project or the subtitle extension. The old copy has to go now,
    // because FWorkingCopy remembers only one.
    if (name != FWorkingCopy)
        RemoveWorkingCopy();
    if (name.isEmpty()) {
        OnLog(QStringLiteral("No private temporary folder: the subtitles on the video are not refreshed."));
        return QString();
    }
    const QString ext = TSubtitleFiles::Extension(FProject.SubtitlesFile);
    QByteArray bytes;
    {
        // The lock covers only the formatting into bytes. The disk write comes after it, so a slow
        // disk doesn't hold up threads that want to change the list.
        TReadGuard guard;
        if (!FDocument.Files().FormatSubtitles(ext, ext, DefaultTranslator(), true, bytes))
            return QString();
    }
    try {
        // Mode 0600 keeps the text readable for its owner only. The atomic write means the overlay
        // finds either the old copy or the complete new one.
        WriteFileAtomically(name, bytes, 0600);
        FWorkingCopy = name;
    } catch (const TOrvError& e) {
        OnLog(e.Message());
        return QString();
    }
    OnOverlayReload(name);
    return name;
}

} // namespace orv
