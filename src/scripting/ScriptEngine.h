#pragma once
// TScriptEngine: the JavaScript engine of the process. The library is
// initialised once, before the configuration loads the plugins, and shut
// down once at exit, after every plugin and the general script are gone; it
// cannot be started again afterwards. One context serves the UI thread, and
// every script runs on that thread.
//
// A watchdog thread stops a script call that runs longer than the time
// limit (an endless loop, an allocation without end) through the engine's
// interrupt callback: the call fails, its changes to subtitles are rolled
// back, and the caller learns it from TScriptCall::Interrupted().
#include <QString>

namespace orv {

class TScriptEngine {
public:
    // Initialises the library and makes the UI thread's context; true when
    // the engine runs (also when it ran already). False after Shutdown or
    // when the library cannot start.
    static bool Start();
    // Frees the context and shuts the library down. Every plugin object
    // must be gone.
    static void Shutdown();
    static bool Running();

    // The longest one call into a script may take, in milliseconds.
    static void SetTimeLimitMs(int ms);
    static int TimeLimitMs();

    // How many collections the engine has made so far (whole-heap and
    // nursery ones); for measurements.
    struct TGcCounts {
        int Major = 0, Minor = 0;
    };
    static TGcCounts GcCounts();
};

// Starts the engine for the lifetime of the scope, typically main()'s.
class TScriptEngineScope {
public:
    TScriptEngineScope() { TScriptEngine::Start(); }
    ~TScriptEngineScope() { TScriptEngine::Shutdown(); }
    TScriptEngineScope(const TScriptEngineScope&) = delete;
    TScriptEngineScope& operator=(const TScriptEngineScope&) = delete;
};

} // namespace orv
