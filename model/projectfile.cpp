#include "model/projectfile.h"
#include "model/storedvalues.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/atomicfile.h"
#include "model/imageheader.h"
#include "model/imaging.h"
#include "model/names.h"
#include "base/parallel.h"
#include "model/pixelbudget.h"
#include "model/pngcodec.h"
#include "model/vemodoc.h"

namespace {

const QByteArray kProjectMagic("VEMO1.11");
const QByteArray kTemplateMagic("VEMT1.00");
constexpr int kProjectStringLimit = 260;
constexpr int kTemplateStringLimit = 256;
constexpr int kMinImageBlock = 1000;
constexpr int kAnchorEntrySize = 36;
constexpr int kSpanSize = 12;

enum Tag : uint16_t {
    TagName = 0, TagOwner = 1, TagDepth = 2, TagKind = 3, TagRect = 4, TagVisible = 6,
    TagLeftImage = 16, TagRightImage = 17, TagContour = 18, TagSpans = 20, TagDepthMap = 21,
};

// ---------------------------------------------------------------- writing

class Writer {
public:
    explicit Writer(QIODevice* d) : m_device(d) {}
    bool ok() const { return m_ok; }
    void bytes(const QByteArray& b) { bytes(b.constData(), b.size()); }
    void bytes(const char* p, qint64 n)
    {
        if (m_ok && m_device->write(p, n) != n)
            m_ok = false;
    }
    template <typename T> void value(T v)
    {
        T le = qToLittleEndian(v);
        bytes(reinterpret_cast<const char*>(&le), sizeof le);
    }
    void f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        value<quint32>(bits);
    }
    void tag(Tag t) { value<quint16>(t); }
    void fail() { m_ok = false; }
    // Names from older files may be longer than a template reader takes;
    // cutting here keeps every file we write readable by both readers.
    void string(const QString& name)
    {
        const QString s = fitName(name);
        value<quint32>(quint32(2 * s.size() + 2));
        for (QChar c : s)
            value<quint16>(c.unicode());
        value<quint16>(0);
    }
    // The picture's block: the bytes it was read or last saved as, which
    // prepareBlocks has made for every picture that changed since.
    void image(const QImage& image, const EncodedPicture& encoded)
    {
        if (!encoded.encodes(image)) {
            m_ok = false;
            return;
        }
        value<quint32>(quint32(encoded.bytes.size()));
        bytes(encoded.bytes);
    }

private:
    QIODevice* m_device;
    bool m_ok = true;
};

int32_t idOf(const Anchor* a) { return a ? a->id : -1; }

void writeLayer(Writer& w, const Layer& layer)
{
    w.tag(TagName);
    w.string(layer.name);
    w.tag(TagOwner);
    w.string(layer.ownerName);
    w.tag(TagDepth);
    w.value<qint32>(storedvalues::stored(limits::Field::Depth, layer.depth));
    w.tag(TagKind);
    w.value<quint16>(layer.kind);
    w.tag(TagRect);
    w.f32(storedvalues::stored(limits::Field::LayerX, layer.x));
    w.f32(storedvalues::stored(limits::Field::LayerY, layer.y));
    w.f32(storedvalues::stored(limits::Field::LayerWidth, layer.width));
    w.f32(storedvalues::stored(limits::Field::LayerHeight, layer.height));
    w.tag(TagVisible);
    w.value<qint32>(layer.visible);
    if (!layer.leftImage.isNull()) {
        w.tag(TagLeftImage);
        w.image(layer.leftImage, layer.leftEncoded);
    }
    if (!layer.rightImage.isNull()) {
        w.tag(TagRightImage);
        w.image(layer.rightImage, layer.rightEncoded);
    }
    if (const ContourSet* set = layer.contour.get()) {
        w.tag(TagContour);
        w.value<qint32>(set->anchorCount);
        w.value<qint32>(set->nextId);
        forEachPreOrder(set->root, [&](Anchor* a) {
            w.value<qint32>(a->id);
            w.f32(a->frontX);
            w.f32(a->frontY);
            w.f32(a->sideX);
            w.f32(a->sideY);
            w.value<qint32>(idOf(a->prev));
            w.value<qint32>(idOf(a->next));
            w.value<qint32>(idOf(a->branch));
            w.value<qint32>(idOf(a->joinTo));
        });
    }
    if (!layer.spans.empty()) {
        w.tag(TagSpans);
        w.value<quint32>(quint32(layer.spans.size()));
        for (const Span& s : layer.spans) {
            w.value<qint32>(s.x);
            w.value<qint32>(s.y);
            w.value<qint32>(s.shift);
        }
    }
    // Last of the layer's items, so a project without maps is written as before.
    if (!layer.depthMap.isNull()) {
        w.tag(TagDepthMap);
        w.value<qint32>(storedvalues::stored(limits::Field::MapNear, layer.depthMap.near));
        w.value<qint32>(storedvalues::stored(limits::Field::MapFar, layer.depthMap.far));
        // Maps are small and grey; Qt's encoder keeps 8- and 16-bit grey as it is.
        QByteArray block;
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
        if (!img::encode(layer.depthMap.picture, &buffer, "image/png")) {
            w.fail();
            return;
        }
        if (block.size() < kMinImageBlock)
            block.append(kMinImageBlock - block.size(), '\0');
        w.value<quint32>(quint32(block.size()));
        w.bytes(block);
    }
}

