// orvelle-cli frames, in orvelle-cli-media: the presentation time of every
// frame of a video in ms, from a scan of the container's packets.
#include "cli/CliCommand.h"
#include "cli/MediaCommands.h"
#include "scenechange/FrameTimes.h"

namespace orv::cli {

static int RunFrames(const QStringList& args, TCliIO& io)
{
    const TCliCommand& self = *TCliRegistry::Find(QStringLiteral("frames"));
    QString in;
    if (!SingleFileArgument(args, in))
        return UsageError(io, self);
    if (int rc = CheckInputFile(io, in))
        return rc;
    const TFrameTimes frames = ReadFrameTimes(in);
    if (frames.Empty())
        return Fail(io, frames.Error);
    QString text;
    text.reserve(int(frames.TimesUs.size()) * 8);
    for (int i = 0; i < int(frames.TimesUs.size()); ++i) {
        text += QString::number(frames.FrameMs(i));
        text += u'\n';
    }
    io.Out << text << Qt::flush;
    return ExitOk;
}

ORV_CLI_COMMAND("frames", FramesUsage, FramesSummary, RunFrames);

} // namespace orv::cli
