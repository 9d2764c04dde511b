#pragma once

#include "psdreader/reader.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lamelo {

// An action descriptor (the tree Photoshop stores fill settings in), kept
// as far as drawing a fill needs: numbers, enumerations, booleans, objects
// and lists. Other values are stepped over.
struct DescValue {
    uint32_t type = 0;  // 'doub', 'UntF', 'long', 'enum', 'bool', 'Objc', 'VlLs', ...
    double number = 0;  // doub, UntF, long, bool
    std::string text;   // enum value, class of an object
    std::vector<std::pair<std::string, DescValue>> items; // Objc
    std::vector<DescValue> list;                           // VlLs

    // The item with this key, or null.
    const DescValue* get(const char* key) const;
    double numberOr(const char* key, double fallback) const;
};

// Reads a descriptor at the reader's position (after any version field);
// false when it is damaged or nested too deep.
bool readDescriptor(Reader& r, DescValue& out);

} // namespace lamelo
