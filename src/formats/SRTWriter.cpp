#include "formats/SRTWriter.h"
#include "model/TextUtils.h"
#include "model/TimeFormat.h"

namespace orv {

void FormatSRT(QByteArray& out, const TRangeList& subtitles, QStringView previousExtension,
               const TTranslator& translator, TTextEncoder& encoder)
{
    const bool fromSsa = previousExtension == u".ass" || previousExtension == u".ssa";
    if (encoder.Utf8())
        out.append("\xEF\xBB\xBF");
    out.reserve(out.size() + qsizetype(subtitles.Count()) * 64);
    for (int i = 0; i < subtitles.Count(); ++i) {
        const TSubtitleRange* s = subtitles.Subtitle(i);
        out.append(QByteArray::number(i + 1));
        out.append("\r\n");
        TTextEncoder::AppendAscii(out, TimeMsToString(s->Start, u","));
        out.append(" --> ");
        TTextEncoder::AppendAscii(out, TimeMsToString(s->Stop, u","));
        out.append("\r\n");
        QString text = translator.Translate(s->Text);
        if (fromSsa)
            text = SsaTagsToHtml(text);
        encoder.Append(out, text);
        out.append("\r\n\r\n");
    }
}

} // namespace orv
