#pragma once
// The project document: four settings and the two-level layer tree. The
// document owns every layer; views and tools borrow them while they run.

#include <QObject>
#include <QString>

#include <cstdint>

#include "model/layer.h"
#include "model/projectfile.h"

struct LoadResult;
class QUndoStack;
namespace undo { class History; }

class CVemoDoc : public QObject {
    Q_OBJECT
public:
    static constexpr float kDefaultCanvasWidth = 6.0f;
    static constexpr float kDefaultCanvasHeight = 9.0f;
    static constexpr float kDefaultLpi = 32.0f;
    static const QString kNewProjectName;   // "新项目"

    explicit CVemoDoc(QObject* parent = nullptr);
    ~CVemoDoc() override;
    CVemoDoc(const CVemoDoc&) = delete;
    CVemoDoc& operator=(const CVemoDoc&) = delete;

    float canvasWidth = kDefaultCanvasWidth;
    float canvasHeight = kDefaultCanvasHeight;
    float lpi = kDefaultLpi;
    int32_t unit = 0;                 // 0 inch, 1 cm, 2 mm
    QString projectName;
    int32_t changed = 0;
    Layer* firstLayer = nullptr;
    Layer* lastLayer = nullptr;

    // Tree operations.
    static Layer* newLayer();
    void insertTopLayerFront(Layer* layer);
    void appendTopLayer(Layer* layer);
    // lastChild, when known, is the owner's last sub-layer (or one near the
    // end): appending many is then linear instead of a walk per append.
    static void appendSubLayer(Layer* owner, Layer* layer, Layer* lastChild = nullptr);
    static void insertSubLayerFront(Layer* owner, Layer* layer);
    // Returns false (and changes nothing) for a top-level layer that still has sub-layers.
    bool unlinkLayer(Layer* layer);
    // The first top-level layer named like the sub-layer's ownerName;
    // *duplicate tells whether a second one has that name too.
    Layer* findOwner(const Layer* subLayer, bool* duplicate = nullptr) const;
    static void destroyLayer(Layer* layer);
    // The owner of a sub-layer by position in the tree (null for a top-level layer).
    Layer* parentOf(const Layer* layer) const;
    int topLayerCount() const;

    // Life cycle.
    void onNewDocument();
    // Checks the ending, loads the file and takes the project name from the path.
    LoadResult onOpenDocument(const QString& path, LoadPictures pictures = LoadPictures::Decode);
    // Empties the tree and restores the default settings.
    void reset();

    // Calls f(layer) for every layer in tree order: a top-level layer, then its sub-layers.
    template <typename F> void forEachLayer(F&& f) const
    {
        for (Layer* top = firstLayer; top;) {
            Layer* nextTop = top->next;
            f(top);
            for (Layer* sub = top->firstChild; sub;) {
                Layer* nextSub = sub->next;
                f(sub);
                sub = nextSub;
            }
            top = nextTop;
        }
    }

    // Whatever changed the tree or the settings tells the views and panels.
    void notifyChanged() { Q_EMIT documentChanged(); }

    // The project's undo history; its clean state is the saved state and
    // `changed` follows it.
    QUndoStack* undoStack() const;

Q_SIGNALS:
    void documentChanged();
    // The modified state changed (saved, undone to the saved state, changed).
    void modifiedChanged(bool modified);

private:
    void destroyTree();

    undo::History* m_history = nullptr;
};

// The file name at the end of a path: the part after its last '/' or '\\'
// (paths typed on either system), the whole path when it has neither.
QString fileNameOf(const QString& path);
// The lower-cased last n characters of a path (how file types are told apart).
QString pathEnding(const QString& path, int n = 4);
