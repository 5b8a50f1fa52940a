#pragma once
// Private to src/scripting: the SpiderMonkey side of the script host. Only
// the .cpp files of this folder include it, so nothing else compiles the
// engine's headers.
//
// One JSContext serves the UI thread; every plugin object and the general
// script have a global of their own (a realm). Slot 0 of each global holds
// its TRealm, which leads back to the plugin and holds the realm's views of
// the shared host objects.
#include "scripting/JavaScriptPlugin.h"

#include <jsapi.h>
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/String.h>
#include <js/Warnings.h>

#include <QString>
#include <array>
#include <optional>

namespace orv {

class TSubtitleRange;
class TSubtitleRangeJSWrapper;

namespace js {

// The context of the UI thread, null while the engine is not running.
JSContext* Context();
// The global whose zone every script global joins.
JSObject* ZoneAnchor();

// The script strings of subtitle texts, made once per text and shared by
// every global (they are in one zone). position: where the subtitle
// probably is in the list, -1 when not known. Forget null: every subtitle;
// `all` also drops the strings' storage (at shutdown).
JSString* CachedText(JSContext* cx, const TSubtitleRange& subtitle, bool stripped, int position);
void ForgetCachedTexts(const TSubtitleRange* subtitle, bool all = false);

// Text between QString and the engine, as UTF-16 code units both ways.
JSString* NewString(JSContext* cx, QStringView text);
QString StringChars(JSContext* cx, JSString* str);
// ToString of any value; false with the exception pending when that throws.
bool ValueToText(JSContext* cx, JS::HandleValue v, QString& out);
// A number argument as a 32-bit integer: integral values as they are,
// others truncated toward zero and held to the int range; NaN gives 0.
bool ValueToInt(JSContext* cx, JS::HandleValue v, int& out);

using TErrorInfo = TScriptErrorReport;
TErrorInfo InfoFromReport(JSErrorReport* report, const QString& message);
// Takes the pending exception, if any, and describes it. Empty message
// when nothing is pending (an interrupted script).
std::optional<TErrorInfo> TakePendingError(JSContext* cx);
// The script location that called the running native.
TErrorInfo CallerInfo(JSContext* cx, const QString& message);

// The realm of one plugin object or of the general script.
struct TRealm {
    explicit TRealm(JSContext* cx);
    TBaseJavascriptPlugin* Plugin = nullptr;
    JS::PersistentRooted<JSObject*> Global;
    // The realm's views of the shared host objects.
    JS::PersistentRooted<JSObject*> Core;
    JS::PersistentRooted<JSObject*> SceneChange;
    JS::PersistentRooted<JSObject*> SubtitlePrototype;
    std::array<JS::PersistentRooted<JSObject*>, 10> Pool;
    // The wrappers this realm owns (its plugin's three) and their objects.
    JS::PersistentRooted<JSObject*> PluginObject;
};

// The realm whose code is running, or null.
TRealm* CurrentRealm(JSContext* cx);

// Host objects, made in the current realm.
JSObject* NewSubtitleObject(JSContext* cx, TRealm& realm, TSubtitleRangeJSWrapper* wrapper);
bool DefineCoreObjects(JSContext* cx, TRealm& realm);
bool DefineSceneChange(JSContext* cx, TRealm& realm);
// Cuts the tie between a script object and its wrapper (the wrapper goes).
void DetachSubtitleObject(JSObject* obj);

// Reports a wrong argument count in the script's log
// (file and line of the caller) without throwing; the native then returns
// undefined.
bool ReportArity(JSContext* cx, const JS::CallArgs& args, unsigned expected);

// Native argument helpers (the argument's own conversion rules).
bool ArgText(JSContext* cx, const JS::CallArgs& args, unsigned i, QString& out);
bool ArgInt(JSContext* cx, const JS::CallArgs& args, unsigned i, int& out);

} // namespace js
} // namespace orv
