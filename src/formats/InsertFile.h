#pragma once
// The reading half of "Insert file": a text file becomes one new subtitle
// per line, placed after the list's last subtitle; an SRT file becomes its
// cues at their own times. The undoable command appends or inserts what this
// returns. UI thread (it reads the list it places after).
#include "model/Range.h"
#include "model/RangeList.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace orv {

struct TInsertedSubtitles {
    // Text lines go at the end of the list in this order; SRT cues go to
    // their ordered places.
    bool AppendAtEnd = false;
    std::vector<std::unique_ptr<TSubtitleRange>> Subtitles;
};

// Where the first line of a text file goes: the last subtitle's stop +
// 2000 ms, or 99 h (356400000 ms) for an empty list.
int64_t InsertTextFirstStart(const TRangeList& list);

// One subtitle of 1000 ms per line, empty lines included, each starting
// 2000 ms after the previous one. Throws TOrvError, and makes nothing, when
// the last one would end beyond the 32-bit millisecond range.
std::vector<std::unique_ptr<TSubtitleRange>> TextLinesToSubtitles(const QStringList& lines, int64_t firstStart,
                                                                  const TSubtitleRangeFactory& factory);

// Reads one file by its extension (".srt" case-insensitive: cues; anything
// else: text lines, by byte-order mark). Throws TFileError when it cannot
// be read. karaoke: derive the karaoke sub-times of SRT cues from the text.
TInsertedSubtitles ReadInsertFile(const QString& fileName, const TRangeList& list,
                                  const TSubtitleRangeFactory& factory, bool karaoke);

// Puts them into the list (appended, or at their ordered places) and returns
// their indexes in the list afterwards, for the undo task.
QList<int> AddInsertedSubtitles(TRangeList& list, TInsertedSubtitles& inserted);

} // namespace orv
