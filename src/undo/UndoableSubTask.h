#pragma once
// The undoable tasks over the subtitle list: add, delete, multi-add, set
// time, split, merge, delay, multi-change and icon, and the two scene-change
// tasks. Each takes the writer side of SubtitleListLock while it changes the
// list, marks the project modified through its host and refreshes the views
// after the lock. Subtitles a task inserted are found again by the position
// the insertion returned or by identity, never by arithmetic on another
// subtitle's position; undo puts removed subtitles back at the very
// positions they came from. UI thread only.
#include "undo/UndoHost.h"
#include "undo/UndoableTask.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace orv {

class TUndoableAddTask : public TUndoableTask {
public:
    // An empty text keeps the new subtitle's default (empty) text.
    TUndoableAddTask(TUndoHost& host, int start, int stop, const QString& text, bool select);
    // Position of the added subtitle after the last Apply; -1 before.
    int ResultIndex() const { return FIndex; }

    void Apply() override;
    QString Description() const override { return QStringLiteral("Add subtitle"); }
    void Revert() override;

private:
    TUndoHost& FHost;
    int FStart, FStop;
    QString FText;
    bool FSelect;
    int FIndex = -1;
};

// Shift kinds of the delay task.
enum TShiftKind { skStartAndStop = 0, skStartOnly = 1, skStopOnly = 2 };

class TUndoableDelayTask : public TUndoableTaskIndexed {
public:
    // delay in ms, signed. Indexes are refreshed to the subtitles' positions
    // after every application, so the reverse shift finds them.
    TUndoableDelayTask(TUndoHost& host, int delay, TShiftKind kind);
    int Delay() const { return FDelay; }

    void Apply() override;
    QString Description() const override;
    void Revert() override;

private:
    // Forward: by the delay (Apply); otherwise by its opposite (Revert).
    void Shift(bool forward);

    TUndoHost& FHost;
    int FDelay;
    TShiftKind FKind;
    std::vector<int> FOldPositions; // where the subjects sat before the shift
    std::vector<int> FNewPositions; // and after it
    std::vector<std::pair<int, int>> FOldTimes; // the subjects' times before it, in index order
    struct TSavedKaraoke {
        size_t Position; // in FOldTimes
        QList<int> Times;
        QString Text;
    };
    std::vector<TSavedKaraoke> FOldKaraoke; // the subjects with syllables, as they were
};

class TUndoableDeleteTask : public TUndoableTaskIndexed {
public:
    explicit TUndoableDeleteTask(TUndoHost& host) : FHost(host) {}

    // Fresh copies of the subtitles at the indexes, then removes them.
    // Repeated indexes count once; the row before the first one is selected.
    void Apply() override;
    QString Description() const override { return QStringLiteral("Delete"); }
    // Every copy goes back to its own position; the copies are released.
    void Revert() override;

private:
    TUndoHost& FHost;
    std::vector<int> FDeleted; // ascending, distinct
    std::vector<std::unique_ptr<TSubtitleRange>> FCopies;
};

class TUndoableMultiAddTask : public TUndoableTaskIndexed {
public:
    explicit TUndoableMultiAddTask(TUndoHost& host) : FHost(host) {}

    // The task keeps its own copy.
    void AddSubtitle(const TSubtitleRange& subtitle);
    int SubtitleCount() const { return static_cast<int>(FSubtitles.size()); }

    // Inserts copies of the subtitles in one pass; Indexes then hold their
    // final positions, in list order, taken after all insertions.
    void Apply() override;
    QString Description() const override { return QStringLiteral("MultiAdd"); }
    // Copies the added subtitles back into the task and removes them.
    void Revert() override;

private:
    TUndoHost& FHost;
    std::vector<std::unique_ptr<TSubtitleRange>> FSubtitles;
};

class TUndoableSetTimeTask : public TUndoableTask {
public:
    TUndoableSetTimeTask(TUndoHost& host, int index, int oldStart, int oldStop, int newStart, int newStop);
    // The subtitle's position after the last Apply or Revert.
    int Index() const { return FIndex; }

    void Apply() override;
    QString Description() const override { return QStringLiteral("Set time"); }
    // The old times, and the text and karaoke boundaries exactly as they
    // were before the first Apply (not re-derived).
    void Revert() override;

private:
    TUndoHost& FHost;
    int FIndex;
    int FOldStart, FOldStop, FNewStart, FNewStop;
    int FOldIndex, FNewIndex = -1;
    bool FHaveOldText = false;
    QString FOldText;
    QList<int> FOldKaraokeTimes;
};

class TUndoableSplitTask : public TUndoableTask {
public:
    TUndoableSplitTask(TUndoHost& host, int index, int start, int stop, int splitTime, int blank);
    // A split needs Start < time < Stop: at or before the start the first
    // part would end before it begins; at the stop the second part would be
    // empty. Such a task does nothing.
    static bool CanSplit(const TRange& subtitle, int splitTime);
    // The stop the first part gets (the blank is read as 0 when negative).
    static int FirstPartStop(const TRange& subtitle, int splitTime, int blank);
    // Positions of the two parts after the last Apply; -1 when not split.
    int FirstIndex() const { return FFirstIndex; }
    int SecondIndex() const { return FSecondIndex; }

