// The ".spectrogram" cache as it comes from disk: the header checks, the
// reads of columns and overview columns in and beyond the file, and the
// drawing of pages at zooms that take each of the drawing's paths.
#include "model/Errors.h"
#include "spectrogram/SpectrogramFile.h"
#include "spectrogram/SpectrogramPainter.h"
#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer->open(QIODevice::ReadOnly);
    std::unique_ptr<orv::TSpectrogramReader> reader;
    try {
        reader = std::make_unique<orv::TSpectrogramReader>(std::move(buffer));
    } catch (const orv::TStreamReadError&) {
        return 0;
    }
    const orv::TSpectrogramHeader& h = reader->Header();
    // A header that passed holds exactly its columns and their overview.
    if (uint64_t(size) != uint64_t(orv::SpectrogramHeaderBytes)
                              + (uint64_t(h.Columns) + uint64_t(h.OverviewColumns())) * uint64_t(h.Rows))
        __builtin_trap();
    std::vector<uint8_t> cols(size_t(h.Rows) * 3);
    reader->ReadColumns(-1, 3, cols.data());
    reader->ReadColumns(h.Columns - 1, 3, cols.data());
    reader->ReadOverviewColumns(h.OverviewColumns() - 2, 3, cols.data());
    QImage image(32, 16, QImage::Format_RGB32);
    for (double msPerPixel : {0.5, 10.0, 1000.0, 1e7, 1e12})
        orv::DrawSpectrogram(*reader, image, 0, image.width(), {-5.0, msPerPixel, 2, 12});
    return 0;
}
