#pragma once
// Which commands of the main window are enabled, computed in one place from
// plain facts about the program's state. The window gathers the facts after
// every change that can matter (project opened or closed, selection, focus,
// renderer, undo stacks, dirty mark) and applies the result to its actions.
#include <QHash>
#include <QString>
#include <QStringList>

namespace orv {

struct TCommandFacts {
    bool ProjectOpen = false;
    bool Dirty = false;
    bool AudioRendererOpen = false; // the renderer the waveform plays through
    bool VideoRendererOpen = false;
    bool VideoHasStreams = false;
    bool HasVOFile = false;
    bool VOShown = false; // reference subtitles loaded and shown
    bool TimingMode = false;
    bool DisableSubtitleEdition = false;
    bool CanUndo = false;
    bool CanRedo = false;
    int SubtitleCount = 0;
    int SelectedRows = 0;
    int FocusedRow = -1;        // -1: none
    int FirstSelectedRow = -1;  // -1: none
    int SelectionLength = 0;    // the waveform selection, ms (0: empty)
    bool SubtitleUnderCursor = false;
    bool RecentEntries = false;
    bool RemuxRunning = false; // the project dialog's remux is in progress
    // The clipboard commands follow the focused control and the clipboard.
    bool TextEditFocused = false; // a line or text edit has the keyboard focus
    bool TextEditHasSelection = false;
    bool TextEditReadOnly = false;
    bool ListFocused = false; // the subtitle list has it
    bool ClipboardHasText = false;
    bool ClipboardHasSubtitles = false; // our private type
    bool PipeVisible = false;      // the text pipe is shown
    bool PipeHasText = false;      // it holds text other than blanks
    bool PipeHasSelection = false; // a piece of it is selected
    // The waveform shows peaks, all of them (none still arriving).
    bool WaveformPeaksComplete = false;
};

// Every command name the window binds, in menu order.
const QStringList& CommandNames();
// Enabled state of every name of CommandNames(), and of the project
// dialog's buttons that a running remux holds back ("RemuxMatroskaFileButton",
// "bttOk", "bttCreateNewProject").
QHash<QString, bool> ComputeCommandStates(const TCommandFacts& f);

} // namespace orv
