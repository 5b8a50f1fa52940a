#pragma once
// TMiniScrollBarModel: the arithmetic of the waveform's small scroll bar
// (TMiniScrollBar paints it and feeds it the mouse): the clamped Min, Max,
// PageSize and Position, the thumb's geometry for a bar width in pixels, the
// thumb drag and the page steps of a press on the track. Setters never raise
// OnChange; only the user's moves do (the widget raises it). UI thread.
#include <cstdint>

namespace orv {

// 64-bit a * b / c rounded to the nearest integer (halves away from zero);
// -1 when c is 0, as the platform's MulDiv.
int MulDiv(int a, int b, int c);

class TMiniScrollBarModel {
public:
    static constexpr int MinThumbWidth = 5;

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int PageSize() const { return FPageSize; }
    int Position() const { return FPosition; }

    void SetMin(int v);
    void SetMax(int v);
    void SetPageSize(int v);
    void SetPosition(int v);
    // Both clamped as the single setters do, then one update.
    void SetPositionAndPageSize(int position, int pageSize);

    // Geometry for a bar `width` px wide.
    void SetWidth(int width) { FWidth = width < 0 ? 0 : width; }
    int Width() const { return FWidth; }
    int ThumbWidth() const;
    int ThumbLeft() const;
    bool ThumbVisible() const { return FMax != FMin; }

    // Thumb drag with the left button; x in bar pixels. DragThumb returns
    // whether Position changed (the widget then raises OnChange).
    void BeginThumbDrag(int x);
    bool DragThumb(int x);
    void EndThumbDrag() { FDragging = false; }
    bool Dragging() const { return FDragging; }

    // A press on the track: one page towards x. Returns whether a step was
    // made (nothing when Max = Min = 0 or the thumb is under x).
    bool PageStepTowards(int x);
    bool ThumbUnder(int x) const;

private:
    void Clamp();
    int FMin = 0;
    int FMax = 100;
    int FPageSize = 10;
    int FPosition = 10;
    int FWidth = 0;
    bool FDragging = false;
    int FGrabX = 0;
    int FGrabLeft = 0;
    int FDragLeft = 0; // the thumb's left while dragged
};

} // namespace orv
