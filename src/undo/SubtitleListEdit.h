#pragma once
// List edits shared by the undoable tasks. They keep undo exact: copies hold
// everything a subtitle carries, re-sorting never swaps equal ranges, and
// re-inserted subtitles go back to the very positions they came from.
// Callers hold the writer side of SubtitleListLock.
#include "model/Range.h"
#include "model/RangeList.h"

#include <memory>
#include <utility>
#include <vector>

namespace orv {

// Assign (times, karaoke boundaries, texts) plus the mark colour and the
// icon, which Assign leaves out but an undone delete must bring back.
std::unique_ptr<TSubtitleRange> CopySubtitle(const TRange& source);

// The list's order (start, then stop) with equal ranges kept in their
// current order, so that positions other tasks hold stay true.
void StableSortRanges(TRangeList& list);

// Throws std::out_of_range unless every index lies inside the list.
void CheckIndexes(const TRangeList& list, const std::vector<int>& indexes);

// Positions of the given ranges in the list (-1 for one not in it), in one
// pass over the list.
std::vector<int> PositionsOf(const TRangeList& list, const std::vector<const TRange*>& ranges);

// Puts each range at its index in the resulting list. Indexes must be
// strictly ascending and below Count() + items.size(); otherwise throws
// std::out_of_range and changes nothing (the items stay with the caller).
void InsertAtIndexes(TRangeList& list, std::vector<std::pair<int, std::unique_ptr<TRange>>>&& items);

// True when the list is in its order (start, then stop).
bool IsSorted(const TRangeList& list);

// Puts subjects (ranges of the list whose times changed) back in order. When
// preferred holds one index per subject and putting each there keeps the
// list sorted, they go there: an undo or redo then restores exactly the order
// it left, equal ranges included. Otherwise the list is re-sorted stably.
// Returns the subjects' new positions, one per subject.
std::vector<int> SettleRanges(TRangeList& list, const std::vector<const TRange*>& subjects,
                              const std::vector<int>& preferred = {});

} // namespace orv
