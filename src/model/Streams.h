#pragma once
// Little-endian binary I/O over QIODevice. Every read checks that the bytes
// it needs remain and throws TStreamReadError otherwise; a string count is
// checked against the remaining bytes before anything is allocated.
#include "model/Errors.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

namespace orv {

void WriteInt(QIODevice& stream, int32_t value);
int32_t ReadInt(QIODevice& stream);
void WriteUInt16(QIODevice& stream, uint16_t value);
uint16_t ReadUInt16(QIODevice& stream);
void WriteUInt32(QIODevice& stream, uint32_t value);
uint32_t ReadUInt32(QIODevice& stream);
// Reads exactly n bytes or throws.
QByteArray ReadBytes(QIODevice& stream, qint64 n);
void WriteBytes(QIODevice& stream, QByteArrayView bytes);

// A 4-byte code-unit count, then that many UTF-16LE code units.
void WriteWideString(QIODevice& stream, QStringView text);
QString ReadWideString(QIODevice& stream);

// Position at which the first occurrence of the bytes begins, from `start`
// (or the current position when start is -1), or -1. The stream position is
// restored afterwards.
qint64 FindInStream(QByteArrayView bytes, QIODevice& stream, qint64 start = -1);
// Same from `from`, examining at most to - from bytes.
qint64 FindInStreamRange(QByteArrayView bytes, QIODevice& stream, qint64 from, qint64 to);

} // namespace orv
