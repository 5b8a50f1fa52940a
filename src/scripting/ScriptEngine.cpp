#include "scripting/ScriptEngine.h"

#include "scripting/JSSupport.h"
#include "scripting/ScriptCall.h"
#include "scripting/ScriptObjects.h"

#include <mozilla/Range.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

namespace orv {

namespace {

// Deep recursion in a script raises "too much recursion" well before the
// UI thread's stack (8 MiB) runs out.
constexpr size_t NativeStackQuota = 1024 * 1024;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TEngineState {
    JSContext* Cx = nullptr;
    bool Initialised = false;
    bool ShutDown = false;
    std::atomic<int> TimeLimitMs{5000};

    // The call being timed; written by the UI thread, read by the watchdog.
    std::atomic<bool> InCall{false};
    std::atomic<uint64_t> CallSeq{0};
    // The call the watchdog asked to stop.
    std::atomic<uint64_t> InterruptSeq{0};
    std::atomic<bool> InterruptRequested{false};
    std::atomic<bool> WatchdogSleeping{false};
    // UI thread only.
    int Depth = 0;
    bool Stopped = false; // the running call was stopped

    // A global that lives as long as the context: every plugin's global is
    // made in its zone, so that strings pass between them uncopied.
    JS::PersistentRooted<JSObject*>* Anchor = nullptr;

    std::thread Watchdog;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool StopWatchdog = false; // guarded by Mutex
};

// Never destroyed: an engine started without a scope (a test's window)
// keeps its watchdog waiting until the process ends.
TEngineState& State()
{
    static TEngineState& state = *new TEngineState;
    return state;
}

// The watchdog times calls by their sequence number: a call still running
// when the watchdog sees the same number again after the time limit is
// stopped. The UI thread only bumps the number and the in-call flag, so a
// call costs it no clock read. It sleeps once no call has started for a
// second, and the next call wakes it.
void WatchdogLoop()
{
    TEngineState& s = State();
    std::unique_lock lock(s.Mutex);
    uint64_t seenSeq = 0;
    int64_t seenSince = NowNs();
    int64_t lastActivity = seenSince;
    while (!s.StopWatchdog) {
        const int64_t now = NowNs();
        const uint64_t seq = s.CallSeq.load();
        const bool inCall = s.InCall.load();
        if (seq != seenSeq) {
            seenSeq = seq;
            seenSince = now;
            lastActivity = now;
        } else if (inCall) {
            lastActivity = now;
            const int64_t limit = int64_t(s.TimeLimitMs.load()) * 1000000;
            if (now - seenSince >= limit && s.InterruptSeq.load() != seq) {
                s.InterruptSeq.store(seq);
                s.InterruptRequested.store(true);
                JS_RequestInterruptCallback(s.Cx);
            }
        } else if (now - lastActivity > 1'000'000'000) {
            s.WatchdogSleeping.store(true);
            s.Wake.wait(lock, [&] { return s.StopWatchdog || s.InCall.load(); });
            s.WatchdogSleeping.store(false);
            continue;
        }
        s.Wake.wait_for(lock, std::chrono::milliseconds(25));
    }
}

bool InterruptCallback(JSContext*)
{
    TEngineState& s = State();
    if (s.InterruptRequested.exchange(false) && s.InCall.load() && s.InterruptSeq.load() == s.CallSeq.load()) {
        s.Stopped = true;
        return false; // ends the script; nothing can catch it
    }
    return true;
}

void WarningReporter(JSContext* cx, JSErrorReport* report)
{
    js::TRealm* realm = js::CurrentRealm(cx);
    // A stop by the watchdog comes with the engine's own warning; the host
    // reports the stop itself.
    if (!realm || !realm->Plugin || !report || State().Stopped)
        return;
    js::TErrorInfo info = js::InfoFromReport(report, QString::fromUtf8(report->message().c_str()));
    info.Warning = true;
    realm->Plugin->HandleScriptError(info);
}

} // namespace

// --- TScriptEngine

bool TScriptEngine::Start()
{
    TEngineState& s = State();
    if (s.Cx)
        return true;
    if (s.ShutDown)
        return false;
    if (!s.Initialised) {
        if (!JS_Init())
            return false;
        s.Initialised = true;
        // The library must be shut down before the process ends, also when
        // no scope did it (its own statics crash otherwise).
        std::atexit([] { TScriptEngine::Shutdown(); });
    }
    JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (!cx)
        return false;
    if (!JS::InitSelfHostedCode(cx)) {
        JS_DestroyContext(cx);
        return false;
    }
    JS_SetNativeStackQuota(cx, NativeStackQuota);
    // An allocation that fails collects first, every time: by default the
    // engine does so once a minute, and a script that filled the heap would
    // make the next ones fail for that long.
    JS_SetGCParameter(cx, JSGC_MIN_LAST_DITCH_GC_PERIOD, 0);
    {
        static const JSClass anchorClass = {"OrvelleHost", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps,
                                            nullptr, nullptr, nullptr};
        JS::RealmOptions options;
        JSObject* anchor = JS_NewGlobalObject(cx, &anchorClass, nullptr, JS::FireOnNewGlobalHook, options);
        if (!anchor) {
            JS_DestroyContext(cx);
            return false;
        }
        s.Anchor = new JS::PersistentRooted<JSObject*>(cx, anchor);
    }
    JS_AddInterruptCallback(cx, InterruptCallback);
    JS::SetWarningReporter(cx, WarningReporter);
    s.Cx = cx;
    {
        std::lock_guard lock(s.Mutex);
        s.StopWatchdog = false;
    }
    s.Watchdog = std::thread(WatchdogLoop);
    return true;
}

void TScriptEngine::Shutdown()
{
    TEngineState& s = State();
    if (s.Watchdog.joinable()) {
        {
            std::lock_guard lock(s.Mutex);
            s.StopWatchdog = true;
        }
        s.Wake.notify_all();
        s.Watchdog.join();
    }
    // The shared objects' wrappers never outlive the context they point into.
    ORVCore().ReleaseAll();
    js::ForgetCachedTexts(nullptr, true);
    delete s.Anchor;
    s.Anchor = nullptr;
    if (s.Cx) {
        JS_DestroyContext(s.Cx);
        s.Cx = nullptr;
    }
    if (s.Initialised && !s.ShutDown) {
        JS_ShutDown();
        s.ShutDown = true;
    }
}

bool TScriptEngine::Running()
{
    return State().Cx != nullptr;
}

void TScriptEngine::SetTimeLimitMs(int ms)
{
    State().TimeLimitMs.store(std::max(ms, 100));
}

int TScriptEngine::TimeLimitMs()
{
    return State().TimeLimitMs.load();
}

TScriptEngine::TGcCounts TScriptEngine::GcCounts()
{
    JSContext* cx = State().Cx;
    if (!cx)
        return {};
    return {int(JS_GetGCParameter(cx, JSGC_MAJOR_GC_NUMBER)), int(JS_GetGCParameter(cx, JSGC_MINOR_GC_NUMBER))};
}

// --- TScriptCall

TScriptCall::TScriptCall()
{
    TEngineState& s = State();
    FOutermost = s.Depth++ == 0;
    if (!FOutermost)
        return;
    s.Stopped = false;
    FMark = ScriptJournal().Mark();
    // Only this thread writes the number. The flag's store is the full
    // barrier that pairs with the watchdog's going to sleep.
    s.CallSeq.store(s.CallSeq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    s.InCall.store(true);
    if (s.WatchdogSleeping.load()) {
        std::lock_guard lock(s.Mutex);
        s.Wake.notify_one();
    }
}

TScriptCall::~TScriptCall()
{
    TEngineState& s = State();
    --s.Depth;
    if (!FOutermost)
        return;
    s.InCall.store(false, std::memory_order_release);
    s.InterruptRequested.store(false, std::memory_order_release);
    // What a stopped call changed is put back.
    if (s.Stopped)
        ScriptJournal().RollBack(FMark);
}

bool TScriptCall::Interrupted() const
{
    return State().Stopped;
}

bool TScriptCall::Stopping()
{
    return State().Stopped;
}

namespace js {

JSContext* Context()
{
    return State().Cx;
}

JSObject* ZoneAnchor()
{
    return State().Anchor ? State().Anchor->get() : nullptr;
}

JSString* NewString(JSContext* cx, QStringView text)
{
    return JS_NewUCStringCopyN(cx, reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

QString StringChars(JSContext* cx, JSString* str)
{
    if (!str)
        return QString();
    const size_t length = JS_GetStringLength(str);
    if (length == 0)
        return QString();
    QString out(qsizetype(length), Qt::Uninitialized);
    if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(reinterpret_cast<char16_t*>(out.data()), length), str))
        return QString();
    return out;
}

bool ValueToText(JSContext* cx, JS::HandleValue v, QString& out)
{
    if (v.isString()) {
        out = StringChars(cx, v.toString());
        return true;
    }
    JS::RootedString str(cx, JS::ToString(cx, v));
    if (!str)
        return false;
    out = StringChars(cx, str);
    return true;
}

bool ValueToInt(JSContext* cx, JS::HandleValue v, int& out)
{
    if (v.isInt32()) {
        out = v.toInt32();
        return true;
    }
    double d = 0;
    if (!JS::ToNumber(cx, v, &d))
        return false;
    if (std::isnan(d))
        out = 0;
    else if (d >= double(std::numeric_limits<int>::max()))
        out = std::numeric_limits<int>::max();
    else if (d <= double(std::numeric_limits<int>::min()))
        out = std::numeric_limits<int>::min();
    else
        out = int(std::trunc(d));
    return true;
}

TErrorInfo InfoFromReport(JSErrorReport* report, const QString& message)
{
    TErrorInfo info;
    info.Message = message;
    if (!report)
        return info;
    info.FileLabel = report->filename ? QString::fromUtf8(report->filename) : QString();
    info.Line = int(report->lineno);
    if (report->linebuf() && report->linebufLength() > 0) {
        info.SourceLine = QString::fromUtf16(report->linebuf(), qsizetype(report->linebufLength()));
        while (info.SourceLine.endsWith(u'\n') || info.SourceLine.endsWith(u'\r'))
            info.SourceLine.chop(1);
    }
    info.Warning = report->isWarning();
    return info;
}

std::optional<TErrorInfo> TakePendingError(JSContext* cx)
{
    if (!JS_IsExceptionPending(cx))
        return std::nullopt;
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        JS_ClearPendingException(cx);
        return TErrorInfo{QStringLiteral("unknown error"), {}, 0, {}, false};
    }
    // No side effects: a thrown object's toString is not run (it could
    // loop or throw again).
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
        JS_ClearPendingException(cx);
        return TErrorInfo{QStringLiteral("unknown error"), {}, 0, {}, false};
    }
    const char* text = builder.toStringResult() ? builder.toStringResult().c_str() : nullptr;
    JSErrorReport* report = builder.report();
    QString message = QString::fromUtf8(text ? text : report ? report->message().c_str() : "unknown error");
    TErrorInfo info = InfoFromReport(report, message);
    info.Warning = false;
    return info;
}

TErrorInfo CallerInfo(JSContext* cx, const QString& message)
{
    TErrorInfo info;
    info.Message = message;
    JS::AutoFilename file;
    unsigned line = 0;
    if (JS::DescribeScriptedCaller(cx, &file, &line)) {
        info.FileLabel = file.get() ? QString::fromUtf8(file.get()) : QString();
        info.Line = int(line);
    }
    return info;
}

bool ReportArity(JSContext* cx, const JS::CallArgs& args, unsigned expected)
{
    args.rval().setUndefined();
    if (TRealm* realm = CurrentRealm(cx); realm && realm->Plugin)
        realm->Plugin->HandleScriptError(CallerInfo(
            cx, args.length() < expected ? QStringLiteral("Not enough parameters") : QStringLiteral("Too many parameters")));
    return true;
}

bool ArgText(JSContext* cx, const JS::CallArgs& args, unsigned i, QString& out)
{
    return ValueToText(cx, args[i], out);
}

bool ArgInt(JSContext* cx, const JS::CallArgs& args, unsigned i, int& out)
{
    return ValueToInt(cx, args[i], out);
}

} // namespace js
} // namespace orv