    void Apply() override;
    QString Description() const override { return QStringLiteral("Split"); }
    // Removes exactly the second part, wherever it sorted, and gives the
    // first its times back at its former position.
    void Revert() override;

private:
    TUndoHost& FHost;
    int FIndex;
    int FStart, FStop, FSplitTime, FBlank;
    int FFirstIndex = -1, FSecondIndex = -1;
    bool FHaveOld = false; // the subtitle's text and boundaries before the split
    QString FOldText;
    QList<int> FOldKaraokeTimes;
};

// Merge kinds: texts joined by line breaks, as a dialogue ("- " before each),
// or on one line.
enum TMergeKind { mkNormal = 0, mkDialog = 1, mkOneLine = 2 };

class TUndoableMergeTask : public TUndoableTaskIndexed {
public:
    // refocusIndex: the position to open again on undo (-1: none); when set,
    // the merged subtitle is opened after Apply.
    TUndoableMergeTask(TUndoHost& host, TMergeKind kind, int refocusIndex);
    // The text of the merged subtitle from the texts in merge order.
    static QString MergedText(const QStringList& texts, TMergeKind kind);
    // Position of the merged subtitle after the last Apply; -1 when nothing
    // was merged (fewer than two distinct positions).
    int MergedIndex() const { return FMergedIndex; }

    void Apply() override;
    QString Description() const override { return QStringLiteral("Merge"); }
    // Removes exactly the merged subtitle and puts the copies back at their
    // own positions.
    void Revert() override;

private:
    TUndoHost& FHost;
    TMergeKind FKind;
    int FRefocusIndex;
    int FMergedIndex = -1;
    std::vector<int> FMerged; // distinct positions in merge order
    std::vector<std::unique_ptr<TSubtitleRange>> FCopies; // in the same order
};

// One subtitle of a multi-change. The old values are recorded once: a
// command that touches the subtitle again keeps the first old value.
class TChangeSubData {
public:
    explicit TChangeSubData(int index) : Index(index) {}

    int Index;
    int NewStart = -1, OldStart = -1;
    int NewStop = -1, OldStop = -1;
    QString NewText, OldText;
    QList<int> OldKaraokeTimes, NewKaraokeTimes;
    bool StartChanged = false, StopChanged = false, TextChanged = false, KaraokeChanged = false;

    void SetOldStart(int value);
    void SetOldStop(int value);
    void SetOldText(const QString& value);
    void SetOldKaraokeTimes(const QList<int>& value);
    void SetNewKaraokeTimes(const QList<int>& value) { NewKaraokeTimes = value; }
};

class TUndoableMultiChangeTask : public TUndoableTask {
public:
    explicit TUndoableMultiChangeTask(TUndoHost& host) : FHost(host) {}

    TChangeSubData& AddChange(std::unique_ptr<TChangeSubData> change);
    // The first record with that index, or null.
    TChangeSubData* FindChange(int index) const;
    int ChangeCount() const { return static_cast<int>(FChanges.size()); }
    TChangeSubData& Change(int i) const { return *FChanges.at(static_cast<size_t>(i)); }

    // The new values; records' indexes follow the re-sort. The first Apply
    // also re-fits the karaoke boundaries and tags of every subtitle whose
    // times a record changes without giving its boundaries, and records
    // them, so that Revert restores them too.
    void Apply() override;
    QString Description() const override { return QStringLiteral("TUndoableMultiChangeTask"); }
    // The old values, records taken last to first so that a subtitle listed
    // twice ends with the first record's old value.
    void Revert() override;

private:
    void ApplyValues(bool useNew);

    TUndoHost& FHost;
    std::vector<std::unique_ptr<TChangeSubData>> FChanges;
    std::vector<int> FOldPositions, FNewPositions;
    bool FApplied = false; // applied or reverted once
};

class TUndoableIconTask : public TUndoableTask {
public:
    // subtitleNumber = position + 1; the old icon is read now.
    TUndoableIconTask(TUndoHost& host, int subtitleNumber, int newIcon);

    void Apply() override;
    QString Description() const override { return QStringLiteral("UndoableIcon"); }
    void Revert() override;

private:
    void SetIcon(int icon);

    TUndoHost& FHost;
    int FNumber, FNewIcon, FOldIcon;
};

class TUndoableDeleteSceneChange : public TUndoableTask {
public:
    TUndoableDeleteSceneChange(TUndoHost& host, int from, int to) : FHost(host), FFrom(from), FTo(to) {}

    void Apply() override;
    QString Description() const override { return QStringLiteral("TUndoableDeleteSceneChange"); }
    void Revert() override;

private:
    TUndoHost& FHost;
    int FFrom, FTo;
    QList<int> FRemoved;
};

class TUndoableInsertSceneChange : public TUndoableTask {
public:
    TUndoableInsertSceneChange(TUndoHost& host, int time) : FHost(host), FTime(time) {}

    void Apply() override;
    QString Description() const override { return QStringLiteral("TUndoableInsertSceneChange"); }
    // Removes one scene change at the time: one that was there before the
    // insert stays.
    void Revert() override;

private:
    TUndoHost& FHost;
    int FTime;
};

} // namespace orv
