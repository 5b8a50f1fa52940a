#pragma once
// TUndoHost: what the undoable tasks need from the program around the
// subtitle list. The main window implements it (list view, waveform, error
// report, project); tests use a recording double. UI thread only.
//
// Calls marked "under the writer lock" happen while the task holds the
// writer side of SubtitleListLock; the others after the task released it
// (or while an outer caller still holds it: the lock is re-entrant).
#include "model/Range.h"
#include "model/RangeList.h"

#include <QList>

namespace orv {

class TUndoHost {
public:
    virtual ~TUndoHost() = default;

    // The subtitle list the tasks edit (the one the waveform display owns).
    virtual TRangeList& Subtitles() = 0;

    // Under the writer lock. Rows are about to be inserted, removed or
    // re-ordered; ListChanged follows once the list is consistent again.
    // A list model resets between the two and restores its selection and
    // focus by subtitle identity.
    virtual void ListChanging() = 0;
    virtual void ListChanged() = 0;
    // Under the writer lock, between ListChanging and ListChanged, before the
    // subtitle is freed: the error report, the waveform's selected range and
    // its minimum-blank mark forget it.
    virtual void SubtitleRemoving(const TSubtitleRange& subtitle) = 0;
    // Under the writer lock: times or texts of the subtitle at the index
    // changed in place, the list order did not.
    virtual void SubtitleChanged(int index) = 0;
    // Under the writer lock: the project's modified mark.
    virtual void MarkModified() = 0;
    // Under the writer lock: the display length follows the last subtitle
    // when there is neither audio nor video.
    virtual void RefreshDisplayLength() = 0;

    // The waveform's selected subtitle (identity; null when none) and its
    // selection, which follows that subtitle's times when a task moves it.
    virtual const TRange* WaveformSelectedSubtitle() const = 0;
    virtual void WaveformSelection(int& start, int& stop) const = 0;
    virtual void SetWaveformSelection(int start, int stop) = 0;
    // The selected subtitle's karaoke boundaries are re-fitted after only one
    // of its edges moved (as after a karaoke edit).
    virtual void RefitSelectedKaraoke() = 0;

    // After the lock. Focuses and selects the row alone (and the range on the
    // waveform when asked); OpenSubtitle also acts as a double-click on it.
    virtual void SelectSubtitle(int index, bool onWaveform) = 0;
    virtual void OpenSubtitle(int index) = 0;
    // The editor shows the focused subtitle's text again (undo switched off).
    virtual void ShowFocusedSubtitle() = 0;
    // List view and waveform are redrawn.
    virtual void Refresh() = 0;

    // Scene changes (ascending times in ms): insert the times; remove those
    // in [from, to] and return them.
    virtual void AddSceneChanges(const QList<int>& times) = 0;
    virtual QList<int> RemoveSceneChanges(int from, int to) = 0;
};

} // namespace orv
