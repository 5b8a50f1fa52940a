// orvelle-cli peaks: builds (or rebuilds) the ".peak" file of a WAV.
#include "audio/PeakBuilder.h"
#include "audio/WAVFile.h"
#include "cli/CliCommand.h"
#include "model/Errors.h"
#include <QFileInfo>

namespace orv::cli {

static int RunPeaks(const QStringList& args, TCliIO& io);

ORV_CLI_COMMAND("peaks", "peaks WAV", "scan a WAV file and write its .peak file beside it", RunPeaks);

static int RunPeaks(const QStringList& args, TCliIO& io)
{
    const TCliCommand& self = *TCliRegistry::Find(QStringLiteral("peaks"));
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return UsageError(io, self);
    const QString in = args[0];
    if (int rc = CheckInputFile(io, in))
        return rc;
    TWAVFile wav;
    if (!wav.Open(in))
        return Fail(io, QStringLiteral("Cannot open \"%1\": not a WAV file this program reads.").arg(in));
    if (wav.IsDamaged())
        io.Err << DamagedWarningText(in) << Qt::endl;

    TPeakFileCreationEvent progress;
    if (io.ErrIsTerminal) {
        progress = [&io](TPeakFileCreationEventType type, int percent) {
            if (type == pfcevtProgress)
                io.Err << "\rCreating peak file... " << percent << "%" << Qt::flush;
            else if (type == pfcevtStop)
                io.Err << "\r\033[K" << Qt::flush;
        };
    }
    const TPeakData peaks = CreatePeaks(wav, progress);
    const QString out = PeakFileNameFor(in);
    SavePeakFile(out, peaks);
    io.Out << out << ": " << peaks.PeakCount() << " peaks, " << peaks.LengthMs << " ms" << Qt::endl;
    return ExitOk;
}

} // namespace orv::cli
