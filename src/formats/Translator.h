#pragma once
// Text rules handed to the subtitle writers: every text a writer writes goes
// through one. The ordinary save copies texts unchanged; "SRT stripped of
// text" empties them; the translation template picks one of the four.
// A translator belongs to whoever made it; DefaultTranslator() is shared.
#include <QString>

namespace orv {

class TTranslator {
public:
    virtual ~TTranslator() = default;
    virtual QString Translate(const QString& source) const = 0;
};

class TTranslatorEmpty : public TTranslator {
public:
    QString Translate(const QString&) const override { return QString(); }
};

class TTranslatorCopyOriginal : public TTranslator {
public:
    QString Translate(const QString& source) const override { return source; }
};

class TTranslatorCopyTagsOnly : public TTranslator {
public:
    QString Translate(const QString& source) const override;
};

class TTranslatorCustomText : public TTranslator {
public:
    explicit TTranslatorCustomText(const QString& customText) : CustomText(customText) {}
    QString Translate(const QString&) const override { return CustomText; }
    const QString CustomText;
};

// The shared copy-original translator, used when a save is given none.
const TTranslator& DefaultTranslator();

} // namespace orv
