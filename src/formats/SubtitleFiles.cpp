#include "formats/SubtitleFiles.h"
#include "formats/SRTParser.h"
#include "formats/SRTWriter.h"
#include "formats/TextEncoder.h"
#include "model/AtomicFile.h"
#include "model/SubtitleListLock.h"
#include <QDir>
#include <QFileInfo>

namespace orv {

const char* const NonAnsiWarningText =
    "Subtitles contain some characters that may not be saved correctly, the file will be saved in "
    "Unicode UTF-8 starting from now.";

TSubtitleFiles::TSubtitleFiles(TRangeList& subtitles, TRangeList& vo, const TSubtitleRangeFactory& factory,
                               IMessageSink& messages)
    : FSubtitles(subtitles), FVO(vo), FFactory(factory), FMessages(messages)
{
}

QString TSubtitleFiles::Extension(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot).toLower();
}

bool TSubtitleFiles::HasWriter(const QString& extension)
{
    return extension == u".srt";
}

void TSubtitleFiles::ReplaceSubtitles(TRangeList& fresh)
{
    {
        TWriteGuard lock;
        FSubtitles.Swap(fresh);
    }
    fresh.Clear();
    if (OnListReplaced)
        OnListReplaced();
}

bool TSubtitleFiles::LoadSubtitles(const QString& fileName, bool& isUtf8)
{
    const QString ext = Extension(fileName);
    bool loaded = false;
    if (ext == u".srt") {
        loaded = LoadSRT(fileName, isUtf8);
        if (OnStyleColumnShown)
            OnStyleColumnShown(false);
    }
    return loaded;
}

bool TSubtitleFiles::LoadSRT(const QString& fileName, bool& isUtf8)
{
    TRangeList fresh;
    if (!QFileInfo(fileName).isFile()) {
        ReplaceSubtitles(fresh);
        return false;
    }
    // Parse completely before touching the open list: a file that cannot be
    // read leaves it as it was.
    TSRTParser parser;
    parser.Load(fileName);
    for (TSRTSubtitle& cue : parser.Cues()) {
        std::unique_ptr<TRange> range = FFactory.CreateRange(cue.Start, cue.Stop);
        auto* sub = static_cast<TSubtitleRange*>(range.get());
        sub->Text = std::move(cue.Text);
        if (KaraokeEnabled)
            sub->UpdateKaraokeFromText(sub->Text);
        fresh.Append(std::move(range));
    }
    fresh.Sort();
    FLastEncoding = parser.Encoding();
    FLastTimesAdjusted = parser.TimesAdjusted();
    isUtf8 = parser.IsUnicode();
    ReplaceSubtitles(fresh);
    if (parser.TimesAdjusted() && OnDirty)
        OnDirty();
    return true;
}

bool TSubtitleFiles::LoadVO(const QString& fileName)
{
    TRangeList fresh;
    const bool exists = QFileInfo(fileName).isFile();
    if (exists && Extension(fileName) == u".srt") {
        TSRTParser parser;
        parser.Load(fileName);
        for (TSRTSubtitle& cue : parser.Cues()) {
            std::unique_ptr<TRange> range = FFactory.CreateRange(cue.Start, cue.Stop);
            static_cast<TSubtitleRange*>(range.get())->Text = std::move(cue.Text);
            fresh.Append(std::move(range));
        }
        fresh.Sort();
    }
    {
        TWriteGuard lock;
        FVO.Swap(fresh);
    }
    return exists;
}

bool TSubtitleFiles::FormatSubtitles(const QString& extension, const QString& previousExtension,
                                     const TTranslator& translator, bool utf8, QByteArray& out,
                                     bool* lossy) const
{
    TTextEncoder encoder(utf8);
    if (extension == u".srt")
        FormatSRT(out, FSubtitles, previousExtension, translator, encoder);
    else
        return false;
    if (lossy)
        *lossy = encoder.Lossy();
    return true;
}

bool TSubtitleFiles::HasNonAnsiText(const QString& extension) const
{
    QByteArray scratch;
    bool lossy = false;
    TReadGuard lock;
    return FormatSubtitles(extension, Extension(ProjectSubtitleFile), DefaultTranslator(), false, scratch, &lossy)
           && lossy;
}

bool TSubtitleFiles::PromoteToUtf8IfNeeded(const QString& fileName, bool& utf8)
{
    if (utf8 || !HasNonAnsiText(Extension(fileName)))
        return false;
    FMessages.ShowMessage(TMessageKind::Warning, QStringLiteral("Warning"), QString::fromLatin1(NonAnsiWarningText));
    utf8 = true;
    return true;
}

void TSubtitleFiles::BackupExisting(const QString& fileName)
{
    QString folder = BackupFolder;
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!QDir().mkpath(folder))
        throw TFileError(QStringLiteral("Cannot create the backup folder \"%1\"").arg(folder));
    const QFileInfo info(fileName);
    CopyFileAtomically(fileName, folder + info.completeBaseName() + QStringLiteral(".bak"));
}

bool TSubtitleFiles::SaveSubtitles(const QString& fileName, const QString& previousFileName,
                                   const TTranslator* translator, bool backup, bool utf8, bool isProjectFile)
{
    QString ext = Extension(fileName);
    if (backup && ext == u".bak")
        ext = Extension(ProjectSubtitleFile);
    if (!HasWriter(ext)) {
        QString text = QStringLiteral("Cannot save the file \"") + fileName;
        if (fileName == ProjectSubtitleFile)
            text += QStringLiteral("\". Please, specify a valid file extension in the \"Project Properties\" dialog "
                                   "under the \"File\" menu.");
        else
            text += QStringLiteral("\". Please, specify a valid file extension.");
        FMessages.ShowMessage(TMessageKind::Error, QStringLiteral("Error"), text);
        return false;
    }
    if (!backup && EnableBackup && QFileInfo(fileName).isFile())
        BackupExisting(fileName);

    QByteArray out;
    {
        TReadGuard lock;
        FormatSubtitles(ext, Extension(previousFileName), translator ? *translator : DefaultTranslator(), utf8, out);
    }
    WriteFileAtomically(fileName, out);
    if (!backup && isProjectFile && OnSaved)
        OnSaved();
    return true;
}

} // namespace orv
