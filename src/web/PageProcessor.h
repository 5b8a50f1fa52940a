#pragma once
// Page templates: TPageProcessor writes a template with its variables
// ("$|name|$") resolved and its blocks ("<!--$TMPL_NAME$-->" body
// "<!--$TMPL_NAME_END$-->") repeated once per subtitle (SUBTITLES_LIST) or
// written for the subtitle the request's "idx" chooses (SELECTED_SUB).
// Values come from a chain of contexts: the subtitle's TSubtitleRangeWrapper
// inside blocks, then the one TGlobalContext, then the request's variables.
//
// Values that reach the page are HTML: subtitle texts, file names and
// request values are escaped, and "html-text"/"html-text8" keep only the
// formatting tags of subtitle files as markup (WebText.h). No value is safe
// inside <script>.
//
// Users: the web server's workers, which hold the reader side of the
// global context's lock for the whole run, and the WAV export on the UI
// thread. Each run has its own processor and wrapper; the global context is
// shared and only read.
#include "audio/MediaSpan.h"
#include "model/RangeList.h"
#include "model/SubtitleListLock.h"
#include "web/WebText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace orv {

class TContext {
public:
    explicit TContext(TContext* parent = nullptr) : FParent(parent) {}
    virtual ~TContext() = default;
    TContext* Parent() const { return FParent; }
    // Appends the value of `name` to the page; `found`: the name is one of
    // this context's.
    virtual void GetValue(QByteArrayView name, bool& found, TByteWriter& value) const = 0;

private:
    TContext* FParent;
};

// What the pages show of the open project. The owner (the main window, or
// orvelle-cli serve) writes the fields under the writer side of Lock();
// page runs read them under its reader side.
class TGlobalContext : public TContext {
public:
    TGlobalContext(const TRangeList& subtitles, TMultiReadSingleWrite& lock);

    const TRangeList& RangeList() const { return FSubtitles; }
    TMultiReadSingleWrite& Lock() const { return FLock; }

    // guarded by Lock()
    // channels x sampling rate x (bits per sample div 8) of the project's audio.
    int WavBytesPerSecond = 0;
    QString ProjectFileName; // the project file (empty: none)
    QString WAVFileName;     // the project's WAV file (empty: none)
    // Above 0: WAVFileName is an audio or video file whose audio track of
    // this number (1-based) is decoded span by span; 0: a WAV file.
    int MediaAudioTrack = 0;
    // What decodes those spans; none: a media file's spans are not served.
    TMediaSpanDecoder MediaSpanDecoder = nullptr;

    // "version", "project-filename".
    void GetValue(QByteArrayView name, bool& found, TByteWriter& value) const override;

private:
    const TRangeList& FSubtitles;
    TMultiReadSingleWrite& FLock;
    QByteArray FVersion;
};

// One subtitle's values; re-pointed for each subtitle of a run.
class TSubtitleRangeWrapper : public TContext {
public:
    explicit TSubtitleRangeWrapper(const TGlobalContext& global);
    int Index = 0; // 1-based position in the list
    const TSubtitleRange* Range = nullptr;

    void GetValue(QByteArrayView name, bool& found, TByteWriter& value) const override;

    // The names as numbers, for a body written once per subtitle: -1 for a
    // name that is not one of the subtitle's.
    static int NameId(QByteArrayView name);
    void GetValueById(int id, TByteWriter& value) const;

private:
    const TGlobalContext& FGlobal;
};

// The request's variables: names without regard to case; setting an empty
// value removes the name.
class TRequestVariables {
public:
    void Set(QByteArrayView name, QByteArrayView value);
    QByteArray Value(QByteArrayView name) const;
    bool Contains(QByteArrayView name) const;
    int Count() const { return int(FValues.size()); }
    void Clear() { FValues.clear(); }

private:
    QHash<QByteArray, QByteArray> FValues; // by lower-cased name
};

class TPageProcessor {
public:
    explicit TPageProcessor(const TGlobalContext& global) : FGlobal(global) {}

    // Reads the template file and appends the page to `output`. Throws
    // TFileError when the file cannot be read.
    void Process(const QString& templateFile, QByteArray& output, const TRequestVariables& variables);
    // The same over a template in memory.
    void ProcessTemplate(QByteArrayView tmpl, QByteArray& output, const TRequestVariables& variables);

private:
    // A stretch cut into literal text and variables once, for a body that
    // is written many times.
    struct TPiece {
        QByteArrayView Text; // literal text, or the variable's name
        int Id = -2;         // -2: literal; else the wrapper's NameId
    };
    static void Compile(QByteArrayView stretch, std::vector<TPiece>& pieces);
    void WriteCompiled(const std::vector<TPiece>& pieces, const TSubtitleRangeWrapper& wrapper, TByteWriter& output);
    void WriteStretch(QByteArrayView stretch, const TContext& context, TByteWriter& output);
    void Resolve(QByteArrayView name, const TContext& context, TByteWriter& output);

    const TGlobalContext& FGlobal;
    const TRequestVariables* FVariables = nullptr;
};

// "HH:MM:SS.mmm" of a time, as TimeMsToString writes it.
void AppendTimeText(TByteWriter& out, int ms);

// "wav-size": n bytes as "n B" below 1024, "(n shr 20) MB" above 1048575,
// else "(n shr 10) KB".
QByteArray WavSizeText(qint64 bytes);

} // namespace orv
