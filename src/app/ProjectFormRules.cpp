/*
 * Checks the typed project values in a fixed order: subtitle name, project name, then the waveform
 * source. The first failure ends the run, with an error box and the field to focus. A missing
 * video is reported only when audio has to be extracted from it.
 */
#include "app/ProjectFormRules.h"

#include "app/FileChecks.h"
#include "formats/SubtitleFiles.h"

#include <QFileInfo>

namespace orv {

static TFormCheck Fail(IMessageSink& messages, TFormField focus, const QString& text)
{
    messages.ShowMessage(TMessageKind::Error, QStringLiteral("Error"), text);
    return {false, focus};
}

static QString Quoted(const QString& prefix, const QString& name)
{
    return prefix + u'"' + name + u'"' + QStringLiteral(" doesn't exist.");
}

TFormCheck ValidateProjectForm(const TProjectFormValues& v, bool isNew, bool wavTyped, bool peakTyped,
                               IMessageSink& messages, const std::function<bool(int preset)>& extract)
{
    const QString sub = v.SubtitlesFile.trimmed();
    // A blank name skips the extension test and is left to the FileNameUsable check below.
    if (!sub.isEmpty()) {
        const QString ext = LowerExtension(sub);
        if (!TSubtitleFiles::HasReader(ext))
            return Fail(messages, TFormField::Subtitle, QStringLiteral("Invalid file extension."));
    }
    if (!FileNameUsable(sub))
        return Fail(messages, TFormField::Subtitle, QStringLiteral("The subtitle file name is missing or is invalid."));
    if (!FileNameUsable(v.ProjectFile.trimmed()))
        return Fail(messages, TFormField::Project, QStringLiteral("The project file name is missing or is invalid."));
    const bool videoExists = !v.VideoSource.trimmed().isEmpty() && QFileInfo(v.VideoSource).isFile();
    // An extraction that doesn't end with OK fails the form without a box and with no field to
    // focus, since the user has just left that dialog.
    auto runExtract = [&](int preset) -> TFormCheck {
        if (!videoExists)
            return Fail(messages, TFormField::Video, Quoted(QStringLiteral("The video file "), v.VideoSource));
        if (!extract || !extract(preset))
            return {false, TFormField::None};
        return {};
    };
    if (v.WAVMode == 1 && !QFileInfo(v.WAVFile).isFile()) {
        // With the video present, a missing WAV is extracted for a new project even if its name
        // was typed. In the properties a typed name gives the error, and a filled-in one runs
        // preset 2.
        if ((!isNew && wavTyped) || !videoExists)
            return Fail(messages, TFormField::WAV, Quoted(QStringLiteral("The WAV file "), v.WAVFile));
        return runExtract(2);
    }
    if (v.WAVMode == 3 && !QFileInfo(v.WAVFile).isFile())
        return Fail(messages, TFormField::WAV, Quoted(QStringLiteral("The media file "), v.WAVFile));
    if (v.WAVMode == 2 && !QFileInfo(v.PeakFile).isFile()) {
        if ((!isNew && peakTyped) || !videoExists)
            return Fail(messages, TFormField::Peak, Quoted(QStringLiteral("The peak file "), v.PeakFile));
        return runExtract(0);
    }
    return {};
}

} // namespace orv
