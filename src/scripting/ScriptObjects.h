#pragma once
// What scripts see besides the standard classes, on the host side: the
// subtitle wrappers, the core object ORVCore with the program behind it
// (TORVCoreEngineIntf), the scene-change object, and the journal of every
// change scripts make to subtitles.
//
// UI thread only. Each wrapper write takes the writer side of the subtitle
// lock for itself (it is re-entrant, so a run that holds it already pays
// little) and is journalled: a call the watchdog stops is rolled back, and
// the run that started the scripts sorts the list once, marks the document
// modified and hands the recorded changes to undo (TScriptRun).
#include "model/Range.h"
#include "model/Signal.h"
#include "model/SubtitleListLock.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace orv {

class TSceneChangeWrapper;
class TSubtitleDocument;

// The script view of one subtitle. Not owned by the script; the subtitle is
// not owned either. When the subtitle is removed from the list the wrapper
// lets go of it (reads give -1, 0 and "", writes do nothing), so a script
// that kept an object never reaches a freed subtitle.
class TSubtitleRangeJSWrapper {
public:
    TSubtitleRangeJSWrapper();
    ~TSubtitleRangeJSWrapper();
    TSubtitleRangeJSWrapper(const TSubtitleRangeJSWrapper&) = delete;
    TSubtitleRangeJSWrapper& operator=(const TSubtitleRangeJSWrapper&) = delete;

    TSubtitleRange* Range() const { return FRange; }
    // indexHint: the subtitle's 0-based position when the caller knows it
    // (Index is then O(1); it is checked before use).
    void Retarget(TSubtitleRange* subtitle, int indexHint = -1);
    // The subtitle is going: forget it.
    void Release();
    // The position given or last found, unchecked; -1 when not known.
    int IndexHint() const { return FIndexHint; }

    // Changes through this wrapper go into the undo step of a recording
    // run (the program's change notifications are connected).
    bool Recording = false;

    // 1-based row, -1 when the subtitle has no row.
    int Index();
    // Its 0-based position, -1 when none.
    int Position();
    int Start() const { return FRange ? FRange->Start : 0; }
    int Stop() const { return FRange ? FRange->Stop : 0; }
    QString Text() const { return FRange ? FRange->Text : QString(); }
    const QString& StrippedText();
    // Each writes only when the value differs; no ordering, bound or
    // redraw is applied. Text line breaks are normalised to CR LF.
    void SetStart(int value);
    void SetStop(int value);
    void SetText(const QString& value);

private:
    TSubtitleRange* FRange = nullptr;
    int FIndexHint = -1;
    QString FStrippedSource, FStrippedText;
    bool FStrippedValid = false;
};

// What the core object asks of the program (the main window, or a plain
// document for the command-line tool). Subtitles are the document's.
class TORVCoreEngineIntf {
public:
    virtual ~TORVCoreEngineIntf() = default;

    // The document scripts read and change; null when there is none.
    virtual TSubtitleDocument* Document() = 0;

    virtual void RegisterJavascriptAction(const QString& name, const QString& caption, const QString& shortcut) {}
    virtual int GetSubCount();
    // 0-based position; null outside the list.
    virtual TSubtitleRange* GetAt(int index);
    // The position of the subtitle (hint: where it probably is), -1 when
    // it is not in the list.
    virtual int IndexOf(const TSubtitleRange* subtitle, int hint);
    // The selected rows, ascending.
    virtual std::vector<int> SelectedRows() { return {}; }
    virtual int GetPluginParamValue(const QString& section, const QString& key) { return 0; }
    virtual void SetPluginParamValue(const QString& section, const QString& key, int value) {}
    virtual void DisableJavascriptItemMenu(const QString& caption) {}
    virtual void EnableJavascriptItemMenu(const QString& caption) {}
    virtual void InsertBreakBeforeJavascriptMenuItem(const QString& caption) {}
    virtual void InsertBreakAfterJavascriptMenuItem(const QString& caption) {}
    virtual int GetCursorPosition() { return 0; }
    // MarkColor of the subtitles first..last (1-based), IconIndex of one.
    virtual void SetSubColor(int first, int last, uint32_t color);
    virtual void ResetSubColor();
    virtual void SetSubIcon(int index, int icon);
    virtual int GetTextSelectionStart() { return 0; }
    virtual int GetTextSelectionLength() { return 0; }
    virtual int GetAudioCursorPosition() { return 0; }
    // Width in pixels of the text in that font on the screen; 0 where
    // there is no screen.
    virtual int MeasureStringWidth(const QString& font, int size, const QString& text, bool bold) { return 0; }
    // The waveform shows the marks again.
    virtual void RedrawWaveform() {}
    virtual void SetStatusBarText(const QString& text) {}
};

