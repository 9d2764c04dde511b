#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What Lamelo hands out for a file, read through the nine exports.
struct LameloLayer {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::string name;
    bool hasPixels = false;
    std::vector<uint8_t> bgra;
};

struct LameloFile {
    int32_t status = 0;
    int32_t width = 0, height = 0;
    std::string caption;
    std::vector<uint8_t> merged; // B,G,R,A
    std::vector<LameloLayer> layers;
};

LameloFile readWithLamelo(const std::string& path);

// What another reader made of a file (see reference_dump.py).
struct ReferenceLayer {
    int index = 0;
    bool placeholder = false;
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::string name;
    std::vector<uint8_t> rgba; // empty when the reader gave no pixels
};

struct Reference {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> merged; // R,G,B,A
    std::vector<ReferenceLayer> layers;
};

// Reads OUTDIR/index.txt and the pixel files it names; false if missing.
bool loadReference(const std::string& dir, Reference& out);

// A fresh directory under the system's temporary directory.
std::string makeTempDir(const std::string& prefix);

// Runs a shell command; true when it exits with 0.
bool run(const std::string& command);

// Single-quoted for the shell.
std::string shellQuote(const std::string& s);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
