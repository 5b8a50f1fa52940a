#include "app/CommandStates.h"

namespace orv {

const QStringList& CommandNames()
{
    static const QStringList names = {
        // File
        "ActionNewProject", "ActionOpenProject", "ActionSave", "ActionProjectProperties", "ActionClose",
        "ActionReload", "ActionSaveAs", "ActionInsertTextFile", "ActionOpenProjectFolder", "ActionExit",
        // Edit
        "ActionUndo", "ActionRedo", "ActionCut", "ActionCopy", "ActionPaste", "ActionPasteAtCursor",
        "ActionAddSubtitle", "ActionDelete", "ActionDeleteSubtitle",
        "ActionSplitAtCursor", "ActionMerge", "ActionMergeWithPrevious", "ActionMergeWithNext",
        "ActionMergeDialog", "ActionMergeOnOneLine", "ActionSetSubtitleTime", "pmiCreateFromVO",
        "ActionShiftStartPlus100", "ActionShiftStartMinus100", "ActionShiftStopPlus100", "ActionShiftStopMinus100",
        "ActionShiftStartPlus10", "ActionShiftStartMinus10", "ActionShiftStopPlus10", "ActionShiftStopMinus10",
        "ActionSelectNextSub", "ActionSelectPreviousSub", "ActionSetEditorFocus", "ActionSetEditorFocusAndSelect",
        "ActionClearSelection", "pmiCreateKaraokeClick", "pmiClearKaraokeClick", "ActionInsertKaraokeMarker",
        "ActionPlaceKaraokeCursorsAtEnd",
        // Text pipe
        "ActionShowHideTextPipe", "ActionLoadTextPipe", "ActionSaveTextPipeAs", "ActionClearTextPipe",
        "ActionAddSubFromPipe", "ActionReplaceFromPipe", "ActionScrollTextPipeUp", "ActionScrollTextPipeDown",
        // Playback
        "ActionPlay", "ActionStop", "ActionLoop", "ActionPause", "ActionPlayToEnd", "ActionPlaySelStart",
        "ActionPlaySelEnd", "ActionLoopSelStart", "ActionLoopSelEnd", "ActionPlay1sBefore", "ActionPlay1sBeforeToEnd",
        "ActionNextSub", "ActionPreviousSub", "ActionSetPlaybackRate60", "ActionSetPlaybackRate70",
        "ActionSetPlaybackRate80", "ActionSetPlaybackRate90", "ActionSetPlaybackRate100",
        "ActionShiftForwardWaveForm", "ActionShiftBackwardWaveForm",
        // Timing
        "ActionToggleTimingMode", "ActionStartSub", "ActionStopSub", "ActionStopAndStartSub",
        "ActionSetSubtitleStartTime", "ActionSetSubtitleStopTime", "ActionSetSubtitleStopTimeAndGoToNext",
        // Text
        "ActionTextItalic", "ActionTextBold", "ActionTextUnderline", "ActionTextColor", "ActionTextSize",
        "ActionTextBottomLeft", "ActionTextBottomMiddle", "ActionTextBottomRight", "ActionTextTopLeft",
        "ActionTextTopMiddle", "ActionTextTopRight", "ActionTextMiddleRight", "ActionTextMiddleLeft",
        "ActionTextMiddleMiddle", "ActionStripTags",
        // Video
        "ActionShowHideVideo", "ActionDetachVideo", "ActionShowHideSubs", "ActionShowStartFrame",
        "ActionShowStopFrame", "ActionShowFrameAtCursor",
        // View
        "ActionZoomIn", "ActionZoomOut", "ActionZoomSelection", "ActionZoomAll", "ActionZoomVertical",
        "ActionWAVDisplayScrollRight", "ActionWAVDisplayScrollLeft", "ActionMouseAntiOverlapping", "ActionToggleVO",
        "ActionShowSilentZones", "ActionMoveToNextSilentZone", "ActionMoveToPreviousSilentZone", "ActionShowLog",
        // Help
        "ActionHelpIndex", "ActionAbout",
        // Tools
        "ActionFind", "ActionFindNext", "ActionGoto", "ActionStyles", "ActionTranslationTemplate",
        "ActionDiffSubFiles", "ActionPreferences",
    };
    return names;
}

QHash<QString, bool> ComputeCommandStates(const TCommandFacts& f)
{
    QHash<QString, bool> s;
    const bool p = f.ProjectOpen;
    // Always available (the anti-overlapping switch is a setting, meaningful
    // before any project).
    for (const char* n : {"ActionNewProject", "ActionOpenProject", "ActionExit", "ActionShowLog", "ActionHelpIndex",
                          "ActionAbout", "ActionMouseAntiOverlapping", "ActionPreferences"})
        s[QLatin1String(n)] = true;
    // With a project.
    for (const char* n : {"ActionProjectProperties", "ActionClose", "ActionReload", "ActionOpenProjectFolder",
                          "ActionSelectNextSub", "ActionSelectPreviousSub", "ActionClearSelection", "ActionZoomIn",
                          "ActionZoomOut", "ActionZoomSelection", "ActionZoomAll", "ActionZoomVertical",
                          "ActionWAVDisplayScrollRight", "ActionWAVDisplayScrollLeft", "ActionToggleVO",
                          "ActionFind", "ActionFindNext", "ActionGoto", "ActionStyles",
                          "ActionTranslationTemplate"})
        s[QLatin1String(n)] = p;
    // Playback, the rates, the waveform shifts and the working modes need
    // a renderer to play through.
    for (const char* n : {"ActionPlay", "ActionStop", "ActionLoop", "ActionPause", "ActionPlayToEnd",
                          "ActionPlaySelStart", "ActionPlaySelEnd", "ActionLoopSelStart", "ActionLoopSelEnd",
                          "ActionPlay1sBefore", "ActionPlay1sBeforeToEnd", "ActionNextSub", "ActionPreviousSub",
                          "ActionSetPlaybackRate60", "ActionSetPlaybackRate70", "ActionSetPlaybackRate80",
                          "ActionSetPlaybackRate90", "ActionSetPlaybackRate100", "ActionToggleTimingMode",
                          "ActionStartSub", "ActionStopSub", "ActionStopAndStartSub"})
        s[QLatin1String(n)] = p && f.AudioRendererOpen;
    // The waveform shifts rewrite the peaks shown: all of them must be there
    // (a WAV's, a peak file's or a media file's once decoded).
    for (const char* n : {"ActionShiftForwardWaveForm", "ActionShiftBackwardWaveForm"})
        s[QLatin1String(n)] = p && f.AudioRendererOpen && f.WaveformPeaksComplete;
    // The re-timing commands act on the focused subtitle.
    const bool focusedRow = f.FocusedRow >= 0 && f.FocusedRow < f.SubtitleCount;
    for (const char* n : {"ActionSetSubtitleStartTime", "ActionSetSubtitleStopTime",
                          "ActionSetSubtitleStopTimeAndGoToNext"})
        s[QLatin1String(n)] = p && f.AudioRendererOpen && focusedRow;
    // The frame commands need the video renderer. Show/Hide answers
    // without a video too ("Video file is not opened..."); detaching and
    // the subtitles on the video are settings of the project.
    for (const char* n : {"ActionShowStartFrame", "ActionShowStopFrame", "ActionShowFrameAtCursor"})
        s[QLatin1String(n)] = p && f.VideoRendererOpen;
    for (const char* n : {"ActionShowHideVideo", "ActionDetachVideo", "ActionShowHideSubs"})
        s[QLatin1String(n)] = p;

    // The dirty mark alone enables Save.
    s["ActionSave"] = p && f.Dirty;
    s["ActionDiffSubFiles"] = p && f.HasVOFile;
    s["ActionUndo"] = p && f.CanUndo;
    s["ActionRedo"] = p && f.CanRedo;

    // Editing: the project, editing allowed in this mode, and the command's
    // own input (a command without it would do nothing).
    const bool edit = p && !(f.DisableSubtitleEdition && f.TimingMode);
    const bool focused = f.FocusedRow >= 0 && f.FocusedRow < f.SubtitleCount;
    s["ActionSetEditorFocus"] = edit;
    for (const char* n : {"ActionTextItalic", "ActionTextBold", "ActionTextUnderline", "ActionTextColor",
                          "ActionTextSize", "ActionTextBottomLeft", "ActionTextBottomMiddle", "ActionTextBottomRight",
                          "ActionTextTopLeft", "ActionTextTopMiddle", "ActionTextTopRight", "ActionTextMiddleRight",
                          "ActionTextMiddleLeft", "ActionTextMiddleMiddle"})
        s[QLatin1String(n)] = edit && focused;
    s["ActionSetEditorFocusAndSelect"] = edit;
    s["ActionStripTags"] = edit && f.SelectedRows >= 1;
    s["ActionAddSubtitle"] = p && f.SelectionLength > 0;
    s["pmiCreateFromVO"] = p && f.VOShown;
    s["ActionDelete"] = p && f.SelectedRows >= 1;
    s["ActionDeleteSubtitle"] = p && f.SubtitleUnderCursor;
    s["ActionSplitAtCursor"] = p && f.SubtitleUnderCursor;
    s["ActionMerge"] = p && f.SelectedRows >= 2;
    s["ActionMergeDialog"] = p && f.SelectedRows >= 2;
    s["ActionMergeOnOneLine"] = p && f.SelectedRows >= 2;
    s["ActionMergeWithPrevious"] = p && f.FirstSelectedRow > 0 && f.FirstSelectedRow < f.SubtitleCount;
    s["ActionMergeWithNext"] = p && f.FirstSelectedRow >= 0 && f.FirstSelectedRow + 1 < f.SubtitleCount;
    s["ActionSetSubtitleTime"] = p && f.SelectionLength >= 100 && focused;
    for (const char* n : {"ActionShiftStartPlus100", "ActionShiftStartMinus100", "ActionShiftStopPlus100",
                          "ActionShiftStopMinus100", "ActionShiftStartPlus10", "ActionShiftStartMinus10",
                          "ActionShiftStopPlus10", "ActionShiftStopMinus10"})
        s[QLatin1String(n)] = p && focused;

    // Save As and Insert file work on the open project's subtitles; the
    // silent zones need its audio, and say nothing is found without it.
    for (const char* n : {"ActionSaveAs", "ActionInsertTextFile", "ActionShowSilentZones",
                          "ActionMoveToNextSilentZone", "ActionMoveToPreviousSilentZone"})
        s[QLatin1String(n)] = p;
    // The clipboard: a focused text edit does its own copying and pasting;
    // the subtitle list copies its selected rows and pastes subtitles.
    const bool textCopy = f.TextEditFocused && f.TextEditHasSelection;
    const bool listCopy = p && f.ListFocused && f.SelectedRows >= 1;
    s["ActionCopy"] = textCopy || listCopy;
    s["ActionCut"] = (textCopy && !f.TextEditReadOnly) || (listCopy && edit);
    s["ActionPaste"] = (f.TextEditFocused && !f.TextEditReadOnly && f.ClipboardHasText)
        || (edit && f.ListFocused && (f.ClipboardHasSubtitles || f.ClipboardHasText));
    s["ActionPasteAtCursor"] = edit;

    // Karaoke: the selected rows, the subtitle under the cursor, the
    // focused one.
    s["pmiCreateKaraokeClick"] = edit && f.SelectedRows >= 1;
    s["pmiClearKaraokeClick"] = edit && f.SelectedRows >= 1;
    s["ActionInsertKaraokeMarker"] = p && f.SubtitleUnderCursor;
    s["ActionPlaceKaraokeCursorsAtEnd"] = edit && focused;

    // The text pipe is independent of the project; taking text from it
    // makes or changes subtitles.
    s["ActionShowHideTextPipe"] = true;
    s["ActionLoadTextPipe"] = true;
    s["ActionClearTextPipe"] = true;
    s["ActionSaveTextPipeAs"] = f.PipeHasText;
    s["ActionScrollTextPipeUp"] = f.PipeVisible;
    s["ActionScrollTextPipeDown"] = f.PipeVisible;
    s["ActionAddSubFromPipe"] = edit && f.PipeHasSelection && f.SelectionLength > 0;
    s["ActionReplaceFromPipe"] = edit && f.PipeHasSelection && focused;

    // While a remux runs its dialog stays open and responsive: no second run,
    // and no closing on a video box that the run is about to change.
    for (const char* n : {"RemuxMatroskaFileButton", "bttOk", "bttCreateNewProject"})
        s[QLatin1String(n)] = !f.RemuxRunning;
    return s;
}

} // namespace orv
