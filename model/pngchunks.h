#pragma once
// Walking a PNG's chunks in a buffer: each chunk's type, data and stored
// CRC, without copying anything.

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace png {

inline constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

struct Chunk {
    const char* type = nullptr;      // four letters, inside the buffer
    const uchar* data = nullptr;
    quint32 length = 0;
    quint32 crc = 0;                 // as stored; see crcHolds
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    // Chunk types are four ASCII letters; readers refuse anything else.
    bool wellNamed() const
    {
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return false;
        return true;
    }
    // Critical chunks are those whose type begins with a capital letter.
    bool critical() const { return !(type[0] & 0x20); }
};

class Chunks {
public:
    explicit Chunks(const QByteArray& bytes) : m_p(bytes.constData()), m_n(bytes.size()) {}
    bool signatureHolds() const { return m_n >= 8 && std::memcmp(m_p, kSignature, 8) == 0; }
    // The next chunk; false at the end of the buffer or at a chunk that
    // runs past it (then truncated() tells).
    bool next(Chunk* chunk)
    {
        if (m_at + 12 > m_n) {
            m_truncated = m_at != m_n;
            return false;
        }
        const quint32 length = qFromBigEndian<quint32>(m_p + m_at);
        if (length > 0x7FFFFFFFu || qint64(length) > m_n - m_at - 12) {
            m_truncated = true;
            return false;
        }
        chunk->length = length;
        chunk->type = m_p + m_at + 4;
        chunk->data = reinterpret_cast<const uchar*>(m_p + m_at + 8);
        chunk->crc = qFromBigEndian<quint32>(m_p + m_at + 8 + length);
        m_at += 12 + qint64(length);
        return true;
    }
    bool truncated() const { return m_truncated; }

private:
    const char* m_p;
    qint64 m_n;
    qint64 m_at = 8;
    bool m_truncated = false;
};

} // namespace png
