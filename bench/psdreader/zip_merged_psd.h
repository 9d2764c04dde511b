#pragma once

#include <cstdint>
#include <string>

// Writes a side x side 16-bit RGB PSD without layers whose merged image is
// one zlib stream for its three planes (compression 2), as some writers
// store it. False on failure.
bool writeZipMergedPsd(const std::string& path, int side);

// Inflates that file's zlib stream once, to its end, discarding what comes
// out: the least any reader of the merged image must do. Bytes inflated,
// or 0 on failure.
uint64_t inflateMergedStream(const std::string& path);
