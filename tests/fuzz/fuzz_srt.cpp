// Fuzzes the SRT reader: any bytes, any encoding mark.
#include "formats/SRTParser.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orv::TSRTParser parser;
    parser.LoadFromBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int i = 0; i < parser.GetCount(); ++i)
        (void)parser.GetAt(i).Text.size();
    return 0;
}
