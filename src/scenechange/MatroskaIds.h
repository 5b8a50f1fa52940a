/*
 * Plain constants that both readers compare with IDs assembled from the file, most significant
 * byte first, without stripping the length marker.
 */
#pragma once
// The Matroska/WebM element IDs the two readers of this folder look for (the
// keyframe reader and the frame-time walk), with their marker bits.
#include <cstdint>

namespace orv::mkv {

// The first set bit gives the stored length: 0x1A starts with 0001, so this ID takes four bytes.
constexpr uint32_t IdEbml = 0x1A45DFA3;
constexpr uint32_t IdSegment = 0x18538067;
constexpr uint32_t IdCluster = 0x1F43B675;
constexpr uint32_t IdInfo = 0x1549A966;
constexpr uint32_t IdSeekHead = 0x114D9B74;
constexpr uint32_t IdTracks = 0x1654AE6B;
constexpr uint32_t IdChapters = 0x1043A770;
constexpr uint32_t IdAttachments = 0x1941A469;
constexpr uint32_t IdTags = 0x1254C367;
constexpr uint32_t IdCues = 0x1C53BB6B;
// 0x42 starts with 01, hence two bytes; the one-byte IDs below, such as 0xA3, have the top bit
// set.
constexpr uint32_t IdDocType = 0x4282;
constexpr uint32_t IdEbmlReadVersion = 0x42F7;
constexpr uint32_t IdEbmlMaxIdLength = 0x42F2;
constexpr uint32_t IdEbmlMaxSizeLength = 0x42F3;
constexpr uint32_t IdTimecodeScale = 0x2AD7B1;
constexpr uint32_t IdTrackEntry = 0xAE;
constexpr uint32_t IdTrackNumber = 0xD7;
constexpr uint32_t IdTrackType = 0x83;
constexpr uint32_t IdCodecId = 0x86;
constexpr uint32_t IdDefaultDuration = 0x23E383;
constexpr uint32_t IdTrackTimecodeScale = 0x23314F;
constexpr uint32_t IdCodecDelay = 0x56AA;
constexpr uint32_t IdContentEncodings = 0x6D80;
constexpr uint32_t IdClusterTimecode = 0xE7;
constexpr uint32_t IdSimpleBlock = 0xA3;
constexpr uint32_t IdBlockGroup = 0xA0;
constexpr uint32_t IdBlock = 0xA1;
constexpr uint32_t IdBlockDuration = 0x9B;
// The frame-time walk names these two in its cluster loop but skips them by size, like an ID it
// does not list.
constexpr uint32_t IdVoid = 0xEC;
constexpr uint32_t IdCrc32 = 0xBF;

} // namespace orv::mkv
