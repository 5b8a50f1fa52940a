#pragma once
// The editing commands of the subtitle list and the waveform as functions
// over the subtitle list: each checks its input, builds its undoable task in
// one place, applies it and pushes it on the undo stack. A command without
// its required input does nothing and returns false. An index outside the
// list throws std::out_of_range before anything changes; the window's
// command boundary catches it. UI thread.
#include "app/SubtitleEditorLogic.h"
#include "undo/UndoHost.h"
#include "undo/UndoStacks.h"
#include "undo/UndoableSubTask.h"

#include <QString>
#include <vector>

namespace orv {

enum class TMergeCommand { Merge, MergeWithPrevious, MergeWithNext, MergeDialog, MergeOnOneLine };

// "Add subtitle": the waveform selection [start, stop] with the custom text.
bool AddSubtitleCommand(TUndoHost& host, TUndoStacks& stacks, int start, int stop, const QString& customText);
// "Set subtitle time": the focused subtitle gets the selection's times; the
// selection must be at least 100 ms long.
bool SetSubtitleTimeCommand(TUndoHost& host, TUndoStacks& stacks, int focused, int start, int stop);
// "Set subtitle time" without the 100 ms rule, for the end of a drag on the
// waveform: the subtitle at index already has its new times.
bool PushSetTimeAfterDrag(TUndoHost& host, TUndoStacks& stacks, int index, int oldStart, int oldStop);
// "Delete": the selected positions (any order, repeats allowed).
bool DeleteSubtitlesCommand(TUndoHost& host, TUndoStacks& stacks, std::vector<int> positions);
// "Delete subtitle" of the waveform menu: the subtitle under the cursor.
bool DeleteSubtitleAtCursorCommand(TUndoHost& host, TUndoStacks& stacks, int cursor);
// "Split at cursor": the subtitle under the cursor, when the cursor lies
// strictly inside it.
bool SplitAtCursorCommand(TUndoHost& host, TUndoStacks& stacks, int cursor, int blank);
// The positions a merge command takes from the selected rows (list order);
// fewer than two means nothing to merge.
std::vector<int> MergePositions(TMergeCommand command, std::vector<int> selected, int count);
// The merge commands; waveformSelected: position of the subtitle selected on
// the waveform (-1: none), the re-focus position when it is merged.
bool MergeCommand(TUndoHost& host, TUndoStacks& stacks, TMergeCommand command, const std::vector<int>& selected,
                  int waveformSelected);
// The eight shift commands on the focused subtitle (amount in ms, signed).
bool ShiftCommand(TUndoHost& host, TUndoStacks& stacks, int focused, int amount, bool start);

// "Create fron VO": the run of reference subtitles from the one at start to
// the one at stop (IndexAtTime on the VO list; an empty waveform selection
// passes the cursor time for both) becomes new subtitles with the reference
// times and texts, added as one undo step. False, and nothing added, when no
// reference subtitle lies at either end.
bool CreateFromVOCommand(TUndoHost& host, TUndoStacks& stacks, const TRangeList& vo, int start, int stop);

// The texts of the rows (list order), read under the reader side of the
// subtitle lock.
std::vector<TIndexedText> TextsOfRows(TUndoHost& host, const std::vector<int>& rows);
// Text changes of several subtitles as one undo step: one multi-change task,
// applied under the writer lock and pushed; the host marks the project
// modified. An edit whose new text equals its old one is dropped; nothing
// left (or nothing given) pushes nothing and returns false. Every index is
// checked before anything changes.
bool TextEditsCommand(TUndoHost& host, TUndoStacks& stacks, const std::vector<TSubtitleTextEdit>& edits);
// WrapSelectedSubtitles: the tags around the text of every row given.
bool WrapSubtitlesCommand(TUndoHost& host, TUndoStacks& stacks, const std::vector<int>& rows, const TTagPair& tags);
// "Strip tags" on every row given; rows without tags are left out.
bool StripTagsCommand(TUndoHost& host, TUndoStacks& stacks, const std::vector<int>& rows);

} // namespace orv
