// orvelle-cli render-waveform: draws the waveform display offscreen into a
// PNG. Text needs a GUI application object, which this process (a core
// application) cannot have; the drawing runs in the helper
// orvelle-waveform-snapshot next to this program, on the offscreen platform.
#include "cli/CliCommand.h"
#include "waveform/WaveformSnapshot.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

namespace orv::cli {

static int RunRenderWaveform(const QStringList& args, TCliIO& io);

ORV_CLI_COMMAND("render-waveform",
                "render-waveform WAV|PEAK [--subtitles FILE] [--from MS --to MS] [--width W --height H] OUT.png",
                "draw the waveform display with its subtitles into a PNG", RunRenderWaveform);

static int RunRenderWaveform(const QStringList& args, TCliIO& io)
{
    const TCliCommand& self = *TCliRegistry::Find(QStringLiteral("render-waveform"));
    TWaveformSnapshotOptions options;
    const QString bad = ParseWaveformSnapshotArgs(args, options);
    if (!bad.isEmpty())
        return UsageError(io, self, bad);
    if (!QFileInfo(options.Audio).isFile())
        return Fail(io, QStringLiteral("The file \"%1\" does not exist.").arg(options.Audio));

    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString error = RenderWaveformSnapshot(options);
        return error.isEmpty() ? ExitOk : Fail(io, error);
    }
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/orvelle-waveform-snapshot");
    if (!QFileInfo(helper).isExecutable())
        return Fail(io, QStringLiteral("the drawing helper \"%1\" is missing; build the target orvelle-waveform-snapshot.").arg(helper));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(helper, args);
    if (!process.waitForStarted(10000))
        return Fail(io, QStringLiteral("the drawing helper could not be started: %1").arg(process.errorString()));
    // A 2-hour WAV scan plus the drawing takes seconds; a minute is ample.
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished(5000);
        return Fail(io, QStringLiteral("the drawing helper did not finish."));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return Fail(io, QStringLiteral("the drawing helper crashed."));
    return process.exitCode();
}

} // namespace orv::cli
