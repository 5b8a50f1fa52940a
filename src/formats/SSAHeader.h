#pragma once
// TSSAHeader: what an SSA/ASS file carries besides its events, kept from the
// last load and written back by the SSA/ASS writers: the "[Script Info]" key
// lines, the unknown sections, the style list, and the size of the open
// video for a fresh header. Owned by TSubtitleFiles; UI thread.
#include "formats/SSAStyle.h"
#include <QString>

namespace orv {

class TSSAHeader {
public:
    QString KeptScriptInfo;    // key lines, each followed by CR LF
    QString KeptExtraSections; // unknown sections, lines joined with CR LF
    TSSAStyleList Styles;
    // Pixels of the open video; PlayResX/PlayResY are written only when both
    // are positive. The renderer sets them when it opens a video.
    int VideoWidth = 0;
    int VideoHeight = 0;

    void ForgetKeptTexts()
    {
        KeptScriptInfo.clear();
        KeptExtraSections.clear();
    }
};

} // namespace orv
