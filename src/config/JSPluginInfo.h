#pragma once
// What the configuration remembers of an error-checking plugin: its
// description, enabled flag and typed parameters. The script host fills these
// records from the plugins it loads; the configuration stores them. Plain
// values, copied deeply; used on the user-interface thread.
#include <QString>
#include <cstdint>
#include <vector>

namespace orv {

enum class TJSPluginParamType : uint8_t { Boolean = 1, Integer = 2, Float = 3, String = 4 };

struct TJSPluginParam {
    QString Name; // the property name in the plugin object, begins with "Param"
    TJSPluginParamType ParamType = TJSPluginParamType::Boolean;
    bool BooleanValue = false;
    int IntegerValue = 0;
    double FloatValue = 0.0;
    QString StringValue;
    QString UnitText;
    QString Description;
    bool operator==(const TJSPluginParam&) const = default;
};

struct TJSPluginInfo {
    bool Enabled = true;
    QString Name;
    QString Description;
    QString Message;
    int Color = 0; // 0x00BBGGRR
    std::vector<TJSPluginParam> Params;
    bool operator==(const TJSPluginInfo&) const = default;
};

// A parameter's value as the preferences dialog shows it and as the plugin's
// set-parameter call reads it: Boolean "-1"/"0", Integer in decimal, Float
// with up to 15 significant digits in the user's locale notation, String
// unchanged.
QString ParamValueToText(const TJSPluginParam& param);
// The inverse; false (value unchanged) when the text does not convert.
// Booleans accept any integer (non-zero is true) and "true"/"false" in any
// letter case.
bool ParamValueFromText(TJSPluginParam& param, const QString& text);

} // namespace orv
