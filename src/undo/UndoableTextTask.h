#pragma once
// Text edits: TUndoableTextTask is one change of a text editor, made by the
// editor itself and reported already applied; consecutive one-character
// edits merge so that one Undo reverts a typed word. TUndoableSubTextTask
// ties such an edit to one subtitle and stores the text in that subtitle.
// Positions and lengths count UTF-16 code units of the editor's CR LF text.
// UI thread only.
#include "undo/UndoHost.h"
#include "undo/UndoableTask.h"

#include <QString>
#include <memory>

namespace orv {

// The part of a text editor the text tasks drive; the subtitle editor
// implements it.
class TUndoTextEditor {
public:
    virtual ~TUndoTextEditor() = default;
    virtual QString Text() const = 0;
    // With the editor's undo switched off: no task comes of it.
    virtual void SetTextWithoutUndo(const QString& text) = 0;
    virtual void SetSelection(int start, int length) = 0;
};

class TUndoableTextTask : public TUndoableTask {
public:
    explicit TUndoableTextTask(TUndoTextEditor* editor) : Editor(editor) {}

    // The edit that turns oldText into newText: the longest common prefix and
    // then the longest common suffix that does not reach back into it. Null
    // when the texts are equal.
    static std::unique_ptr<TUndoableTextTask> FromTexts(
        TUndoTextEditor* editor, const QString& oldText, const QString& newText,
        int selStartBefore, int selLengthBefore, int selStartAfter, int selLengthAfter);

    TUndoTextEditor* Editor = nullptr; // not owned
    int SelStartBefore = 0;
    int SelLengthBefore = 0;
    QString RemovedText;
    int SelStartAfter = 0;
    int SelLengthAfter = 0;
    int Position = 1; // 1-based, first changed character
    QString InsertedText;
    bool Merged = false;
    bool Closed = false; // undone once: merges nothing any more

    // The edit on a text that holds the text before it / after it.
    QString AppliedTo(const QString& text) const;
    QString RevertedFrom(const QString& text) const;

    // On the editor's text; the selection after (Apply) or before (Revert)
    // is restored, and Revert closes the task.
    void Apply() override;
    QString Description() const override { return QStringLiteral("TUndoableTextTask"); }
    bool MergeWith(TUndoableTask& next) override;
    void Revert() override;
};

class TUndoableSubTextTask : public TUndoableTask {
public:
    TUndoableSubTextTask(TUndoHost& host, int index, std::unique_ptr<TUndoableTextTask> task);

    int Index() const { return FIndex; }
    const TUndoableTextTask& TextTask() const { return *FTask; }

    // The subtitle at the index takes the edited text itself (its karaoke
    // boundaries follow the tags), so the change never depends on what the
    // editor shows; then the subtitle is selected, shown again and the
    // editor's selection restored.
    void Apply() override;
    QString Description() const override { return FTask->Description(); }
    // Only a next text task of the same subtitle, by merging the edits.
    bool MergeWith(TUndoableTask& next) override;
    void Revert() override;

private:
    void SetText(bool apply);

    TUndoHost& FHost;
    int FIndex;
    std::unique_ptr<TUndoableTextTask> FTask;
};

// What the subtitle editor's undo handler pushes for an edit: the edit tied
// to the focused subtitle. With no focused row (index -1) nothing: a bare
// edit would later rewrite whatever subtitle the editor then shows.
std::unique_ptr<TUndoableTask> WrapEditorTask(TUndoHost& host, int focusedIndex,
                                              std::unique_ptr<TUndoableTextTask> task);

} // namespace orv
