#pragma once
// TWAVDisplayCore: everything the waveform display decides, without a
// window: the view (Length, Position, PageSize, the time <-> pixel
// conversions, zoom and scroll), the selection and the cursors, the peaks,
// the play cursor it is given, and the mouse and wheel state machine with its
// hit tests, snapping and anti-overlap rules, over the lists of the document
// it shows (borrowed: SetDocument). TWAVDisplayer (the widget) turns Qt
// events into calls here and paints with TWaveformPainter; tests call it with
// plain values.
//
// UI thread only. Every change it makes to subtitle times or to the order of
// a list happens under the writer side of the document's lock, which web
// workers read under. It hears the document's events: references to a
// subtitle that is removed or to a list that is replaced are dropped before
// the subtitle is freed, and every change redraws the ranges.
//
// Pixel arithmetic is in logical pixels throughout.
#include "audio/PeakBuilder.h"
#include "document/SubtitleDocument.h"
#include "model/Range.h"
#include "model/RangeList.h"
#include "model/Signal.h"
#include "model/SubtitleListLock.h"
#include "waveform/MinBlankInfo.h"
#include "waveform/MiniScrollBarModel.h"
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv {

enum TSelectionMode { smCoolEdit, smSSA };
// Stored as 0 Shift, 1 Alt, 2 Ctrl, 3 none. Many window managers keep
// Alt+drag and Alt+wheel for themselves, so Alt may never reach the program.
enum TMouseWheelModifier { mwmShift, mwmAlt, mwmCtrl, mwmNone };
enum class THoverState { None = 0, StartEdge = 1, StopEdge = 2, KaraokeMark = 3 };
enum class TPointerShape { Arrow, IBeam, SplitH, PointingHand };

// Mouse buttons and modifier keys as flag sets.
enum TMouseButton : unsigned { mbNone = 0, mbLeft = 1, mbRight = 2, mbMiddle = 4 };
enum TKeyModifier : unsigned { kmNone = 0, kmShift = 1, kmAlt = 2, kmCtrl = 4 };

// Layer flags of UpdateView.
enum TUpdateFlag : int {
    uvCursor = 1,
    uvSelection = 2,
    uvRanges = 4, // ranges changed: also after any change of range times made elsewhere
    uvWaveScroll = 8,
    uvWaveFull = 16,
    uvPlayCursor = 32,
};

class TWAVDisplayCore {
public:
    static constexpr int RulerHeight = 20;
    static constexpr int ScrollBarHeight = 12;
    static constexpr int MinimumPageSize = 100;

    TWAVDisplayCore();
    ~TWAVDisplayCore();
    TWAVDisplayCore(const TWAVDisplayCore&) = delete;
    TWAVDisplayCore& operator=(const TWAVDisplayCore&) = delete;

    // --- settings (the main window copies them from the configuration) ---
    TSelectionMode SelMode = smCoolEdit;
    bool SnappingEnabled = true;
    bool EnableMouseAntiOverlapping = false;
    int MinimumBlank = 1;
    bool ShowMinimumBlank = true;
    bool SceneChangeEnabled = true;
    int SceneChangeStartOffset = 130;
    int SceneChangeStopOffset = 130;
    int SceneChangeFilterOffset = 250;
    TMouseWheelModifier WheelTimeScroll = mwmNone;
    TMouseWheelModifier WheelVZoom = mwmShift;
    TMouseWheelModifier WheelHZoom = mwmCtrl;
    bool SwapSubVO = false;
    bool ShowSpecialTagSubs = true;

    // --- events ---
    TSignal<> OnCursorChange;
    TSignal<> OnPlayCursorChange;
    TSignal<> OnSelectionChange;
    TSignal<> OnViewChange;
    TSignal<TRange*, bool> OnSelectedRange; // (range, isDynamic)
    TSignal<> OnSelectedRangeChange;
    // Raised before the list is sorted again: find the subtitle by identity
    // (IndexOf(SelectedRange())), never by a row taken earlier.
    TSignal<int, int, bool> OnSelectedRangeChanged; // (oldStart, oldStop, needSort)
    TSignal<> OnAutoScrollChange;
    TSignal<> OnKaraokeChange;
    TSignal<TRange*, int, int> OnKaraokeChanged; // (range, subTimeIndex, oldTime)
    TSignal<TRange*> OnSelectedKaraokeRange;
    TSignal<TRange*> OnRangeStartDblClick;
    TSignal<TRange*> OnRangeStopDblClick;

    // Times, order or count of a shown list changed (the painter's cached
    // longest range is stale).
    TSignal<> OnRangesChanged;

    // --- to the widget ---
    TSignal<int> OnUpdateView; // TUpdateFlag bits
    TSignal<TPointerShape> OnPointerShape;
    // The pointer should move to this x (a warp; the core already uses it).
    TSignal<int> OnWarpPointer;
    TSignal<> OnScrollBarUpdate;

    // --- the document shown (borrowed; null: none) ---
    void SetDocument(TSubtitleDocument* document);
    TSubtitleDocument* Document() const { return FDocument; }

    // --- geometry ---
    void SetClientSize(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int WaveHeight() const;

    // --- view ---
    int Length() const { return FLength; }
    int Position() const { return FPosition; }
    int PageSize() const { return FPageSize; }
    int CursorPos() const { return FCursorPos; }
    int PlayCursorPos() const { return FPlayCursorPos; }
    bool AutoScrolling() const { return FAutoScrolling; }
    int VerticalScaling() const { return FVerticalScaling; }
    bool IsPlaying() const { return FIsPlaying; }

    // Both 0 while PageSize or the width is 0.
    int PixelToTime(int pixels) const;
    int TimeToPixel(int ms) const;
    // The time under a mouse x (clamped to the control).
    int TimeAt(int x) const;
    // x of a time in the view.
    int XOf(int ms) const { return TimeToPixel(SubSat(ms, FPosition)); }

    void SetPosition(int t);
    void ZoomRange(int start, int stop);
    void ZoomTo(int start, int stop) { ZoomRange(start, stop); }
    void ZoomCentered(int t, int width);
    void ZoomAll() { ZoomRange(0, FLength); }
    void ZoomIn();
    void ZoomOut();
    void ScrollByPercent(int percent);
    void FocusRange(TRange* range);
    void SetLength(int ms);
    void SetCursorPos(int t);
    void SetPlayCursorPos(int t);
    void SetVerticalScaling(int percent);
    void SetAutoScrolling(bool on);

    // The scroll bar the widget paints; ScrollBarChanged() after the user
    // moved it.
    TMiniScrollBarModel& ScrollBar() { return FScrollBar; }
    const TMiniScrollBarModel& ScrollBar() const { return FScrollBar; }
    void ScrollBarChanged();

    // --- lists, selection ---
    // The document's lists (empty lists without a document).
    TRangeList& Subtitles() const;
    TRangeList& VOList() const;
    bool VOShown() const { return FVOShown; }
    void ShowVOList(bool shown);
    // Lists in band order, top first.
    std::vector<TRangeList*> DisplayedLists() const;
    TRangeList* ListAtY(int y) const;
    // Band i of the displayed lists: rows [top, bottom).
    void BandRows(int band, int& top, int& bottom) const;

    const TRange& Selection() const { return FSelection; }
    bool SelectionIsEmpty() const { return FSelection.Stop == 0; }
    TRange* SelectedRange() const { return FSelectedRange; }
    void SelectRange(TRange* range, bool redraw);
    void ClearSelection();
    // A selection typed in: no subtitle stays selected, both ends are held
    // to [0, Length] and put in order. Ignored while a mouse button is down.
    void SetSelection(int start, int stop);
    // Drops every reference to ranges of the lists (selection, hover,
    // karaoke syllable, indicators) and ends a drag; done by itself before
    // the document replaces a list.
    void ForgetRangeReferences();
    // Drops the references to one range that is about to be freed; a drag on
    // it ends.
    void ForgetRange(const TRange* range);
    void SetSceneChanges(std::vector<int> times);
    const std::vector<int>& SceneChanges() const { return FSceneChanges; }
    // Scene change c is well inside a range of list (no tinted zone, no snap).
    bool SceneChangeFiltered(int c, TRangeList& list) const;

    // --- peaks ---
    void SetPeakData(TPeakData peaks);
    void ClearPeaks();
    bool HasData() const { return FHasData; }
    const TPeakData& Peaks() const { return FPeaks; }
    // Peaks still arriving: 0..1000 along the audio, drawn as a thin line
    // along the bottom of the waveform; -1 (the default, and after
    // ClearPeaks) when there is nothing to wait for.
    void SetPeakProgress(int permille);
    // Peaks still arriving: appended to those SetPeakData gave (whose
    // format and length stay), and the waveform redrawn.
    void AppendPeaks(const TPeak* peaks, int count);

    // Frame-exact timing: every time the mouse sets (edges, selection,
    // cursor) goes through this after the other snapping, Ctrl or not.
    // Empty: times are kept as they are.
    std::function<int(int ms)> FrameSnap;
    // The ruler's label of a time in place of its own (frame timecodes);
    // empty: the ruler's own. Set UpdateView(uvWaveFull) after a change.
    std::function<QString(int ms)> RulerText;
    int PeakProgress() const { return FPeakProgress; }
    int BytesPerSecond() const;

    // --- the play cursor (the playback controller moves it) ---
    // While playing the play cursor is drawn and the view follows it.
    void SetPlaying(bool playing);

    void ClearAll();

    // --- mouse and wheel (x, y in control pixels) ---
    void MouseDown(int x, int y, TMouseButton button, unsigned buttons, unsigned modifiers);
    void MouseMove(int x, int y, unsigned buttons, unsigned modifiers);
    void MouseUp(int x, int y, TMouseButton button, unsigned buttons, unsigned modifiers);
    void DoubleClick(int x, int y, unsigned modifiers);
    // angleDelta y in eighths of a degree (120 = one notch); small deltas
    // accumulate to whole notches. Returns true: the wheel is always handled.
    bool Wheel(int deltaY, int x, unsigned modifiers, unsigned buttons);
    // The same from both components of the angle delta. The X11 platform
    // plugin reports a vertical wheel turned with Alt held as horizontal
    // (the components swapped), so with Alt a delta that is purely
    // horizontal counts as vertical; otherwise only deltaY counts.
    bool WheelAngleDelta(int deltaX, int deltaY, int x, unsigned modifiers, unsigned buttons);
    // The grab was lost without a release (focus change, a dialog).
    void MouseGrabLost();
    // In smSSA the right button selects; the menu needs Shift there.
    bool ContextMenuAllowed(unsigned modifiers) const;
    std::optional<int> SnapTime(int t, TRangeList& list) const;
    void SelectNextKaraokeSegment();
    void SelectPreviousKaraokeSegment();
    // Selects syllable index of the range (nothing when it has no such one).
    void SelectKaraokeSegment(TRange* range, int index);

    // --- state read by the painter and by tests ---
    bool MouseIsDown() const { return FMouseDown; }
    THoverState HoverState() const { return FHoverState; }
    TRange* HoveredRange() const { return FHoveredRange; }
    int HoverValue() const { return FHoverValue; }
    int DragAnchor() const { return FDragAnchor; }
    int AntiOverlapLower() const { return FLowerBound; }
    int AntiOverlapUpper() const { return FUpperBound; }
    int SelectedKaraokeIndex() const { return FKaraokeIndex; }
    TRange* SelectedKaraokeRange() const { return FKaraokeRange; }
    const TMinBlankInfo& MinBlankAfter() const { return FMinBlankAfter; }
    const TMinBlankInfo& MinBlankBefore() const { return FMinBlankBefore; }
    TPointerShape PointerShape() const { return FPointer; }

    void UpdateView(int flags);

    static int SubSat(int a, int b);
    static int AddSat(int a, int b);

private:
    int ClampPosition(int64_t t, int pageSize) const;
    void SyncScrollBar();
    void SetPointer(TPointerShape shape);
    void Raise(const TSignal<>& s) { s(); }
    TMultiReadSingleWrite& Lock() const;

    bool HoverTest(TRange* r, int t, int y, int d);
    void HoverMove(int x, int y, unsigned buttons, unsigned modifiers);
    bool UpdateMinBlankAt(int t, TRangeList& list);
    bool UpdateMinBlankFor(TRange* range, TRangeList& list);
    bool ClearMinBlank();
    void DropKaraokeSyllable();
    void SelectKaraokeSyllable(TRange* range, int index);
    void CoolEditPress(int& x, int y, TMouseButton button, unsigned modifiers, TRangeList& list);
    void SSAPress(int x, TMouseButton button, unsigned buttons, unsigned modifiers, TRangeList& list);
    void ComputeAntiOverlap(int t, TRangeList& list);
    int ClampX(int x) const;
    int SnapUnlessCtrl(int t, unsigned modifiers, TRangeList& list) const;
    // Writes the selection's times into the selected range (under the lock).
    void CopySelectionToRange(bool raiseChange);
    void ResetDrag();
    TRangeList* OwnerOf(const TRange* range);
    void WheelStep(bool up, int x, unsigned modifiers, unsigned buttons);
    bool ModifierMatches(TMouseWheelModifier m, unsigned modifiers, unsigned buttons) const;

    int FWidth = 0, FHeight = 0;
    int FLength = 0, FPosition = 0, FPageSize = 0;
    int FCursorPos = 0, FPlayCursorPos = 0;
    bool FAutoScrolling = false;
    int FVerticalScaling = 100;
    TMiniScrollBarModel FScrollBar;

    TSubtitleDocument* FDocument = nullptr;
    TConnections FDocumentConnections;
    int FRowsChanging = 0; // inside the document's rows-changing bracket
    bool FVOShown = false;
    TRange FSelection;
    TRange* FSelectedRange = nullptr;
    std::vector<int> FSceneChanges;
    int FPeakProgress = -1;
    TMinBlankInfo FMinBlankAfter, FMinBlankBefore;

    TPeakData FPeaks;
    bool FHasData = false;

    bool FIsPlaying = false;

    // interaction state
    bool FMouseDown = false;
    THoverState FHoverState = THoverState::None;
    TRange* FHoveredRange = nullptr;
    TRange* FPrevHoveredRange = nullptr;
    int FHoverValue = 0;
    int FDragAnchor = -1;
    int FMiddleGrab = -1;
    bool FRangeModified = false;
    int FOldStart = -1, FOldStop = -1;
    int FOldMarkTime = -1;
    int FLowerBound = -1, FUpperBound = -1;
    // The pixel strip the dragged x is clamped into (the substitute for
    // confining the pointer); -1 = no strip.
    int FStripMin = -1, FStripMax = -1;
    // Time limits of a dragged karaoke mark: its neighbours.
    int FMarkMin = 0, FMarkMax = 0;
    int FKaraokeIndex = -1;
    TRange* FKaraokeRange = nullptr;
    int FWheelAccum = 0;
    TPointerShape FPointer = TPointerShape::Arrow;
};

} // namespace orv
