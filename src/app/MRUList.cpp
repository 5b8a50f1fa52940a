/*
 * Keeps the recent list unique and capped by moving a path added again to the front, and maps each
 * list position to one numbered key when loading and saving.
 */
#include "app/MRUList.h"

#include "config/IniFile.h"

#include <QFileInfo>

namespace orv {

void TMRUList::Add(const QString& path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    FItems.removeAll(abs);
    FItems.prepend(abs);
    while (FItems.size() > MaxCount)
        FItems.removeLast();
}

void TMRUList::ClearDeadEntries()
{
    for (qsizetype i = FItems.size() - 1; i >= 0; --i)
        if (!QFileInfo::exists(FItems[i]))
            FItems.removeAt(i);
}

void TMRUList::LoadFromIni(const TIniFile& ini)
{
    FItems.clear();
    for (int i = 0; i < MaxCount; ++i) {
        const QString item = ini.ReadUtf8String(u"MRUList", QStringLiteral("Recent%1").arg(i), QString()).trimmed();
        if (!item.isEmpty())
            FItems.append(item);
    }
}

void TMRUList::SaveToIni(TIniFile& ini) const
{
    // Every slot is written: with three entries, Recent3 to Recent7 become empty, so dropped paths
    // don't return on loading.
    for (int i = 0; i < MaxCount; ++i)
        ini.WriteUtf8String(u"MRUList", QStringLiteral("Recent%1").arg(i), i < FItems.size() ? FItems[i] : QString());
}

} // namespace orv
