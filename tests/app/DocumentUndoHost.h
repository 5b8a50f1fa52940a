#pragma once
// An undo host over a document of its own and nothing else: no waveform,
// no selection, no scene changes. For tests of commands and tasks that only
// change the subtitles.
#include "document/SubtitleDocument.h"
#include "model/Messages.h"
#include "undo/UndoHost.h"

namespace orv::test {

struct TDocumentUndoHost : TUndoHost {
    TRecordingMessageSink Messages;
    TSubtitleDocument Doc{Messages};
    TRangeList& List = Doc.Subtitles();
    TSubtitleDocument& Document() override { return Doc; }
    const TRange* WaveformSelectedSubtitle() const override { return nullptr; }
    void WaveformSelection(int& s, int& e) const override { s = e = 0; }
    void SetWaveformSelection(int, int) override {}
    void SelectSubtitle(int, bool) override {}
    void OpenSubtitle(int) override {}
    void ShowFocusedSubtitle() override {}
    void AddSceneChanges(const QList<int>&) override {}
    QList<int> RemoveSceneChanges(int, int) override { return {}; }
};

} // namespace orv::test
