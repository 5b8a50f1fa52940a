// The script side of the host objects: one JSClass per kind, a reserved slot
// with the C++ object where there is one, accessors and methods on a
// prototype made once per realm. Assigning a property the object does not
// have throws; a method called with the wrong number of arguments is
// logged with the caller's file and line and yields undefined.
#include "model/IntConv.h"
#include "model/TextUtils.h"
#include "scripting/JSSupport.h"
#include "scenechange/SceneChangeWrapper.h"
#include "scripting/ScriptObjects.h"

#include <js/GCVector.h>
#include <unordered_map>
#include <vector>

namespace orv::js {

namespace {

// The engine calls this hook when a property is about to be added to the object itself. Assigning
// a known name such as Start runs the setter found on the prototype and adds nothing, so only
// unknown names arrive here. Element keys come as integers, so obj[3] = 1 is reported as property
// 3.
bool RefuseNewProperty(JSContext* cx, JS::HandleObject, JS::HandleId id, JS::HandleValue)
{
    QString name;
    if (id.isString())
        name = StringChars(cx, id.toString());
    else if (id.isInt())
        name = QString::number(id.toInt());
    else
        name = QStringLiteral("(symbol)");
    // The pending exception together with the false result is what makes the assignment throw;
    // false alone would end the script without a catchable error.
    JS_ReportErrorUTF8(cx, "Can't set none existing property %s on a native object.", name.toUtf8().constData());
    return false;
}

// The first entry is the add-property hook. It sits on the host objects' classes and not on their
// prototypes, which are plain objects, so members can be defined there without being refused.
constexpr JSClassOps HostOps = {RefuseNewProperty, nullptr, nullptr, nullptr, nullptr,
                                nullptr,           nullptr, nullptr, nullptr, nullptr};
// The address of this class is also the type test: WrapperOf and DetachSubtitleObject compare
// against it before they touch slot 0.
const JSClass SubtitleClass = {"TSubtitleRange", JSCLASS_HAS_RESERVED_SLOTS(1), &HostOps, nullptr, nullptr, nullptr};
// No reserved slot here or in the scene change class: their natives reach the C++ side through
// ORVCore() and ScriptSceneChanges() and do not look at `this`.
const JSClass CoreClass = {"TORVCoreWrapper", 0, &HostOps, nullptr, nullptr, nullptr};
const JSClass SceneChangeClass = {"TSceneChangeWrapper", 0, &HostOps, nullptr, nullptr, nullptr};

// Turns a script value into its C++ wrapper, or null for a primitive, an object of another class
// or a subtitle object that has been detached. Callers must handle null, since a script can apply
// an accessor to a foreign `this` or pass anything as an argument.
TSubtitleRangeJSWrapper* WrapperOf(const JS::Value& v)
{
    if (!v.isObject())
        return nullptr;
    JSObject* obj = &v.toObject();
    // Must come before the slot is read: an object of another class may have no slot 0, or
    // something else in it.
    if (JS::GetClass(obj) != &SubtitleClass)
        return nullptr;
    // The "Maybe" form gives null for an undefined slot, which is the state DetachSubtitleObject
    // leaves behind.
    return JS::GetMaybePtrFromReservedSlot<TSubtitleRangeJSWrapper>(obj, 0);
}

// --- subtitle objects

bool GetIndex(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TSubtitleRangeJSWrapper* w = WrapperOf(args.thisv());
    // -1 stands for "no subtitle", as 0 is a valid index; the two time getters below fall back to
    // 0 instead.
    args.rval().setInt32(w ? w->Index() : -1);
    return true;
}

bool GetStart(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TSubtitleRangeJSWrapper* w = WrapperOf(args.thisv());
    args.rval().setInt32(w ? w->Start() : 0);
    return true;
}

bool GetStop(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TSubtitleRangeJSWrapper* w = WrapperOf(args.thisv());
    args.rval().setInt32(w ? w->Stop() : 0);
    return true;
}

// Returns a text that does not go through the cache. An empty one uses the engine's shared empty
// string and needs no allocation; otherwise a failed allocation is passed on as false.
bool ReturnText(JSContext* cx, const JS::CallArgs& args, const QString& text)
{
    if (text.isEmpty()) {
        args.rval().setString(JS_GetEmptyString(cx));
        return true;
    }
    JSString* s = NewString(cx, text);
    if (!s)
        return false;
    args.rval().setString(s);
    return true;
}

// Serves both Text and StrippedText; the flag picks which of the two strings of a cache entry is
// wanted. Repeated reads of an unchanged text give the same engine string and convert nothing.
template <bool Stripped>
bool GetText(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TSubtitleRangeJSWrapper* w = WrapperOf(args.thisv());
    // A wrapper can exist without a subtitle behind it, so both are tested before Range() is
    // dereferenced.
    if (!w || !w->Range())
        return ReturnText(cx, args, QString());
    // The hint selects the cache entry: a usable position goes to the vector, a negative or very
    // large one to the map keyed by subtitle.
    JSString* s = CachedText(cx, *w->Range(), Stripped, w->IndexHint());
    if (!s)
        return false;
    args.rval().setString(s);
    return true;
}

// Setter for both times, with the wrapper's member function as the template argument. The value is
// converted first, so a failed conversion leaves the subtitle untouched.
template <void (TSubtitleRangeJSWrapper::*Set)(int)>
bool SetTime(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    int value = 0;
    if (!ValueToInt(cx, args.get(0), value))
        return false;
    if (TSubtitleRangeJSWrapper* w = WrapperOf(args.thisv()))
        (w->*Set)(value);
    return true;
}

// Also the setter of StrippedText: assigning that property does exactly what assigning Text does,
// and no tags of the old text are merged back in.
bool SetText(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    QString value;
    if (!ValueToText(cx, args.get(0), value))
        return false;
    if (TSubtitleRangeJSWrapper* w = WrapperOf(args.thisv()))
        w->SetText(value);
    return true;
}

// Index has a getter only, so a script cannot move a subtitle by assigning to it.
const JSPropertySpec SubtitleProperties[] = {
    JS_PSG("Index", GetIndex, JSPROP_ENUMERATE),
    JS_PSGS("Start", GetStart, SetTime<&TSubtitleRangeJSWrapper::SetStart>, JSPROP_ENUMERATE),
    JS_PSGS("Stop", GetStop, SetTime<&TSubtitleRangeJSWrapper::SetStop>, JSPROP_ENUMERATE),
    JS_PSGS("Text", GetText<false>, SetText, JSPROP_ENUMERATE),
    JS_PSGS("StrippedText", GetText<true>, SetText, JSPROP_ENUMERATE),
    JS_PS_END,
};

// --- ORVCore

TORVCoreEngineIntf* Engine()
{
    // Can be null. The natives below test it at each use and then yield 0 or null, or do nothing,
    // but they still check and convert their arguments first.
    return ORVCore().Engine;
}

// The field is chosen at compile time and read at each access, so a script sees the current value
// and not the one from when its realm was made.
template <int TORVCoreWrapper::*Field>
bool GetCoreInt(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setInt32(ORVCore().*Field);
    return true;
}

// Exactly `n` arguments, else the arity report and undefined.
#define ORV_ARGS(n)                                   \
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp); \
    if (args.length() != (n))                         \
        return ReportArity(cx, args, (n));            \
    args.rval().setUndefined()

// Hands a subtitle to the script without creating an object: a pool wrapper is pointed at it, and
// this realm's object for that wrapper is returned. Wrappers are reused, so an object the script
// has kept shows another subtitle once its wrapper is taken again.
bool ReturnSubtitle(JSContext* cx, const JS::CallArgs& args, TSubtitleRange* sub, int position)
{
    TRealm* realm = CurrentRealm(cx);
    // Leaves before a wrapper is taken. Callers may therefore pass a meaningless position along
    // with a null subtitle, as GetNext does.
    if (!sub || !realm) {
        args.rval().setNull();
        return true;
    }
    // The pool index is common to both sides: DefineCoreObjects stores the object for
    // WrapperPool[i] at Pool[i].
    const int i = ORVCore().TakePoolWrapper(sub, position);
    args.rval().setObjectOrNull(realm->Pool[size_t(i)].get());
    return true;
}

// The position of a subtitle argument; -1 for null or anything else.
int PositionOf(const JS::Value& v)
{
    TSubtitleRangeJSWrapper* w = WrapperOf(v);
    return w ? w->Position() : -1;
}

// Fills the caller's vector and returns a reference to it, valid as long as that vector. Without
// an engine the vector is emptied.
const std::vector<int>& SelectedRows(std::vector<int>& storage)
{
    storage = Engine() ? Engine()->SelectedRows() : std::vector<int>();
    return storage;
}

bool RegisterJavascriptAction(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(3);
    QString name, caption, shortcut;
    if (!ArgText(cx, args, 0, name) || !ArgText(cx, args, 1, caption) || !ArgText(cx, args, 2, shortcut))
        return false;
    if (Engine())
        Engine()->RegisterJavascriptAction(name, caption, shortcut);
    return true;
}

bool GetSubCount(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    args.rval().setInt32(Engine() ? Engine()->GetSubCount() : 0);
    return true;
}

bool GetSubAt(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    int index = 0;
    if (!ArgInt(cx, args, 0, index))
        return false;
    // The index doubles as the wrapper's position, which GetNext and GetPrevious later start from.
    return ReturnSubtitle(cx, args, Engine() ? Engine()->GetAt(index) : nullptr, index);
}

bool GetFirst(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    return ReturnSubtitle(cx, args, Engine() ? Engine()->GetAt(0) : nullptr, 0);
}

// Steps by position: from a subtitle at 4 it asks for 5. The p >= 0 test matters because an
// argument that is not a subtitle gives -1, and -1 + 1 would return the first subtitle instead of
// null.
bool GetNext(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    const int p = PositionOf(args[0]);
    return ReturnSubtitle(cx, args, p >= 0 && Engine() ? Engine()->GetAt(p + 1) : nullptr, p + 1);
}

// Needs p > 0, not p >= 0: the subtitle at 0 has no predecessor and must not lead to a request for
// -1.
bool GetPrevious(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    const int p = PositionOf(args[0]);
    return ReturnSubtitle(cx, args, p > 0 && Engine() ? Engine()->GetAt(p - 1) : nullptr, p - 1);
}

bool GetSelectedCount(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    std::vector<int> rows;
    args.rval().setInt32(int(SelectedRows(rows).size()));
    return true;
}

bool GetFirstSelected(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    std::vector<int> rows;
    SelectedRows(rows);
    // The front row is the first selected one only if the rows are in ascending order, which
    // GetNextSelected relies on too.
    const int p = rows.empty() ? -1 : rows.front();
    return ReturnSubtitle(cx, args, p >= 0 && Engine() ? Engine()->GetAt(p) : nullptr, p);
}

// Finds the first selected row after the argument's position; the argument itself need not be
// selected. With rows 2, 5, 9: from 5 it gives 9, from 3 it gives 5, and from 9 it gives null,
// which ends a script's loop.
bool GetNextSelected(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    const int from = PositionOf(args[0]);
    if (from < 0)
        return ReturnSubtitle(cx, args, nullptr, -1);
    std::vector<int> rows;
    SelectedRows(rows);
    // A binary search, so the rows must be ascending. upper_bound skips a row equal to `from`;
    // lower_bound would return the same subtitle again and the loop would not end.
    const auto it = std::upper_bound(rows.begin(), rows.end(), from);
    const int p = it == rows.end() ? -1 : *it;
    return ReturnSubtitle(cx, args, p >= 0 && Engine() ? Engine()->GetAt(p) : nullptr, p);
}

bool GetPluginParamValue(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(2);
    QString section, key;
    if (!ArgText(cx, args, 0, section) || !ArgText(cx, args, 1, key))
        return false;
    args.rval().setInt32(Engine() ? Engine()->GetPluginParamValue(section, key) : 0);
    return true;
}

bool SetPluginParamValue(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(3);
    QString section, key;
    int value = 0;
    if (!ArgText(cx, args, 0, section) || !ArgText(cx, args, 1, key) || !ArgInt(cx, args, 2, value))
        return false;
    if (Engine())
        Engine()->SetPluginParamValue(section, key, value);
    return true;
}

// One native for the menu methods that take just a caption; the table below supplies the engine
// member to call.
template <void (TORVCoreEngineIntf::*Menu)(const QString&)>
bool MenuCall(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    QString caption;
    if (!ArgText(cx, args, 0, caption))
        return false;
    if (Engine())
        (Engine()->*Menu)(caption);
    return true;
}

// One native for the engine queries that take no argument and return an integer, 0 when there is
// no engine.
template <int (TORVCoreEngineIntf::*Get)()>
bool IntCall(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    args.rval().setInt32(Engine() ? (Engine()->*Get)() : 0);
    return true;
}

bool SetSubColor(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(3);
    int first = 0, last = 0;
    QString colour;
    if (!ArgInt(cx, args, 0, first) || !ArgInt(cx, args, 1, last) || !ArgText(cx, args, 2, colour))
        return false;
    // A colour that is not an integer marks nothing.
    const std::optional<int> c = TryStrToInt(QStringView(colour));
    // The cast keeps the bits of a negative number: -1 becomes 0xFFFFFFFF. A text that did not
    // parse raises no exception; the call just returns undefined.
    if (c && Engine())
        Engine()->SetSubColor(first, last, uint32_t(*c));
    return true;
}

bool ResetSubColor(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    if (Engine())
        Engine()->ResetSubColor();
    return true;
}

bool SetSubIcon(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(2);
    int index = 0, icon = 0;
    if (!ArgInt(cx, args, 0, index) || !ArgInt(cx, args, 1, icon))
        return false;
    if (Engine())
        Engine()->SetSubIcon(index, icon);
    return true;
}

bool MeasureStringWidth(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(4);
    QString font, text;
    int size = 0;
    if (!ArgText(cx, args, 0, font) || !ArgInt(cx, args, 1, size) || !ArgText(cx, args, 2, text))
        return false;
    // Truthiness, not a strict boolean: 0 and "" mean not bold, while the string "false" means
    // bold.
    const bool bold = JS::ToBoolean(args[3]);
    // Only the first 31 characters of the font name reach the engine.
    args.rval().setInt32(Engine() ? Engine()->MeasureStringWidth(font.left(31), size, text, bold) : 0);
    return true;
}

const JSPropertySpec CoreProperties[] = {
    JS_PSG("INDEX_COL_IDX", GetCoreInt<&TORVCoreWrapper::INDEX_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("START_COL_IDX", GetCoreInt<&TORVCoreWrapper::START_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("STOP_COL_IDX", GetCoreInt<&TORVCoreWrapper::STOP_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("STYLE_COL_IDX", GetCoreInt<&TORVCoreWrapper::STYLE_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("TEXT_COL_IDX", GetCoreInt<&TORVCoreWrapper::TEXT_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("VO_COL_IDX", GetCoreInt<&TORVCoreWrapper::VO_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("LAST_CORE_COL_IDX", GetCoreInt<&TORVCoreWrapper::LAST_CORE_COL_IDX>, JSPROP_ENUMERATE),
    JS_PSG("CpsTarget", GetCoreInt<&TORVCoreWrapper::CpsTarget>, JSPROP_ENUMERATE),
    JS_PSG("MinimumDuration", GetCoreInt<&TORVCoreWrapper::MinimumDuration>, JSPROP_ENUMERATE),
    JS_PSG("MaximumDuration", GetCoreInt<&TORVCoreWrapper::MaximumDuration>, JSPROP_ENUMERATE),
    JS_PSG("MinimumBlank", GetCoreInt<&TORVCoreWrapper::MinimumBlank>, JSPROP_ENUMERATE),
    JS_PSG("VideoWidth", GetCoreInt<&TORVCoreWrapper::VideoWidth>, JSPROP_ENUMERATE),
    JS_PSG("VideoHeight", GetCoreInt<&TORVCoreWrapper::VideoHeight>, JSPROP_ENUMERATE),
    JS_PS_END,
};

// The number after each native only sets the function's `length` in the script. The count is
// enforced by ORV_ARGS inside the native, so the two must be changed together.
const JSFunctionSpec CoreMethods[] = {
    JS_FN("RegisterJavascriptAction", RegisterJavascriptAction, 3, 0),
    JS_FN("GetSubCount", GetSubCount, 0, 0),
    JS_FN("GetSubAt", GetSubAt, 1, 0),
    JS_FN("GetFirst", GetFirst, 0, 0),
    JS_FN("GetNext", GetNext, 1, 0),
    JS_FN("GetPrevious", GetPrevious, 1, 0),
    JS_FN("GetSelectedCount", GetSelectedCount, 0, 0),
    JS_FN("GetFirstSelected", GetFirstSelected, 0, 0),
    JS_FN("GetNextSelected", GetNextSelected, 1, 0),
    JS_FN("GetPluginParamValue", GetPluginParamValue, 2, 0),
    JS_FN("SetPluginParamValue", SetPluginParamValue, 3, 0),
    JS_FN("DisableJavascriptItemMenu", MenuCall<&TORVCoreEngineIntf::DisableJavascriptItemMenu>, 1, 0),
    JS_FN("EnableJavascriptItemMenu", MenuCall<&TORVCoreEngineIntf::EnableJavascriptItemMenu>, 1, 0),
    JS_FN("InsertBreakBeforeJavascriptMenuItem", MenuCall<&TORVCoreEngineIntf::InsertBreakBeforeJavascriptMenuItem>,
          1, 0),
    JS_FN("InsertBreakAfterJavascriptMenuItem", MenuCall<&TORVCoreEngineIntf::InsertBreakAfterJavascriptMenuItem>, 1,
          0),
    JS_FN("GetCursorPosition", IntCall<&TORVCoreEngineIntf::GetCursorPosition>, 0, 0),
    JS_FN("SetSubColor", SetSubColor, 3, 0),
    JS_FN("ResetSubColor", ResetSubColor, 0, 0),
    JS_FN("SetSubIcon", SetSubIcon, 2, 0),
    JS_FN("MeasureStringWidth", MeasureStringWidth, 4, 0),
    JS_FN("GetTextSelectionStart", IntCall<&TORVCoreEngineIntf::GetTextSelectionStart>, 0, 0),
    JS_FN("GetTextSelectionLength", IntCall<&TORVCoreEngineIntf::GetTextSelectionLength>, 0, 0),
    JS_FN("GetAudioCursorPosition", IntCall<&TORVCoreEngineIntf::GetAudioCursorPosition>, 0, 0),
    JS_FS_END,
};

// --- SceneChange

template <int (TSceneChangeWrapper::*Get)() const>
bool GetSceneInt(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setInt32((ScriptSceneChanges().*Get)());
    return true;
}

// Yields the number 1 or 0, so a script comparing it with === true gets false; Contains, in
// contrast, returns a real boolean.
bool GetSceneVisible(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setInt32(ScriptSceneChanges().Visible() ? 1 : 0);
    return true;
}

bool SceneGetCount(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(0);
    args.rval().setInt32(ScriptSceneChanges().GetCount());
    return true;
}

// Reads the list by index and gives -1 outside it, negative indexes included: with three scene
// changes, 0 to 2 are valid and 3 gives -1.
bool SceneGetAt(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    int index = 0;
    if (!ArgInt(cx, args, 0, index))
        return false;
    const std::vector<int>& times = ScriptSceneChanges().GetSceneChanges();
    args.rval().setInt32(index >= 0 && index < int(times.size()) ? times[size_t(index)] : -1);
    return true;
}

// Shared by GetNext and GetPrevious, which here take a time and return an int, unlike the ORVCore
// methods of the same names that take and return subtitles.
template <int (TSceneChangeWrapper::*Get)(int) const>
bool SceneTimeCall(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(1);
    int value = 0;
    if (!ArgInt(cx, args, 0, value))
        return false;
    args.rval().setInt32((ScriptSceneChanges().*Get)(value));
    return true;
}

bool SceneContains(JSContext* cx, unsigned argc, JS::Value* vp)
{
    ORV_ARGS(2);
    int start = 0, stop = 0;
    if (!ArgInt(cx, args, 0, start) || !ArgInt(cx, args, 1, stop))
        return false;
    args.rval().setBoolean(ScriptSceneChanges().Contains(start, stop));
    return true;
}

#undef ORV_ARGS

const JSPropertySpec SceneProperties[] = {
    JS_PSG("StartOffset", GetSceneInt<&TSceneChangeWrapper::StartOffset>, JSPROP_ENUMERATE),
    JS_PSG("StopOffset", GetSceneInt<&TSceneChangeWrapper::StopOffset>, JSPROP_ENUMERATE),
    JS_PSG("FilterOffset", GetSceneInt<&TSceneChangeWrapper::FilterOffset>, JSPROP_ENUMERATE),
    JS_PSG("Visible", GetSceneVisible, JSPROP_ENUMERATE),
    JS_PS_END,
};

const JSFunctionSpec SceneMethods[] = {
    JS_FN("GetCount", SceneGetCount, 0, 0),
    JS_FN("GetAt", SceneGetAt, 1, 0),
    JS_FN("GetNext", SceneTimeCall<&TSceneChangeWrapper::GetNext>, 1, 0),
    JS_FN("GetPrevious", SceneTimeCall<&TSceneChangeWrapper::GetPrevious>, 1, 0),
    JS_FN("Contains", SceneContains, 2, 0),
    JS_FS_END,
};

// Builds an object whose members live on a new plain prototype. Defining them on the object itself
// would trigger RefuseNewProperty. The result is returned unrooted, so the caller must root it
// before anything else allocates. Null means that one of the steps failed.
JSObject* NewHostObject(JSContext* cx, const JSClass* cls, const JSPropertySpec* props, const JSFunctionSpec* methods)
{
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    if (!proto || !JS_DefineProperties(cx, proto, props) || (methods && !JS_DefineFunctions(cx, proto, methods)))
        return nullptr;
    return JS_NewObjectWithGivenProto(cx, cls, proto);
}

// --- the text cache

struct TTextEntry {
    QString Source; // keeps the text's data alive while the entry holds it
    QString Stripped;
    bool Valid = false;
    bool HasStripped = false;
    // -1 means not made yet. These are indexes into a list shared by all entries, so emptying that
    // list requires dropping the entries as well.
    int Text = -1, StrippedText = -1; // slots in Strings
};

// Entries by the subtitle's position (a check goes through the list in
// order, so they are read one after the other), and by subtitle for a
// wrapper that does not know its position. An entry is good for any
// subtitle whose text has its data: while the entry keeps that data alive,
// no other text can have it, so the same address and length means the same
// text (a static literal has no share count to test).
struct TTextCache {
    std::vector<TTextEntry> ByPosition;
    std::unordered_map<const TSubtitleRange*, TTextEntry> BySubtitle;
    // A persistent root, because the strings must survive garbage collection between calls, when
    // no stack root holds them.
    std::unique_ptr<JS::PersistentRooted<JS::GCVector<JSString*, 0, ::js::SystemAllocPolicy>>> Strings;
};

// Positions beyond this go by subtitle.
constexpr int MaxCachedPosition = 1 << 22;

TTextCache& Texts()
{
    // Never destroyed (see ORVCore()); its strings go at the engine's shutdown.
    static auto& cache = *new TTextCache;
    return cache;
}

} // namespace

// Finds the entry, renews it if the text has changed, and makes the wanted string at most once per
// text. Null means failure. An entry has at most two live strings, so a list longer than four per
// entry is more than half stale and the cache is emptied. The floor of 1000 avoids this for short
// lists: 300 entries allow 4000 strings, 5000 entries allow 20000.
JSString* CachedText(JSContext* cx, const TSubtitleRange& subtitle, bool stripped, int position)
{
    TTextCache& c = Texts();
    // Created on first use because the root needs a context, and again after ForgetCachedTexts has
    // released it.
    if (!c.Strings)
        c.Strings = std::make_unique<JS::PersistentRooted<JS::GCVector<JSString*, 0, ::js::SystemAllocPolicy>>>(cx);
    // Texts replaced more often than their subtitles: start again.
    if (c.Strings->length() > 4 * std::max<size_t>(1000, c.ByPosition.size() + c.BySubtitle.size()))
        ForgetCachedTexts(nullptr);
    // Chosen only after the trimming above, which empties both containers and would leave an
    // earlier pointer dangling.
    TTextEntry* entry;
    // The upper bound keeps one huge position from growing the vector to that size.
    if (position >= 0 && position < MaxCachedPosition) {
        // Grows up to the position asked for: a first read at 10 makes 11 entries, of which the
        // first ten stay invalid until they are read.
        if (size_t(position) >= c.ByPosition.size())
            c.ByPosition.resize(size_t(position) + 1);
        entry = &c.ByPosition[size_t(position)];
    } else {
        entry = &c.BySubtitle[&subtitle];
    }
    TTextEntry& e = *entry;
    // No characters are compared. Because the entry shares the text's data, an edit makes QString
    // detach to new data, and the changed address shows here. It also catches a position that now
    // belongs to another subtitle after an insertion or deletion.
    if (!e.Valid || e.Source.constData() != subtitle.Text.constData() || e.Source.size() != subtitle.Text.size()) {
        // Resets both slots to -1, so that strings of the old text are not returned for the new
        // one. The old strings stay in the list until it is next emptied.
        e = TTextEntry();
        e.Source = subtitle.Text;
        e.Valid = true;
    }
    int& slot = stripped ? e.StrippedText : e.Text;
    if (slot >= 0)
        return (*c.Strings)[size_t(slot)];
    // The flag matters when an earlier attempt stripped the text but failed to make or store its
    // string; the stripping is then not repeated.
    if (stripped && !e.HasStripped) {
        e.Stripped = StripTags(e.Source);
        e.HasStripped = true;
    }
    const QString& text = stripped ? e.Stripped : e.Source;
    JSString* s = text.isEmpty() ? JS_GetEmptyString(cx) : NewString(cx, text);
    // The slot is set only after the append has succeeded, so a failure leaves it at -1 and the
    // next read tries again.
    if (!s || !c.Strings->append(s))
        return nullptr;
    slot = int(c.Strings->length() - 1);
    return s;
}

// With a subtitle, drops just its entry in the map. With null, drops all entries, and `all`
// decides whether the memory and the persistent root are released too or kept for refilling.
void ForgetCachedTexts(const TSubtitleRange* subtitle, bool all)
{
    TTextCache& c = Texts();
    if (subtitle) {
        // Entries by position need nothing: they hold their text's data.
        c.BySubtitle.erase(subtitle);
        return;
    }
    // Entries and strings must go together: an entry left behind would index into an emptied list.
    c.ByPosition.clear();
    c.BySubtitle.clear();
    if (all) {
        c.ByPosition.shrink_to_fit();
        // Destroys the root itself, which has to happen while the engine still exists.
        c.Strings.reset();
    } else if (c.Strings) {
        c.Strings->clear();
    }
}

// Makes the script object for one wrapper. The first call in a realm also builds the prototype
// with the accessors, which later calls share. The wrapper is not owned: it must outlive the
// object or be detached from it.
JSObject* NewSubtitleObject(JSContext* cx, TRealm& realm, TSubtitleRangeJSWrapper* wrapper)
{
    if (!realm.SubtitlePrototype) {
        JS::RootedObject proto(cx, JS_NewPlainObject(cx));
        if (!proto || !JS_DefineProperties(cx, proto, SubtitleProperties))
            return nullptr;
        realm.SubtitlePrototype = proto;
    }
    JS::RootedObject proto(cx, realm.SubtitlePrototype);
    JSObject* obj = JS_NewObjectWithGivenProto(cx, &SubtitleClass, proto);
    // The garbage collector does not follow a private value, so this pointer neither keeps the
    // wrapper alive nor is cleared when it is freed.
    if (obj)
        JS::SetReservedSlot(obj, 0, JS::PrivateValue(wrapper));
    return obj;
}

// For use before a wrapper is freed while the script may still hold its object. Afterwards the
// getters give -1, 0 or an empty text and the setters do nothing. Null and objects of other
// classes are ignored.
void DetachSubtitleObject(JSObject* obj)
{
    if (obj && JS::GetClass(obj) == &SubtitleClass)
        JS::SetReservedSlot(obj, 0, JS::UndefinedValue());
}

// Defines ORVCore and one object per pool wrapper in the realm's global. The wrappers are shared
// by the realms, while each realm has its own objects for them. It stops at the first failure and
// leaves what was already defined in place.
bool DefineCoreObjects(JSContext* cx, TRealm& realm)
{
    JS::RootedObject core(cx, NewHostObject(cx, &CoreClass, CoreProperties, CoreMethods));
    if (!core || !JS_DefineProperty(cx, realm.Global, "ORVCore", core, JSPROP_READONLY | JSPROP_PERMANENT))
        return false;
    realm.Core = core;
    for (int i = 0; i < TORVCoreWrapper::PoolSize; ++i) {
        JS::RootedObject obj(cx, NewSubtitleObject(cx, realm, &ORVCore().WrapperPool[size_t(i)]));
        // The brackets are part of one property name, not an array access: a script reaches the
        // first object as globalThis["__FSubRangeWrapperPool[0]"].
        const QByteArray name = QStringLiteral("__FSubRangeWrapperPool[%1]").arg(i).toLatin1();
        if (!obj || !JS_DefineProperty(cx, realm.Global, name.constData(), obj, JSPROP_READONLY | JSPROP_PERMANENT))
            return false;
        // Must use the same index as the wrapper above, since ReturnSubtitle looks the object up
        // by it.
        realm.Pool[size_t(i)] = obj;
    }
    return true;
}

// Can be called repeatedly for a realm: once the object exists it reports success and defines
// nothing, as the property is permanent and read-only.
bool DefineSceneChange(JSContext* cx, TRealm& realm)
{
    if (realm.SceneChange)
        return true;
    JS::RootedObject scenes(cx, NewHostObject(cx, &SceneChangeClass, SceneProperties, SceneMethods));
    if (!scenes || !JS_DefineProperty(cx, realm.Global, "SceneChange", scenes, JSPROP_READONLY | JSPROP_PERMANENT))
        return false;
    // Stored only after the property is defined, so a failed attempt does not count as done.
    realm.SceneChange = scenes;
    return true;
}

} // namespace orv::js
