/*
 * Parses a Photoshop descriptor into a DescValue tree: objects become keyed items and lists become
 * list entries. Numbers, enum values and class ids are kept, while text and raw blocks are
 * skipped. Reader and the bounds checks here raise Failure; readDescriptor catches it and returns
 * false, rethrowing only out-of-memory.
 */
#include "psdreader/descriptor.h"

#include "psdreader/layerrecord.h"
#include "psdreader/status.h"

#include <cstring>

namespace lamelo {

namespace {

// Nesting limit for objects and lists; deeper input fails rather than recursing further.
constexpr int kMaxDepth = 16;

// A key or class id: a length and that many bytes, or 0 and four bytes.
std::string readKey(Reader& r)
{
    uint32_t length = r.u32();
    if (length == 0)
        length = 4;
    // Keys longer than 1024 bytes, or longer than what is left, are refused.
    if (length > r.remaining() || length > 1024)
        fail(r.status());
    std::string key(length, '\0');
    r.bytes(key.data(), length);
    return key;
}

void skipUnicode(Reader& r)
{
    const uint64_t units = r.u32();
    r.skip(units * 2);
}

double readDouble(Reader& r)
{
    const uint64_t bits = r.u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void readValue(Reader& r, uint32_t type, DescValue& v, int depth);

void readObject(Reader& r, DescValue& v, int depth)
{
    if (depth > kMaxDepth)
        fail(r.status());
    skipUnicode(r); // name
    v.text = readKey(r);
    const uint64_t count = r.u32();
    if (count > r.remaining() / 8) // each item takes at least a key and a type
        fail(r.status());
    for (uint64_t i = 0; i < count; ++i) {
        std::string key = readKey(r);
        DescValue item;
        item.type = r.u32();
        // Depth grows by one per nested value and is checked on entering the next object or list.
        readValue(r, item.type, item, depth + 1);
        v.items.emplace_back(std::move(key), std::move(item));
    }
}

void readValue(Reader& r, uint32_t type, DescValue& v, int depth)
{
    switch (type) {
    case fourCC("Objc"): case fourCC("GlbO"):
        readObject(r, v, depth);
        break;
    case fourCC("VlLs"): {
        const uint64_t count = r.u32();
        // Each list item needs at least its 4-byte type, which bounds count by the bytes left.
        if (count > r.remaining() / 4 || depth > kMaxDepth)
            fail(r.status());
        for (uint64_t i = 0; i < count; ++i) {
            DescValue item;
            item.type = r.u32();
            readValue(r, item.type, item, depth + 1);
            v.list.push_back(std::move(item));
        }
        break;
    }
    case fourCC("doub"):
        v.number = readDouble(r);
        break;
    case fourCC("UntF"):
        r.skip(4); // unit
        v.number = readDouble(r);
        break;
    case fourCC("UnFl"): {
        r.skip(4);
        const uint64_t count = r.u32();
        // The unit, the count and count doubles are skipped, and no value is kept.
        r.skip(count * 8);
        break;
    }
    case fourCC("long"):
        v.number = r.i32();
        break;
    case fourCC("comp"):
        // The 64 bits are read as a signed integer, then converted to double.
        v.number = double(static_cast<int64_t>(r.u64()));
        break;
    case fourCC("bool"):
        v.number = r.u8();
        break;
    case fourCC("enum"):
        // The enum's type id is read and dropped; only the value is kept.
        readKey(r);
        v.text = readKey(r);
        break;
    case fourCC("TEXT"):
        skipUnicode(r);
        break;
    case fourCC("type"): case fourCC("GlbC"):
        skipUnicode(r);
        v.text = readKey(r);
        break;
    case fourCC("alis"): case fourCC("tdta"): case fourCC("Pth "):
        // A 4-byte length followed by that many bytes, all skipped.
        r.skip(r.u32());
        break;
    default:
        // References and object arrays are not needed and are not skipped
        // safely: the descriptor ends here.
        fail(r.status());
    }
}

} // namespace

const DescValue* DescValue::get(const char* key) const
{
    // Linear search; with duplicate keys, the first one wins.
    for (const auto& [k, v] : items) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

double DescValue::numberOr(const char* key, double fallback) const
{
    const DescValue* v = get(key);
    return v ? v->number : fallback;
}

bool readDescriptor(Reader& r, DescValue& out)
{
    try {
        // Reset first; on false, out keeps whatever was read before the failure.
        out = DescValue{};
        out.type = fourCC("Objc");
        readObject(r, out, 0);
        return true;
    } catch (const Failure& f) {
        // Out of memory is rethrown; any other failure only means this descriptor is unreadable.
        if (f.status == LAMELO_ERR_OUT_OF_MEMORY)
            throw;
        return false;
    }
}

} // namespace lamelo
