#pragma once
// Subtitle text helpers: line separators, tags, word search, splitting.
// Program texts separate lines with CR LF; "|" is a line break in one-line
// forms. Positions are 1-based UTF-16 code unit positions, as the program's
// callers count them.
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QList>

namespace orv {

// Line separators.
QString TextToOneLine(QStringView text);
QString PipeToSpace(QStringView text);
QString PipeToCrLf(QStringView text);
QString CrLfToPipe(QStringView text);
QString CrLfToBr(QStringView text);
// Turns every lone CR or LF (and U+2028) into CR LF; CR LF stays as is.
QString NormalizeLineBreaks(QStringView text);

// Tags: "{\...}" override blocks and "<...>" blocks.
QStringList SplitTags(QStringView text);
QString StripTags(QStringView text);
QString TagsOnly(QStringView text);
QString StripTagsKeepLineBreaks(QStringView text);
QString SsaTagsToHtml(QStringView text);
QString HtmlTagsToSsa(QStringView text);
QString TextUnchanged(QStringView text);

// Word search over UTF-16 code units (upper-cased per code unit when case is
// ignored, so lengths and positions never change).
bool IsWordSeparator(QChar c);
int FindWord(int startPos, QStringView text, QStringView word, bool wholeWord, bool ignoreCase);
int CountWord(QStringView text, QStringView word, bool ignoreCase, bool wholeWord);
int ReversePos(QStringView sub, QStringView text);
int Explode(QStringView separator, QStringView text, QStringList& parts);
int Explode(QByteArrayView separator, QByteArrayView text, QList<QByteArray>& parts);

// Small helpers.
void Constrain(int& value, int min, int max);
int IntBinarySearch(const QList<int>& values, int value, bool nearestBelow);
QByteArray UrlDecode(QByteArrayView text);

} // namespace orv
