/*
 * Gathers what the Lamelo exports report for one PSD into LameloFile, and loads another reader's
 * dump of the same file into Reference. It also provides file, temporary-folder and shell helpers.
 * readWithLamelo must open, query and close in that order, since the exports take no handle and
 * act on the document OpenPsd opened.
 */
#include "lamelo_testing.h"

#include "psdreader/lamelo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

LameloFile readWithLamelo(const std::string& path)
{
    LameloFile f;
    f.status = OpenPsd(path.c_str());
    if (f.status != 0)
        return f;
    GetPsdSize(&f.width, &f.height);
    std::vector<char> text(1024, '\0');
    // Names are read into a 1024-byte buffer and taken up to its first NUL.
    if (GetPsdName(text.data(), int32_t(text.size())))
        f.caption = text.data();
    f.merged.assign(size_t(f.width) * size_t(f.height) * 4, 0);
    if (!GetPsdImage(f.merged.data(), int32_t(f.merged.size())))
        f.merged.clear();
    const int32_t count = GetLayerCount();
    for (int32_t i = 0; i < count; ++i) {
        LameloLayer l;
        GetLayerSize(i, &l.left, &l.top, &l.width, &l.height);
        if (GetLayerName(i, text.data(), int32_t(text.size())))
            l.name = text.data();
        l.bgra.assign(size_t(l.width) * size_t(l.height) * 4, 0);
        // A 0-sized layer never calls GetLayerData. Only a return of exactly 1 counts as pixels;
        // otherwise bgra is emptied.
        l.hasPixels = !l.bgra.empty() && GetLayerData(i, l.bgra.data(), int32_t(l.bgra.size())) == 1;
        if (!l.hasPixels)
            l.bgra.clear();
        f.layers.push_back(std::move(l));
    }
    ClosePsd();
    return f;
}

static std::string fromHex(const std::string& hex)
{
    // A lone dash gives an empty name. Otherwise each pair of hex digits becomes one byte, and an
    // odd last digit is dropped.
    if (hex == "-")
        return {};
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

bool loadReference(const std::string& dir, Reference& out)
{
    std::ifstream index(dir + "/index.txt");
    if (!index)
        return false;
    std::string line;
    // Lines are keyed by their first word and unknown keys are skipped. Once index.txt opens, the
    // result is true however many lines parse.
    while (std::getline(index, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "canvas") {
            in >> out.width >> out.height;
        } else if (what == "merged") {
            std::string file;
            in >> file;
            out.merged = readFile(dir + "/" + file);
        } else if (what == "layer") {
            ReferenceLayer l;
            std::string kind, name, file;
            in >> l.index >> kind >> l.left >> l.top >> l.width >> l.height >> name >> file;
            l.placeholder = kind == "placeholder";
            l.name = fromHex(name);
            if (!file.empty())
                l.rgba = readFile(dir + "/" + file);
            out.layers.push_back(std::move(l));
        }
    }
    return true;
}

std::string makeTempDir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp replaces the trailing XXXXXX in place, so it needs this writable, NUL-terminated
    // copy. Failure yields an empty string.
    if (!mkdtemp(buf.data()))
        return {};
    return buf.data();
}

bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        // Closes the quote, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
