#pragma once
// Encodes the strings a writer writes, either as UTF-8 or in the 8-bit code
// page, and remembers whether any character could not be held by the page.
// The save path formats once as ANSI and, when something was lost, switches
// to UTF-8: so the check covers exactly the strings the writer writes.
#include "model/AtomicFile.h"
#include "model/CodePage.h"
#include <QByteArray>
#include <QString>
#include <QStringEncoder>

namespace orv {

class TTextEncoder {
public:
    explicit TTextEncoder(bool utf8) : FUtf8(utf8) {}
    // Checks whether the 8-bit page holds every string, writing none of them
    // (the non-ANSI check: the writer's other output is thrown away).
    static TTextEncoder CheckOnly()
    {
        TTextEncoder e(false);
        e.FCheckOnly = true;
        return e;
    }
    bool Utf8() const { return FUtf8; }
    // Writers only ever append to their output; with a sink, the encoder
    // hands each full block of it to the file, so a large file is never held
    // whole in memory. Writers skip their up-front reserve then.
    void StreamTo(TAtomicFileWriter* sink) { FSink = sink; }
    bool Streaming() const { return FSink != nullptr; }
    // Writes what is left in the output to the sink.
    void Flush(QByteArray& out)
    {
        if (FSink && !out.isEmpty()) {
            FSink->Write(out);
            out.truncate(0);
        }
    }
    bool Lossy() const { return FLossy; }

    void Append(QByteArray& out, QStringView text)
    {
        AppendText(out, text);
        if (FSink && out.size() >= BlockSize)
            Flush(out);
    }
    // For ASCII-only program texts (numbers, times, keywords).
    static void AppendAscii(QByteArray& out, QStringView text) { out.append(text.toLatin1()); }

private:
    static constexpr qsizetype BlockSize = 256 * 1024;

    void AppendText(QByteArray& out, QStringView text)
    {
        if (FUtf8) {
            // Encode straight into the output, without a temporary.
            const qsizetype used = out.size();
            out.resize(used + FUtf8Encoder.requiredSpace(text.size()));
            char* end = FUtf8Encoder.appendToBuffer(out.data() + used, text);
            out.truncate(end - out.constData());
            return;
        }
        if (!FLossy && !IsAnsiRepresentable(text))
            FLossy = true;
        if (!FCheckOnly)
            out.append(WideToAnsi(text));
    }

    bool FUtf8;
    bool FCheckOnly = false;
    bool FLossy = false;
    TAtomicFileWriter* FSink = nullptr;
    QStringEncoder FUtf8Encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace orv
