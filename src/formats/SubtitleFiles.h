#pragma once
// TSubtitleFiles: the subtitle-file entry points of the main window, as code
// that needs no window: load the main list or the reference (VO) list by
// extension, and the single save path with its backup copy, the choice of
// writer and the 8-bit/UTF-8 decision. It borrows the two lists (the waveform
// display owns them) and reports through hooks and a message sink. UI thread.
#include "formats/Translator.h"
#include "model/Messages.h"
#include "model/Range.h"
#include "model/RangeList.h"
#include "model/StringList.h"
#include <QString>
#include <functional>

namespace orv {

class TSubtitleFiles {
public:
    TSubtitleFiles(TRangeList& subtitles, TRangeList& vo, const TSubtitleRangeFactory& factory,
                   IMessageSink& messages);

    // Settings the main window copies from the configuration.
    bool KaraokeEnabled = false;      // derive karaoke sub-times on load
    bool EnableBackup = false;        // copy the old file to BackupFolder on save
    QString BackupFolder;             // with or without a trailing "/"
    QString ProjectSubtitleFile;      // the project's own subtitle file

    // Hooks; an unset hook is skipped.
    std::function<void()> OnListReplaced;        // rebuild the list view, minimum-blank marks, redraw
    std::function<void()> OnDirty;               // mark the project modified
    std::function<void()> OnSaved;               // the project's own file was written: clear the mark
    std::function<void(bool)> OnStyleColumnShown; // SSA/ASS show the style column

    // Returns false when the file does not exist (the list is then cleared)
    // or its extension has no reader. Throws TFileError when the file cannot
    // be read; the open list is then unchanged.
    bool LoadSubtitles(const QString& fileName, bool& isUtf8);
    bool LoadSRT(const QString& fileName, bool& isUtf8);
    bool LoadVO(const QString& fileName);

    // What the last successful load found.
    TTextEncoding LastEncoding() const { return FLastEncoding; }
    bool LastTimesAdjusted() const { return FLastTimesAdjusted; }

    // The single save path. isProjectFile: the caller writes the project's
    // own subtitle file (Save, project properties, translation "All"); only
    // then is OnSaved raised. Exports and Save As pass false. Returns false
    // when nothing was written because the extension has no writer (an
    // "Error" box was shown); throws TFileError when the write failed, and
    // the old file is then untouched.
    bool SaveSubtitles(const QString& fileName, const QString& previousFileName,
                       const TTranslator* translator, bool backup, bool utf8, bool isProjectFile);

    // True when a writer for the extension would lose characters in the
    // 8-bit code page (every string it writes is checked).
    bool HasNonAnsiText(const QString& extension) const;
    bool HasNonAnsiText() const { return HasNonAnsiText(Extension(ProjectSubtitleFile)); }
    // Save's promotion: when utf8 is off and the text cannot be held in the
    // 8-bit code page, shows the "Warning" and turns utf8 on. Returns
    // whether it did.
    bool PromoteToUtf8IfNeeded(const QString& fileName, bool& utf8);

    // Formats the file in memory. False when the extension has no writer.
    // *lossy reports characters the 8-bit code page could not hold.
    bool FormatSubtitles(const QString& extension, const QString& previousExtension,
                         const TTranslator& translator, bool utf8, QByteArray& out,
                         bool* lossy = nullptr) const;

    static QString Extension(const QString& fileName); // lower case, with the dot
    static bool HasWriter(const QString& extension);

    TRangeList& Subtitles() { return FSubtitles; }
    TRangeList& VO() { return FVO; }

private:
    void ReplaceSubtitles(TRangeList& fresh);
    void BackupExisting(const QString& fileName);

    TRangeList& FSubtitles;
    TRangeList& FVO;
    const TSubtitleRangeFactory& FFactory;
    IMessageSink& FMessages;
    TTextEncoding FLastEncoding = TTextEncoding::Ansi;
    bool FLastTimesAdjusted = false;
};

extern const char* const NonAnsiWarningText;

} // namespace orv
