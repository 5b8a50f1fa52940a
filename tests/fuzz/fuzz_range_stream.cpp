// Fuzzes TSubtitleRange::LoadFromStream, the reader of the private clipboard
// format: ranges are read one after another until the bytes run out. Every
// range that loads must save and load back to itself, byte for byte.
#include "model/Errors.h"
#include "model/Range.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

bool Same(const orv::TSubtitleRange& a, const orv::TSubtitleRange& b)
{
    return a.Start == b.Start && a.Stop == b.Stop && a.Text == b.Text && a.Effect == b.Effect
        && a.Layer == b.Layer && a.Marked == b.Marked && a.Actor == b.Actor && a.MarginR == b.MarginR
        && a.MarginL == b.MarginL && a.MarginV == b.MarginV && a.Style == b.Style;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    while (!in.atEnd()) {
        const qint64 before = in.pos();
        orv::TSubtitleRange range;
        try {
            range.LoadFromStream(in);
        } catch (const orv::TStreamReadError&) {
            break;
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        range.SaveToStream(out);
        if (out.data() != bytes.mid(before, in.pos() - before))
            __builtin_trap();
        out.close();
        out.open(QIODevice::ReadOnly);
        orv::TSubtitleRange back;
        back.LoadFromStream(out);
        if (!Same(range, back) || !out.atEnd())
            __builtin_trap();
    }
    return 0;
}
