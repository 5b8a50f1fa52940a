#pragma once
// TClipboardCommands: Cut, Copy, Paste and "Paste at cursor" in the main
// window. A focused line or text edit does its own clipboard work; the
// subtitle list puts its selected rows on the clipboard (our private type
// with the SRT text beside it) and pastes subtitles from either, each paste
// one undo step. The commands' states follow focus and clipboard changes.
//
// X11 keeps clipboard data in the program that put it there: what was
// copied goes at exit unless a clipboard manager took it.
//
// The three shortcuts belong to the main window: in another window (the tool
// windows stay on top of it, and Qt lets a tool window reach its parent's
// shortcuts) a focused table, list or text field keeps its own Cut, Copy,
// Paste and Select all, and a table or list copies its selected cells.
//
// The main window constructs it after its parts, adds its actions and menu
// items, and asks it for the clipboard facts of its command states. UI thread.
#include "app/CommandStates.h"
#include "model/Signal.h"

#include <QObject>

class QAbstractItemView;
class QAction;
class QMenu;

namespace orv {

class TMainForm;

class TClipboardCommands : public QObject {
    Q_OBJECT
public:
    explicit TClipboardCommands(TMainForm& window);
    ~TClipboardCommands() override;

    QList<QAction*> Actions() const;
    // Cut, Copy and Paste.
    void AddMenuItems(QMenu& edit) const;
    // The focused control and what the clipboard holds.
    void CollectFacts(TCommandFacts& facts) const;

    void Copy();
    void Cut();
    void Paste();
    void PasteAtCursor();

    // The selected cells of a table or list as text: a line per row, its
    // cells in column order separated by tabs (the current cell when none is
    // selected).
    static QString SelectedCellsText(const QAbstractItemView& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the clipboard's subtitles could not be read (said in an
    // "Error" box) or there were none.
    bool PasteFromClipboard(bool atCursor);
    QAction* MakeAction(const char* name, const char* caption, void (TClipboardCommands::*run)());

    TMainForm& FWindow;
    QList<QAction*> FActions;
    TConnections FConnections;
};

} // namespace orv
