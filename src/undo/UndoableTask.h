#pragma once
// TUndoableTask: one change of the subtitles (or of what goes with them) that
// can apply and revert itself. A task is applied once by its creator, then
// reverted and re-applied by Undo and Redo; between those calls every other
// change goes through tasks too, so the list a task meets is the one it left.
// Tasks hold positions and copies of subtitles, never pointers into the list
// across calls. Owned by the undo stacks; UI thread only.
//
// An index outside the list throws std::out_of_range before anything is
// changed; the command boundary catches it.
#include <QString>

#include <memory>
#include <vector>

namespace orv {

class TUndoableTask {
public:
    virtual ~TUndoableTask() = default;

    // Makes the change (also Redo).
    virtual void Apply() = 0;
    // Not shown by the program; names the task in logs and tests.
    virtual QString Description() const = 0;
    // True when next's change has been folded into this task; the caller
    // then frees next.
    virtual bool MergeWith(TUndoableTask& next);
    virtual void Revert() = 0;

protected:
    TUndoableTask() = default;
    TUndoableTask(const TUndoableTask&) = delete;
    TUndoableTask& operator=(const TUndoableTask&) = delete;
};

// A task over a set of subtitle positions.
class TUndoableTaskIndexed : public TUndoableTask {
public:
    std::vector<int> Indexes;
    int IndexCount = 0;

    // Creators call it with the exact count, then AddIndex that many times.
    void SetCapacity(int n);
    void AddIndex(int value);
    // The first IndexCount indexes.
    std::vector<int> UsedIndexes() const;
};

// Applies its parts first to last and reverts them last to first.
class TUndoableCompositeTask : public TUndoableTask {
public:
    void AddTask(std::unique_ptr<TUndoableTask> task);
    int TaskCount() const { return static_cast<int>(FTasks.size()); }

    void Apply() override;
    QString Description() const override { return QStringLiteral("TUndoableCompositeTask"); }
    void Revert() override;

private:
    std::vector<std::unique_ptr<TUndoableTask>> FTasks;
};

// Applies and reverts its parts first to last: a later part (recolouring
// from the checkpoints) must see the earlier part's result both ways.
class TUndoableMultiPurposeTask : public TUndoableTask {
public:
    // A missing task is ignored.
    void AddTask(std::unique_ptr<TUndoableTask> task);
    int TaskCount() const { return static_cast<int>(FTasks.size()); }

    void Apply() override;
    QString Description() const override { return QStringLiteral("UndoableMultiPurpose"); }
    void Revert() override;

private:
    std::vector<std::unique_ptr<TUndoableTask>> FTasks;
};

} // namespace orv
