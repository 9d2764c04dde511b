#pragma once
// Deflating a long buffer piece by piece on every core into one stream.
// libdeflate compresses a whole buffer at once and always closes the stream
// it makes; a piece made by it is turned into a run of blocks that leaves
// the stream open and ends on a byte boundary (what zlib's sync flush
// makes), so pieces made independently can follow one another. The stream
// is closed by kLastBlock.

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

namespace deflatepiece {

// Input bytes of one piece: libdeflate makes a single block of this much
// nearly always (measured on filtered photographs: levels 1 and 2 made one
// block of 99 % of 16 KB pieces; level 2 made several of a fifth of 32 KB
// pieces), which is what lets its end be found (see the .cpp).
constexpr size_t kPieceBytes = 16384;

// Appends data, raw-deflated at libdeflate's level (1 … 12), to out as
// blocks that keep the stream open and end on a byte boundary. Any size
// works; pieces of kPieceBytes or less are the fast case. False when
// memory ran out.
bool append(const uchar* data, size_t size, int level, QByteArray* out);

// The empty, final stored block that closes a stream of pieces.
constexpr char kLastBlock[5] = {'\x01', '\x00', '\x00', '\xFF', '\xFF'};

} // namespace deflatepiece
