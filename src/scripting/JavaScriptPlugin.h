#pragma once
// The script host: script files read, compiled and run in a global of their
// own, the includes a script makes (LoadScript), errors reported with file
// and line, and the error-checking plugins with their parameters, found in a
// plugin folder in file-name order (letter case ignored), so that runs,
// fixes and reports come out the same every time.
//
// A plugin object lives for one run: it is created, loaded, used and freed;
// its global (its "engine") goes with it. UI thread only; the script engine
// must be running (TScriptEngine), else every load fails with a log line.
#include "config/JSPluginInfo.h"
#include "model/Signal.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace orv {

class TSubtitleRange;
class TSubtitleRangeJSWrapper;

namespace js {
struct TRealm;
struct TPluginRoots;
} // namespace js

// What the engine or the host reports about a script error or warning.
struct TScriptErrorReport {
    QString Message;
    QString FileLabel; // the compiler's file name: an index into LoadedFiles
    int Line = 0;
    QString SourceLine; // the offending line, when the engine gives one
    bool Warning = false;
};

class TBaseJavascriptPlugin {
public:
    TBaseJavascriptPlugin();
    virtual ~TBaseJavascriptPlugin();
    TBaseJavascriptPlugin(const TBaseJavascriptPlugin&) = delete;
    TBaseJavascriptPlugin& operator=(const TBaseJavascriptPlugin&) = delete;

    // The last text HandleScriptError produced.
    QString LastError;
    // Set by errors and exceptions (never by warnings), never reset.
    bool ScriptError = false;
    // The watchdog stopped one of its calls; it is not called again.
    bool Interrupted = false;
    QString MainScriptFile;
    // Script errors, the "Can't find " lines and ScriptLog output.
    TSignal<const QString&> OnLog;
    // Files being loaded, innermost last.
    QStringList LoadingStack;
    bool CoreObjectsRegistered = false;
    // Every file loaded, in load order; a file's index is its label for the
    // compiler, which is how an error finds its file.
    QStringList LoadedFiles;

    bool LoadMainScript(const QString& path);
    bool LoadScriptFile(const QString& path);
    // A pattern with "*" loads every matching entry of its folder in name
    // order (letter case ignored) and is then true.
    bool LoadScriptFiles(const QString& pattern);
    // The top of LoadingStack, else MainScriptFile.
    QString CurrentScriptFile() const;
    // An absolute path ("/" first) as it is, else joined to the folder of
    // CurrentScriptFile; "\" is read as "/", "." parts go and ".." parts
    // remove a folder. Empty for a blank path.
    QString ResolveScriptPath(const QString& path) const;

    void HandleScriptError(const TScriptErrorReport& report);
    void Log(const QString& line);
    js::TRealm* Realm() const { return FRealm.get(); }

    // The time limit message of an interrupted call.
    static QString InterruptedText(const QString& file);

protected:
    // Makes ORVCore, ScriptLog, LoadScript and the pool's objects visible.
    virtual bool RegisterCoreObjects();
    // After a failed call into the script: reports the pending exception,
    // or the watchdog's stop.
    void ReportFailedCall(bool interrupted);

    std::unique_ptr<js::TRealm> FRealm;

private:
    bool CreateRealm();
};

// An error-checking plugin: a script whose global ORVPlugin object has a
// HasError function (and maybe FixError).
class TJavaScriptPlugin : public TBaseJavascriptPlugin {
public:
    TJavaScriptPlugin();
    ~TJavaScriptPlugin() override;

    // Loads and binds; true only when the plugin is usable.
    bool LoadPlugin(const QString& path);
    // Clears the list and appends one parameter per "Param..." property.
    void FillParamList(std::vector<TJSPluginParam>& list);
    void SetParamValue(const QString& name, const QString& text);
    // The error text, empty for none. index: the current subtitle's
    // position when known (the neighbours are index - 1 and index + 1).
    QString CallHasError(TSubtitleRange* current, TSubtitleRange* previous, TSubtitleRange* next, int index = -1);
    void CallFixError(TSubtitleRange* current, TSubtitleRange* previous, TSubtitleRange* next, int index = -1);
    bool CanFix() const;
    // Runs `calls`, which call this plugin many times, inside one entry
    // into the engine, whose bookkeeping for an entry (it reads the clock)
    // is then done once rather than for every call. Each call is still
    // timed, stopped and rolled back on its own.
    void RunCalls(const std::function<void()>& calls);
    // The three wrappers record their changes for undo (fix runs).
    void SetChangeHandlers(bool recording);

    int ParamCount = 0;
    QString Name, Description, Message;
    int Color = 0; // script order 0xRRGGBB

    TSubtitleRangeJSWrapper& CurrentSub() { return *FCurrent; }
    TSubtitleRangeJSWrapper& PreviousSub() { return *FPrevious; }
    TSubtitleRangeJSWrapper& NextSub() { return *FNext; }

private:
    bool Call(bool fix, TSubtitleRange* current, TSubtitleRange* previous, TSubtitleRange* next, int index,
              QString* result);

    std::unique_ptr<TSubtitleRangeJSWrapper> FCurrent, FPrevious, FNext;
    std::unique_ptr<js::TPluginRoots> FRoots;
};

class TAbstractJavaScriptPluginEnumerator {
public:
    virtual ~TAbstractJavaScriptPluginEnumerator() = default;
    virtual void Reset() = 0;
    virtual bool GetNextPlugin(std::unique_ptr<TJavaScriptPlugin>& plugin) = 0;
};

// The "*.js" files of a folder (letter case ignored, hidden files too), in
// name order ignoring case.
class TJavaScriptPluginEnumerator : public TAbstractJavaScriptPluginEnumerator {
    // Plugins hold it weakly: a plugin that outlives the enumerator logs
    // into nothing.
    std::shared_ptr<TSignal<const QString&>> FLog;

public:
    explicit TJavaScriptPluginEnumerator(const QString& folder);
    ~TJavaScriptPluginEnumerator() override;

    // Always with a trailing "/".
    const QString Folder;
    // The log lines of every plugin it creates (while the enumerator lives).
    TSignal<const QString&>& OnLog;

    void Reset() override;
    // False when the scan is exhausted; otherwise the next plugin that
    // loads (the others are freed on the way).
    bool GetNextPlugin(std::unique_ptr<TJavaScriptPlugin>& plugin) override;
    // The plugin whose Folder + file name is exactly `path`, loaded; null
    // when none matches or it does not load. No other entry is loaded.
    std::unique_ptr<TJavaScriptPlugin> GetPluginByFile(const QString& path);
    // The entries of the scan, full paths, in scan order.
    QStringList Files() const;

private:
    std::unique_ptr<TJavaScriptPlugin> Create();

    QStringList FEntries;
    int FNext = -1; // -1: no scan open
};

// The configuration's plugin entries: every plugin of the folder that loads,
// enabled, with its description, colour (platform order) and parameters
// with the script's values. Load errors go to `log`, and so does a plugin
// whose name cannot head a section of the configuration file (its settings
// are then not kept).
std::vector<TJSPluginInfo> LoadPluginInfos(const QString& folder, const std::function<void(const QString&)>& log);

} // namespace orv