QByteArray imageBlock(const QImage& image, int workers)
{
    QByteArray block = png::encode(image, png::kFastLevel, workers);
    if (!block.isEmpty() && block.size() < kMinImageBlock)
        block.append(kMinImageBlock - block.size(), '\0');
    return block;
}

// Encodes every picture whose kept bytes no longer stand for it. Small
// pictures are encoded side by side; a large one is cut into pieces that
// are deflated on every core, so either way the pool stays one thread a core.
bool prepareBlocks(const CVemoDoc& doc)
{
    constexpr qint64 kLargePixels = 1 << 20;
    struct Job { const QImage* image; EncodedPicture* encoded; QByteArray block; };
    std::vector<Job> small, large;
    doc.forEachLayer([&](Layer* layer) {
        for (auto [image, encoded] : {std::pair{&layer->leftImage, &layer->leftEncoded},
                                      std::pair{&layer->rightImage, &layer->rightEncoded}}) {
            if (image->isNull() || encoded->encodes(*image))
                continue;
            (qint64(image->width()) * image->height() >= kLargePixels ? large : small).push_back({image, encoded, {}});
        }
    });
    bool ok = parallel::forEach(int(small.size()), [&](int i) { small[size_t(i)].block = imageBlock(*small[size_t(i)].image, 1); });
    for (Job& job : large)
        ok = ok && !(job.block = imageBlock(*job.image, 0)).isEmpty();
    for (std::vector<Job>* jobs : {&small, &large})
        for (Job& job : *jobs) {
            if (job.block.isEmpty())
                return false;
            job.encoded->keep(*job.image, job.block);
        }
    return ok;
}

bool writeLayers(Writer& w, const CVemoDoc& doc)
{
    if (!prepareBlocks(doc))
        return false;
    doc.forEachLayer([&](Layer* layer) { writeLayer(w, *layer); });
    return w.ok();
}

// ---------------------------------------------------------------- reading

