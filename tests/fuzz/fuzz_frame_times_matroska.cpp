// Fuzzes the Matroska frame-time reader over bytes in memory: it must end (true
// or false) without reading outside the bytes, overflowing, or allocating
// from a count the bytes do not hold; false leaves the times untouched.
#include "scenechange/FrameTimeReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orv::TFileReader file(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<int64_t> times{42};
    if (!orv::ReadMatroskaFrameTimes(file, times) && (times.size() != 1 || times[0] != 42))
        std::abort();
    return 0;
}
