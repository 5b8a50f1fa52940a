#pragma once
// The one integer conversion of the program. Accepted: optional leading blanks
// (codes 1-32), an optional sign, then decimal digits, or hexadecimal digits
// after "$" or "0x"/"0X". Trailing characters of any kind, an empty text and
// values outside the signed 32-bit range are "not an integer".
#include <QString>
#include <optional>

namespace orv {

std::optional<int> TryStrToInt(QStringView text);
std::optional<int> TryStrToInt(QByteArrayView text);
inline int StrToIntDef(QStringView text, int def) { return TryStrToInt(text).value_or(def); }
inline int StrToIntDef(QByteArrayView text, int def) { return TryStrToInt(text).value_or(def); }

} // namespace orv
