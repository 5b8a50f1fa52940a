#include "model/CodePage.h"

#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

namespace {

// Decoding and encoding tables of one single-byte page. A byte the page does
// not define decodes to the code unit of the same value (0x81 in windows-1252
// becomes U+0081), which encodes back to that byte, so such bytes survive a
// load and a save unchanged. Defined bytes win the reverse slots, so a
// character the page really holds always encodes to its own byte.
struct TCodePageTables {
    QByteArray Name;
    char16_t ToWide[256];
    // Code unit -> byte; 0 means "not in the page" except for U+0000 itself.
    uint8_t FromWide[65536];
};

// Decodes one byte with iconv. Returns 1 with the code unit, 0 when the byte
// is not defined (EILSEQ), -1 when the page is not single-byte (the byte
// starts a longer sequence or decodes to more than one code unit).
int DecodeOneByte(iconv_t cd, uint8_t byte, char16_t& out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(byte)};
    char* inPtr = in;
    size_t inLeft = 1;
    char16_t buf[4];
    char* outPtr = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof(buf);
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == static_cast<size_t>(-1)) {
        if (errno == EILSEQ)
            return 0;
        return -1; // EINVAL: an incomplete multi-byte sequence
    }
    // Stateful pages may emit a shift sequence on reset; a single-byte page
    // does not.
    char* flushPtr = outPtr;
    if (iconv(cd, nullptr, nullptr, &flushPtr, &outLeft) == static_cast<size_t>(-1))
        return -1;
    size_t produced = (sizeof(buf) - outLeft) / sizeof(char16_t);
    if (produced == 0)
        return 0;
    if (produced != 1)
        return -1;
    out = buf[0];
    return 1;
}

std::unique_ptr<TCodePageTables> BuildTables(const QByteArray& name)
{
    // "UTF-16LE" keeps the code units in host order on the little-endian
    // machines we build for; "UTF-16" would add a byte-order mark.
    iconv_t cd = iconv_open(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE",
                            name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto t = std::make_unique<TCodePageTables>();
    t->Name = name;
    std::memset(t->FromWide, 0, sizeof(t->FromWide));
    bool defined[256];
    bool ok = true;
    for (int b = 0; b < 256 && ok; ++b) {
        char16_t c = 0;
        int r = DecodeOneByte(cd, static_cast<uint8_t>(b), c);
        if (r < 0) {
            ok = false;
            break;
        }
        defined[b] = r == 1;
        t->ToWide[b] = defined[b] ? c : static_cast<char16_t>(b);
        // Line ends, digits, ":" and "-->" must mean what they mean in ASCII
        // for the readers to work, so only ASCII-compatible pages qualify.
        if (b < 0x80 && (!defined[b] || c != b))
            ok = false;
        // A page that decodes a byte to a surrogate is not a code page.
        if (defined[b] && c >= 0xD800 && c <= 0xDFFF)
            ok = false;
    }
    iconv_close(cd);
    if (!ok)
        return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 255; b >= 0; --b) {
            if (defined[b] != (pass == 0))
                continue;
            char16_t c = t->ToWide[b];
            // Several bytes of a page may decode to the same character; the
            // lowest byte is the one written.
            if (pass == 0 || (t->FromWide[c] == 0 && c != 0))
                t->FromWide[c] = static_cast<uint8_t>(b);
        }
    }
    return t;
}

std::atomic<const TCodePageTables*> GCurrent{nullptr};
std::mutex GSetMutex;
// Every page ever selected stays alive: a converting thread may still hold
// the previous pointer, and there are only a handful of pages.
std::vector<std::unique_ptr<TCodePageTables>>& AllTables()
{
    static std::vector<std::unique_ptr<TCodePageTables>> tables;
    return tables;
}

const TCodePageTables& Current()
{
    const TCodePageTables* t = GCurrent.load(std::memory_order_acquire);
    if (t)
        return *t;
    std::lock_guard<std::mutex> lock(GSetMutex);
    t = GCurrent.load(std::memory_order_acquire);
    if (t)
        return *t;
    auto built = BuildTables("CP1252");
    if (!built) {
        // No iconv data at all: fall back to Latin-1, which is windows-1252
        // apart from 0x80-0x9F.
        built = std::make_unique<TCodePageTables>();
        built->Name = "ISO-8859-1";
        for (int b = 0; b < 256; ++b) {
            built->ToWide[b] = static_cast<char16_t>(b);
        }
        std::memset(built->FromWide, 0, sizeof(built->FromWide));
        for (int b = 0; b < 256; ++b)
            built->FromWide[b] = static_cast<uint8_t>(b);
    }
    t = built.get();
    AllTables().push_back(std::move(built));
    GCurrent.store(t, std::memory_order_release);
    return *t;
}

inline bool Encode(const TCodePageTables& t, char16_t c, uint8_t& out)
{
    uint8_t b = t.FromWide[c];
    if (b == 0 && c != 0)
        return false;
    out = b;
    return true;
}

} // namespace

bool SetAnsiCodePage(const QByteArray& iconvName)
{
    if (iconvName.isEmpty())
        return false;
    auto built = BuildTables(iconvName);
    if (!built)
        return false;
    Current(); // make sure the default exists so the lock below is the only writer
    std::lock_guard<std::mutex> lock(GSetMutex);
    const TCodePageTables* t = built.get();
    AllTables().push_back(std::move(built));
    GCurrent.store(t, std::memory_order_release);
    return true;
}

QByteArray AnsiCodePage()
{
    return Current().Name;
}

QByteArray WideToAnsi(QStringView text)
{
    const TCodePageTables& t = Current();
    QByteArray out;
    out.resize(text.size());
    char* dst = out.data();
    qsizetype n = 0;
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        char16_t c = text[i].unicode();
        uint8_t b;
        if (Encode(t, c, b)) {
            dst[n++] = static_cast<char>(b);
            continue;
        }
        // One "?" per character: a surrogate pair is one character.
        if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        dst[n++] = '?';
    }
    out.truncate(n);
    return out;
}

QString AnsiToWide(QByteArrayView bytes)
{
    const TCodePageTables& t = Current();
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const uint8_t* src = reinterpret_cast<const uint8_t*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = t.ToWide[src[i]];
    return out;
}

bool IsAnsiRepresentable(QStringView text)
{
    const TCodePageTables& t = Current();
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        uint8_t b;
        if (!Encode(t, c, b) || t.ToWide[b] != c)
            return false;
    }
    return true;
}

} // namespace orv