// Every count read from the file is checked against the bytes that are left
// before anything is allocated for it.
class Reader {
public:
    explicit Reader(QIODevice* d) : m_device(d) {}
    qint64 remaining() const { return m_device->isSequential() ? m_device->bytesAvailable() : m_device->size() - m_device->pos(); }
    bool atEnd() const { return remaining() <= 0; }
    bool bytes(char* p, qint64 n) { return n >= 0 && n <= remaining() && m_device->read(p, n) == n; }
    bool bytes(QByteArray& out, qint64 n)
    {
        if (n < 0 || n > remaining())
            return false;
        try {
            out.resize(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return out.size() == n && m_device->read(out.data(), n) == n;
    }
    bool skip(qint64 n) { return n >= 0 && n <= remaining() && m_device->skip(n) == n; }
    template <typename T> bool value(T& v)
    {
        T le;
        if (!bytes(reinterpret_cast<char*>(&le), sizeof le))
            return false;
        v = qFromLittleEndian(le);
        return true;
    }
    bool f32(float& v)
    {
        quint32 bits;
        if (!value(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool string(QString& s, int limit)
    {
        quint32 count;
        if (!value(count) || count > quint32(limit) || count < 2 || count % 2 != 0 || count > remaining())
            return false;
        QByteArray raw;
        if (!bytes(raw, count))
            return false;
        const int chars = int(count / 2) - 1;
        QString text(chars, Qt::Uninitialized);
        for (int i = 0; i < chars; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
        // A terminator inside the count ends the text early, as a C string would.
        const int nul = text.indexOf(QChar(0));
        s = nul < 0 ? text : text.left(nul);
        return true;
    }

private:
    QIODevice* m_device;
};

struct Options {
    int stringLimit;
    const char* noMemory;
};

enum class Step { Ok, Damaged, NoMemory };

Step readContour(Reader& r, Layer& layer)
{
    qint32 count, nextId;
    if (!r.value(count) || !r.value(nextId) || count < 0 || qint64(count) * kAnchorEntrySize > r.remaining())
        return Step::Damaged;
    struct Links { qint32 prev, next, branch, join; };
    std::vector<Anchor*> anchors;
    std::vector<Links> links;
    auto discard = [&] { for (Anchor* a : anchors) delete a; };
    try {
        anchors.reserve(size_t(count));
        links.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return Step::NoMemory;
    }
    for (qint32 i = 0; i < count; ++i) {
        auto* a = new Anchor;
        anchors.push_back(a);
        Links l;
        if (!r.value(a->id) || !r.f32(a->frontX) || !r.f32(a->frontY) || !r.f32(a->sideX) || !r.f32(a->sideY)
            || !r.value(l.prev) || !r.value(l.next) || !r.value(l.branch) || !r.value(l.join)) {
            discard();
            return Step::Damaged;
        }
        links.push_back(l);
    }
    // Ids resolve to the first anchor read with that id; next looks only
    // among the anchors read after the entry.
    std::unordered_map<qint32, size_t> firstIndex;
    firstIndex.reserve(anchors.size());
    for (size_t i = 0; i < anchors.size(); ++i)
        firstIndex.emplace(anchors[i]->id, i);
    auto find = [&](qint32 id) -> Anchor* {
        if (id == -1)
            return nullptr;
        auto it = firstIndex.find(id);
        return it == firstIndex.end() ? nullptr : anchors[it->second];
    };
    // Walking backwards, nearestAfter holds for each id the first anchor
    // read after the current one, so every next link is one look-up.
    std::unordered_map<qint32, Anchor*> nearestAfter;
    nearestAfter.reserve(anchors.size());
    for (size_t i = anchors.size(); i-- > 0;) {
        Anchor* a = anchors[i];
        a->joinTo = find(links[i].join);
        a->branch = find(links[i].branch);
        if (links[i].next != -1) {
            auto it = nearestAfter.find(links[i].next);
            a->next = it == nearestAfter.end() ? nullptr : it->second;
        }
        nearestAfter[a->id] = a;
    }
    // The set owns what it reaches through next and branch, so those links
    // must form one tree from the first anchor; anything else would share
    // or lose anchors. prev is the tree parent.
    std::unordered_map<Anchor*, int> parents;
    parents.reserve(anchors.size());
    for (Anchor* a : anchors) {
        for (Anchor* child : {a->next, a->branch}) {
            if (!child)
                continue;
            if (++parents[child] > 1 || child == anchors.front()) {
                discard();
                return Step::Damaged;
            }
            child->prev = a;
        }
    }
    if (anchors.size() > 1 && int(parents.size()) != count - 1) {
        discard();
        return Step::Damaged;
    }
    // With one parent each, a set of anchors not reached from the first one
    // would be a cycle; count what the first anchor reaches.
    qint32 reached = 0;
    if (!anchors.empty()) {
        // Walk without following a cycle forever: at most count steps.
        std::vector<Anchor*> pending{anchors.front()};
        while (!pending.empty() && reached <= count) {
            Anchor* a = pending.back();
            pending.pop_back();
            ++reached;
            if (a->next) pending.push_back(a->next);
            if (a->branch) pending.push_back(a->branch);
        }
    }
    if (reached != count) {
        discard();
        return Step::Damaged;
    }
    auto set = std::make_unique<ContourSet>();
    set->anchorCount = count;
    set->nextId = nextId;
    set->root = anchors.empty() ? nullptr : anchors.front();
    layer.contour = std::move(set);
    return Step::Ok;
}

// A picture block read but not yet decoded. Pictures are decoded together
// once the whole file is read, on every core.
struct PictureJob {
    Layer* layer = nullptr;
    bool right = false;
    QByteArray block;
    bool isPng = false;
    png::Header header;
    QImage decoded;
    Step step = Step::Ok;
};

// Other formats Qt reads also give their size (and JPEG and BMP their
// resolution) from the header alone.
png::Header headerOf(const QByteArray& block)
{
    const imageheader::Info info = imageheader::readBytes(block);
    return {info.size, info.dotsPerMeterX, info.dotsPerMeterY};
}

// Reads a picture block and what its header claims, without decoding it.
// For sizes only, a PNG's pixels are skipped: its header is all that is kept.
Step readPicture(Reader& r, PictureJob& job, bool sizesOnly)
{
    constexpr qint64 kHeaderBytes = 64 * 1024;   // where a resolution chunk would be
    quint32 count;
    if (!r.value(count) || count > r.remaining())
        return Step::Damaged;
    const qint64 first = sizesOnly ? std::min<qint64>(count, kHeaderBytes) : count;
    if (!r.bytes(job.block, first))
        return Step::NoMemory;
    job.isPng = png::readHeader(job.block, &job.header);
    if (first < count) {
        // Whatever the format, its header is in the first bytes: the rest
        // is skipped, never read, let alone decoded.
        if (!r.skip(count - first))
            return Step::Damaged;
        if (!job.isPng)
            job.header = headerOf(job.block);
        job.block.clear();
    } else if (!job.isPng) {
        job.header = headerOf(job.block);
    }
    if (!job.header.size.isValid() || job.header.size.isEmpty())
        return Step::Damaged;
    return Step::Ok;
}

void decodePicture(PictureJob& job, int workers)
{
    bool noMemory = false;
    job.decoded = img::decodeBytes(job.block, &noMemory, workers);
    if (job.decoded.isNull())
        job.step = noMemory ? Step::NoMemory : Step::Damaged;
}

Step readSpans(Reader& r, Layer& layer)
{
    quint32 count;
    if (!r.value(count) || qint64(count) * kSpanSize > r.remaining())
        return Step::Damaged;
    std::vector<Span> spans;
    try {
        spans.resize(count);
    } catch (const std::bad_alloc&) {
        return Step::NoMemory;
    }
    for (Span& s : spans)
        if (!r.value(s.x) || !r.value(s.y) || !r.value(s.shift))
            return Step::Damaged;
    layer.spans = std::move(spans);
    return Step::Ok;
}

// A map keeps its grey depth (8 or 16 bits); any other picture is damage.
// Its header's claim counts against the budget like any other picture's.
Step readDepthMap(Reader& r, Layer& layer, qint64* claimed, std::optional<qint64> budget, bool* overBudget)
{
    DepthMap map;
    quint32 count;
    if (!r.value(map.near) || !r.value(map.far) || !r.value(count) || count > r.remaining())
        return Step::Damaged;
    QByteArray block;
    if (!r.bytes(block, count))
        return Step::NoMemory;
    png::Header header;
    if (!png::readHeader(block, &header))
        return Step::Damaged;
    *claimed += pixelbudget::pictureBytes(header.size.width(), header.size.height());
    if (budget && *claimed > *budget) {
        *overBudget = true;
        return Step::NoMemory;
    }
    if (!budget) {
        // Read for sizes only: the header is all there is to know.
        map.headerSize = header.size;
        map.headerBits = block.size() > 24 && uchar(block[24]) == 16 ? 16 : 8;
        layer.depthMap = std::move(map);
        return Step::Ok;
    }
    bool noMemory = false;
    map.picture = img::decodeGreyBytes(block, &noMemory);
    if (map.picture.isNull())
        return noMemory ? Step::NoMemory : Step::Damaged;
    layer.depthMap = std::move(map);
    return Step::Ok;
}

// Links layers in file order. The last sub-layer linked is remembered, so
// a file of many sub-layers loads in linear time.
class Linker {
public:
    explicit Linker(CVemoDoc& doc) : m_doc(doc) {}
    void link(Layer* layer)
    {
        if (!m_doc.lastLayer) {
            m_doc.firstLayer = m_doc.lastLayer = layer;
            layer->prev = layer->next = nullptr;
        } else if (!layer->ownerName.isEmpty()) {
            if (m_ownerOfLast != m_doc.lastLayer)
                m_lastSub = nullptr;
            CVemoDoc::appendSubLayer(m_doc.lastLayer, layer, m_lastSub);
            m_lastSub = layer;
            m_ownerOfLast = m_doc.lastLayer;
        } else {
            m_doc.appendTopLayer(layer);
        }
    }

private:
    CVemoDoc& m_doc;
    Layer* m_lastSub = nullptr;
    Layer* m_ownerOfLast = nullptr;
};

// What one pass over the layer items made, before any picture is decoded.
// Layers join the tree in the order their owner names were read; each
// record keeps how many pictures had been read by then, so that a picture
// that later fails to decode can stop the load exactly where a reader
// decoding as it went would have stopped.
struct ReadLayer {
    std::unique_ptr<Layer> layer;
    int picturesAtLink = -1;       // -1: the owner name never came
    int picturesAtContour = -1;    // -1: no contour read
    int picturesAtSpans = -1;
};

struct ReadItems {
    std::vector<ReadLayer> layers;
    std::vector<PictureJob> pictures;
    qint64 claimedBytes = 0;
    LoadResult result{true, true, {}};
    bool overBudget = false;
};

// Reads tagged layer items to the end. A layer joins the tree when its owner
// name is read; one that never got that far is dropped.
// budget: bytes of pixels the pictures may claim; none when only sizes are read.
void readItems(Reader& r, ReadItems& out, const Options& opt, std::optional<qint64> budget)
{
    ReadLayer* current = nullptr;
    const QString damaged = QString::fromUtf8(fileText::kOpenError);
    const QString noMemory = QString::fromUtf8(opt.noMemory);
    auto stop = [&](const QString& message) { out.result = {true, false, message}; };
    auto pictures = [&] { return int(out.pictures.size()); };

    while (!r.atEnd()) {
        quint16 tag;
        if (!r.value(tag))
            return stop(damaged);
        if (tag == TagName) {
            out.layers.push_back({std::unique_ptr<Layer>(CVemoDoc::newLayer())});
            current = &out.layers.back();
            if (!r.string(current->layer->name, opt.stringLimit))
                return stop(damaged);
            continue;
        }
        if (!current)
            return stop(damaged);
        Layer& layer = *current->layer;
        Step step = Step::Ok;
        switch (tag) {
        case TagOwner:
            // A second owner item would link the layer twice.
            if (current->picturesAtLink >= 0 || !r.string(layer.ownerName, opt.stringLimit))
                return stop(damaged);
            current->picturesAtLink = pictures();
            break;
        case TagDepth:
            if (!r.value(layer.depth)) return stop(damaged);
            break;
        case TagKind:
            if (!r.value(layer.kind)) return stop(damaged);
            break;
        case TagRect:
            if (!r.f32(layer.x) || !r.f32(layer.y) || !r.f32(layer.width) || !r.f32(layer.height))
                return stop(damaged);
            break;
        case TagVisible:
            if (!r.value(layer.visible)) return stop(damaged);
            break;
        case TagLeftImage:
        case TagRightImage: {
            PictureJob job;
            job.layer = &layer;
            job.right = tag == TagRightImage;
            step = readPicture(r, job, !budget);
            if (step != Step::Ok)
                break;
            out.claimedBytes += pixelbudget::pictureBytes(job.header.size.width(), job.header.size.height());
            if (budget && out.claimedBytes > *budget) {
                out.overBudget = true;
                return stop(noMemory);
            }
            out.pictures.push_back(std::move(job));
            break;
        }
        case TagContour:
            step = readContour(r, layer);
            current->picturesAtContour = pictures();
            break;
        case TagSpans:
            step = readSpans(r, layer);
            current->picturesAtSpans = pictures();
            break;
        case TagDepthMap: {
            bool over = false;
            step = readDepthMap(r, layer, &out.claimedBytes, budget, &over);
            if (over) {
                out.overBudget = true;
                return stop(noMemory);
            }
            break;
        }
        default:
            return stop(damaged);
        }
        if (step == Step::Damaged)
            return stop(damaged);
        if (step == Step::NoMemory)
            return stop(noMemory);
    }
}

// Decodes the pictures (or, for sizes only, takes what their headers say)
// and links the layers into the document. A picture that fails to decode
// ends the load there: what was read after it is dropped.
LoadResult finishLoad(ReadItems& items, CVemoDoc& doc, const Options& opt, LoadPictures mode)
{
    std::vector<PictureJob>& jobs = items.pictures;
    const bool decodeAll = mode == LoadPictures::Decode;
    // Pictures side by side; cores left over when they are few undo a big
    // picture's rows in bands.
    const int perPicture = std::max(1, parallel::workers() / std::max(1, int(jobs.size())));
    if (!parallel::forEach(int(jobs.size()), [&](int i) {
            if (decodeAll)
                decodePicture(jobs[size_t(i)], perPicture);
        }))
        for (PictureJob& job : jobs)
            if (job.decoded.isNull() && decodeAll)
                job.step = Step::NoMemory;
    int failed = int(jobs.size());
    for (int i = 0; i < int(jobs.size()); ++i)
        if (jobs[size_t(i)].step != Step::Ok) {
            failed = i;
            break;
        }
    LoadResult result = items.result;
    if (failed < int(jobs.size()))
        result = {true, false, QString::fromUtf8(jobs[size_t(failed)].step == Step::NoMemory ? opt.noMemory : fileText::kOpenError)};
    for (int i = 0; i < failed; ++i) {
        PictureJob& job = jobs[size_t(i)];
        QImage& image = job.right ? job.layer->rightImage : job.layer->leftImage;
        EncodedPicture& encoded = job.right ? job.layer->rightEncoded : job.layer->leftEncoded;
        if (!job.decoded.isNull()) {
            image = job.decoded;
            encoded.keep(image, job.block);
        } else {
            encoded.bytes = job.block;
            encoded.size = job.header.size;
            encoded.dotsPerMeterX = job.header.dotsPerMeterX;
            encoded.dotsPerMeterY = job.header.dotsPerMeterY;
        }
    }
    Linker linker(doc);
    for (ReadLayer& read : items.layers) {
        if (read.picturesAtLink < 0 || read.picturesAtLink > failed)
            continue;
        if (read.picturesAtContour > failed)
            read.layer->contour.reset();
        if (read.picturesAtSpans > failed)
            read.layer->spans.clear();
        linker.link(read.layer.release());
    }
    return result;
}

LoadResult readLayers(Reader& r, CVemoDoc& doc, const Options& opt, LoadPictures mode)
{
    ReadItems items;
    std::optional<qint64> budget;
    if (mode == LoadPictures::Decode)
        budget = pixelbudget::bytes() - pixelbudget::heldBy(doc);
    readItems(r, items, opt, budget);
    // A file whose pictures would not fit is refused whole: nothing of it is
    // kept, so no part of it can pass for the complete project.
    if (items.overBudget)
        return LoadResult::refused(items.result.message);
    return finishLoad(items, doc, opt, mode);
}

bool readMagic(Reader& r, const QByteArray& magic)
{
    QByteArray head;
    return r.bytes(head, magic.size()) && head == magic;
}

// Values out of range are put back and named after whatever else the load has to say.
void withStoredValuesInRange(LoadResult& result, CVemoDoc& doc, bool settings)
{
    const QString corrected = storedvalues::bringIntoRange(doc, settings);
    if (!corrected.isEmpty())
        result.message = result.message.isEmpty() ? corrected : result.message + QLatin1Char('\n') + corrected;
}

template <typename Write> SaveResult saveAtomically(const CVemoDoc& doc, const QString& path, Write write)
{
    // Encoding the pictures is where memory runs out: said as such, not as
    // a file that could not be written. Nothing has touched the disk yet.
    if (!prepareBlocks(doc))
        return {false, QString::fromUtf8(fileText::kSaveNoMemory)};
    if (!writeAtomically(path, write))
        return {false, QString::fromUtf8(fileText::kSaveError)};
    return {true, {}};
}

} // namespace

LoadResult loadProject(CVemoDoc& doc, QIODevice* device, LoadPictures pictures)
{
    Reader r(device);
    // Nothing of a project is read before its settings: a file refused
    // that early opens no window at all.
    if (!readMagic(r, kProjectMagic))
        return LoadResult::refused(QString::fromUtf8(fileText::kBadVersion));
    float w, h, lpi;
    qint32 unit;
    if (!r.f32(w) || !r.f32(h) || !r.f32(lpi) || !r.value(unit))
        return LoadResult::refused(QString::fromUtf8(fileText::kOpenError));
    const float was[] = {doc.canvasWidth, doc.canvasHeight, doc.lpi};
    const qint32 unitWas = doc.unit;
    doc.canvasWidth = w;
    doc.canvasHeight = h;
    doc.lpi = lpi;
    doc.unit = unit;
    LoadResult result = readLayers(r, doc, {kProjectStringLimit, fileText::kProjectNoMemory}, pictures);
    if (result.opened)
        withStoredValuesInRange(result, doc, true);
    if (!result.opened) {
        doc.canvasWidth = was[0];
        doc.canvasHeight = was[1];
        doc.lpi = was[2];
        doc.unit = unitWas;
    }
    return result;
}

LoadResult loadProject(CVemoDoc& doc, const QString& path, LoadPictures pictures)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::refused(QString::fromUtf8(fileText::kOpenError));
    return loadProject(doc, &file, pictures);
}

LoadResult loadTemplate(CVemoDoc& doc, QIODevice* device, LoadPictures pictures)
{
    Reader r(device);
    if (!readMagic(r, kTemplateMagic))
        return LoadResult::refused(QString::fromUtf8(fileText::kBadVersion));
    LoadResult result = readLayers(r, doc, {kTemplateStringLimit, fileText::kTemplateNoMemory}, pictures);
    if (result.opened)
        withStoredValuesInRange(result, doc, false);
    return result;
}

LoadResult loadTemplate(CVemoDoc& doc, const QString& path, LoadPictures pictures)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::refused(QString::fromUtf8(fileText::kOpenError));
    return loadTemplate(doc, &file, pictures);
}

bool writeProject(const CVemoDoc& doc, QIODevice* device)
{
    Writer w(device);
    w.bytes(kProjectMagic);
    w.f32(storedvalues::stored(limits::Field::CanvasWidth, doc.canvasWidth));
    w.f32(storedvalues::stored(limits::Field::CanvasHeight, doc.canvasHeight));
    w.f32(storedvalues::stored(limits::Field::Lpi, doc.lpi));
    w.value<qint32>(storedvalues::stored(limits::Field::Unit, doc.unit));
    return writeLayers(w, doc);
}

bool writeTemplate(const CVemoDoc& doc, QIODevice* device)
{
    Writer w(device);
    w.bytes(kTemplateMagic);
    return writeLayers(w, doc);
}

SaveResult saveProject(CVemoDoc& doc, const QString& path)
{
    SaveResult result = saveAtomically(doc, path, [&](QIODevice* d) { return writeProject(doc, d); });
    if (result.ok)
        doc.changed = 0;
    return result;
}

SaveResult saveTemplate(const CVemoDoc& doc, const QString& path)
{
    return saveAtomically(doc, path, [&](QIODevice* d) { return writeTemplate(doc, d); });
}

double zoomAfterLoad(const CVemoDoc& doc, double currentZoom)
{
    return doc.canvasHeight > 8 ? 8.0 / doc.canvasHeight : currentZoom;
}
