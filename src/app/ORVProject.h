#pragma once
// TORVProject: the open project's files, modes and workspace state, stored in
// a ".orvprj" file (an INI file with one section, "Orvelle"). Paths are
// absolute in memory; the file holds them relative to the project's folder
// after a Save and absolute after the first write. The main window owns the
// one instance for the whole run and reuses it; UI thread only (web workers
// read the file names under the reader side of SubtitleListLock).
//
// Strings are 8-bit text in the ANSI code page when they fit it. A path the
// code page cannot hold is written as UTF-8, and a value that is valid UTF-8
// with non-ASCII bytes is read as UTF-8, so files of other programs read as
// before and a Cyrillic video path survives.
#include <QSet>
#include <QString>
#include <functional>

namespace orv {

class TIniFile;

class TORVProject {
public:
    static constexpr const char* Section = "Orvelle";
    // Project files are the user's documents: created with the umask's
    // mode, an existing file's mode kept (TIniFile::SaveToFile).
    static constexpr int DocumentFileMode = -1;

    // The "modified" mark belongs to the document (TSubtitleDocument).

    QString Filename;
    QString VideoSource;
    QString WAVFile;
    QString PeakFile;
    QString SubtitlesFile;
    QString SubtitlesVO;
    // 0 no waveform, 1 WAV file, 2 peak file only, 3 media file: WAVFile
    // names any audio or video file, whose peaks are built in the background.
    int WAVMode = 1;
    static constexpr int MediaWAVMode = 3;
    bool IsUTF8 = false;
    QString TextPipeSource;
    int TextPipePosition = 0;
    bool ShowVideo = false;
    bool ShowVO = false;
    int VideoPanelWidth = 0, VideoPanelHeight = 0;
    int VideoWindowNormalLeft = 0, VideoWindowNormalTop = 0;
    int VideoWindowNormalWidth = 0, VideoWindowNormalHeight = 0;
    bool DetachedVideo = false;
    int WAVDisplayerPositionStartMs = -1, WAVDisplayerPositionStopMs = -1;
    int WAVDisplayerVerticalScaling = 100;
    int FocusedTimeMs = -1;
    QString Dictionary;
    QString Presets;
    int SelectedAudioTrackOnExtract = 1; // 1-based; 0 = none chosen

    // Media information (ReadVideoInfo); never stored.
    QString VideoStreamCount, VideoWidth, VideoHeight, VideoFrameRate, VideoCodec, VideoCodecProfile;
    QString AudioStreamCount, AudioFormat, AudioBitRate, AudioSamplingRate;
    bool IsMatroska = false, IsAVI = false, IsMP4 = false, IsFLV = false, IsMPEG = false;
    void ClearMediaInfo();

    // The audio track to use when reading media facts and opening media:
    // "none chosen" (0, or anything below 1) means the first track.
    int EffectiveAudioTrack() const { return SelectedAudioTrackOnExtract < 1 ? 1 : SelectedAudioTrackOnExtract; }

    // Sets Filename, reads every key with its default and resolves the paths
    // against the file. Throws TFileError when the file cannot be read or is
    // no project file (it has no [Orvelle] section); nothing is changed then.
    void LoadFromINIFile(const QString& fileName);
    // Reads from an already parsed file (Filename must be set by the caller).
    void LoadFromINI(const TIniFile& ini);

    // The keys New project writes (paths absolute, as typed).
    void WriteNewProjectKeys(TIniFile& ini) const;
    // The keys SaveProject writes, paths relative to Filename. pipeBlank:
    // the text pipe holds no text, so its two keys are left alone.
    void WriteSaveKeys(TIniFile& ini, bool pipeBlank) const;

    // The six file paths (CloseProject).
    void ClearPaths();

    // Skipped error-check findings, read from and written to the file now.
    // Only texts that were forgotten are skipped: an empty text too, but
    // only once it was forgotten itself.
    bool IsSkippedOnErrorCheck(const QString& text) const;
    void AddSkippedOnErrorCheck(const QString& text);
    // The skipped texts read once, for a whole check run.
    struct TSkippedTexts {
        QSet<QString> Forms;
        bool Contains(const QString& text) const;
    };
    TSkippedTexts SkippedOnErrorCheck() const;

    // The ".orvscript" companion of the project file.
    QString TextPipeFile() const;

    static QString ReadText(const TIniFile& ini, QStringView key, const QString& def);
    static void WriteText(TIniFile& ini, QStringView key, const QString& value);
};

} // namespace orv
