#pragma once
// TUndoHost: what the undoable tasks need from the program around the
// document: the waveform's selection, the list's focus, the scene changes.
// The main window implements it; tests use a recording double. UI thread.
//
// The tasks change the document through TDocumentEdit (writer lock, events,
// modified mark); the calls below happen under that lock unless marked
// "after the lock".
#include "document/SubtitleDocument.h"
#include "model/Range.h"
#include "model/RangeList.h"

#include <QList>

namespace orv {

class TUndoHost {
public:
    virtual ~TUndoHost() = default;

    // The document the tasks edit; its events tell the list view, the
    // waveform and the rest what changed.
    virtual TSubtitleDocument& Document() = 0;

    // The waveform's selected subtitle (identity; null when none) and its
    // selection, which follows that subtitle's times when a task moves it.
    virtual const TRange* WaveformSelectedSubtitle() const = 0;
    virtual void WaveformSelection(int& start, int& stop) const = 0;
    virtual void SetWaveformSelection(int start, int stop) = 0;

    // After the lock. Focuses and selects the row alone (and the range on the
    // waveform when asked); OpenSubtitle also acts as a double-click on it.
    virtual void SelectSubtitle(int index, bool onWaveform) = 0;
    virtual void OpenSubtitle(int index) = 0;
    // The editor shows the focused subtitle's text again (undo switched off).
    virtual void ShowFocusedSubtitle() = 0;

    // Scene changes (ascending times in ms): insert the times; remove those
    // in [from, to] and return them.
    virtual void AddSceneChanges(const QList<int>& times) = 0;
    virtual QList<int> RemoveSceneChanges(int from, int to) = 0;
};

} // namespace orv
