// Fuzzes the SSA/ASS reader and what a load does with its result: any
// bytes, any encoding mark, then the style and event lists are filled and
// written back as SSA and ASS, and the written file is read again.
#include "formats/SSAParser.h"
#include "formats/SSAWriter.h"
#include "formats/SRTParser.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orv;
    TSSAParser parser;
    parser.LoadFromBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    TSSAHeader header;
    header.KeptScriptInfo = parser.GetScriptInfoText();
    header.KeptExtraSections = parser.GetExtraSectionsText();
    FillStyleList(parser, header.Styles);
    TSubtitleRangeFactory factory;
    TRangeList events, vo;
    FillSubtitleList(parser, factory, true, events);
    FillVOList(parser, factory, vo);

    // Lines kept from before the first section header are written behind
    // [Events] and read back as its rows: the count holds only without them.
    const QStringView extras = TrimControl(header.KeptExtraSections);
    const QStringView firstLine = extras.first(qMax<qsizetype>(0, extras.indexOf(u'\r') < 0 ? extras.size() : extras.indexOf(u'\r')));
    const bool countHolds = extras.isEmpty() || (extras.startsWith(u'[') && TrimControl(firstLine).endsWith(u']'));

    for (bool ass : {false, true}) {
        QByteArray out;
        TTextEncoder encoder(ass);
        if (ass)
            FormatASS(out, events, header, u".srt", DefaultTranslator(), encoder);
        else
            FormatSSA(out, events, header, u".ass", DefaultTranslator(), encoder);
        TSSAParser again;
        again.LoadFromBytes(out);
        // Every event is written on one line of its own and comes back.
        if (countHolds && again.GetDialogueCount() != events.Count())
            __builtin_trap();
    }
    return 0;
}
