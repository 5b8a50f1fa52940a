#pragma once
// TMRUList: the recent-projects list, most recent first, at most MaxCount
// entries, stored in the configuration file's "MRUList" section as UTF-8
// bytes ("Recent0".."Recent7"). Paths are compared exactly after being made
// absolute: on Linux two names that differ in letter case are two files.
// The menu is the window's business. UI thread.
#include <QStringList>

namespace orv {

class TIniFile;

class TMRUList {
public:
    static constexpr int MaxCount = 8;

    const QStringList& Items() const { return FItems; }
    void Add(const QString& path);
    QString MostRecent() const { return FItems.isEmpty() ? QString() : FItems.first(); }
    void Clear() { FItems.clear(); }
    // Removes the entries whose file does not exist.
    void ClearDeadEntries();

    // Entries are trimmed (a name that starts or ends with a space loses it,
    // as files of earlier versions expect).
    void LoadFromIni(const TIniFile& ini);
    void SaveToIni(TIniFile& ini) const;

private:
    QStringList FItems;
};

} // namespace orv