// The program without windows: a document's subtitles, nothing selected.
// Wires itself as the core object's engine for its lifetime and lets the
// wrappers go of subtitles the document frees.
class TDocumentCoreEngine : public TORVCoreEngineIntf {
public:
    explicit TDocumentCoreEngine(TSubtitleDocument& document, bool wire = true);
    ~TDocumentCoreEngine() override;
    TSubtitleDocument* Document() override { return &FDocument; }

private:
    TSubtitleDocument& FDocument;
    bool FWired;
    TConnections FConnections;
};

// The core object, ORVCore in every script. One for the program.
class TORVCoreWrapper {
public:
    static constexpr int PoolSize = 10;

    // The pool's wrappers always record (whenever a run records).
    TORVCoreWrapper();

    int INDEX_COL_IDX = 0, START_COL_IDX = 1, STOP_COL_IDX = 2, STYLE_COL_IDX = 3, TEXT_COL_IDX = 4, VO_COL_IDX = 5,
        LAST_CORE_COL_IDX = 5;
    int CpsTarget = 18;
    int MinimumDuration = 1000;
    int MaximumDuration = 6000;
    int MinimumBlank = 120;
    int VideoWidth = 0;
    int VideoHeight = 0;

    // Null until the program wires itself; every method is then harmless.
    TORVCoreEngineIntf* Engine = nullptr;

    std::array<TSubtitleRangeJSWrapper, PoolSize> WrapperPool;
    int PoolCursor = 0;
    // The next pool wrapper, aimed at the subtitle.
    int TakePoolWrapper(TSubtitleRange* subtitle, int indexHint);

    // The lock the wrappers write under: the document's, else the
    // process's subtitle lock.
    TMultiReadSingleWrite& Lock();
    // Every wrapper lets go of the subtitle (or of all subtitles).
    void ReleaseSubtitle(const TSubtitleRange* subtitle);
    void ReleaseAll();
};
TORVCoreWrapper& ORVCore();

// The scene changes scripts see (SceneChange): the program's list, with
// its offsets and visibility. Null (no list: none, default offsets) until
// the program sets it; the list must outlive the setting.
void SetScriptSceneChanges(const TSceneChangeWrapper* sceneChanges);
const TSceneChangeWrapper& ScriptSceneChanges();

// One subtitle's change by the scripts of a run, old and new values.
struct TScriptChange {
    TSubtitleRange* Subtitle = nullptr;
    int Index = -1; // its position once the run has settled the list
    bool StartChanged = false, StopChanged = false, TextChanged = false;
    int OldStart = 0, NewStart = 0, OldStop = 0, NewStop = 0;
    QString OldText, NewText;
};

// Every write of a script to a subtitle while runs are active, in order.
class TScriptChangeJournal {
public:
    enum TField : uint8_t { Start, Stop, Text };
    struct TEntry {
        TSubtitleRange* Subtitle;
        TField Field;
        bool Recorded;
        int OldValue;
        QString OldText;
    };

    void Add(TSubtitleRange& subtitle, TField field, int oldValue, const QString& oldText, bool recorded);
    size_t Mark() const { return FEntries.size(); }
    // Puts back every value written since the mark, last first.
    void RollBack(size_t mark);
    bool Empty() const { return FEntries.empty(); }
    std::vector<TEntry> Take();
    // The subtitle is freed: its entries go.
    void Forget(const TSubtitleRange* subtitle);

    // Set by the outermost TScriptRun.
    bool Recording = false;
    int RunDepth = 0;

private:
    std::vector<TEntry> FEntries;
};
TScriptChangeJournal& ScriptJournal();

// One run of scripts started by the program: a check, a fix, a script
// command, a hook, the text of a list cell. Runs nest; the outermost one
// settles what the scripts changed: recorded changes (recording runs only)
// are put back and returned, for the caller to apply as one undo step;
// the others are kept, the list is sorted once and the document marked
// modified.
class TScriptRun {
public:
    explicit TScriptRun(bool recording = false);
    ~TScriptRun();
    TScriptRun(const TScriptRun&) = delete;
    TScriptRun& operator=(const TScriptRun&) = delete;

    // Settles the run (once; the destructor does it otherwise). The
    // changes come with their positions in the settled list, ascending.
    std::vector<TScriptChange> Finish();
    // Subtitles whose values differ after the run (recorded or not).
    int ChangedSubtitles() const { return FChangedSubtitles; }

private:
    bool FOutermost;
    bool FFinished = false;
    int FChangedSubtitles = 0;
};

} // namespace orv
