#pragma once
// The project's history: every change is one step on a QUndoStack owned by
// the document. A step keeps the project as it was before and after the
// change (settings, tree order and every layer's values); pictures are
// shared QImages, so keeping them costs nothing until one side changes.
// Layers keep their addresses across undo and redo, so views and panels can
// hold on to them; a layer that has left the tree lives on while some step
// still names it.
//
// Usage, for any change to a project:
//     undo::record(doc, QStringLiteral("左右交换"), [&] { layeredit::swapImages(layer); });
// or, when the change spans several events (a drag):
//     undo::Recorder step(doc, text);  ...  step.commit();

#include <QSet>
#include <QString>
#include <QUndoStack>

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

class CVemoDoc;
struct Layer;

namespace undo {

struct TreeState;

// What the history may hold in pictures that the project itself no longer
// uses; the oldest steps go when it holds more.
constexpr qint64 kPictureBudget = qint64(1) << 30;

class History : public QUndoStack {
    Q_OBJECT
public:
    explicit History(CVemoDoc& doc);
    ~History() override;

    // Bytes of the pictures the steps keep that the project does not use.
    qint64 pictureBytes() const;
    void setPictureBudget(qint64 bytes) { m_budget = bytes; }
    qint64 pictureBudget() const { return m_budget; }

    // Pushes a step made from two states; drops the oldest steps while the
    // history holds more pictures than its budget.
    void pushStep(const QString& text, std::shared_ptr<const TreeState> before,
                  std::shared_ptr<const TreeState> after);

    // Puts the project into a state and tells its views.
    void restore(const TreeState& state);

    // Snapshots name layers; a layer named by none that is not in the tree
    // is deleted.
    void retain(Layer* layer);
    void release(Layer* layer);

private:
    void trim();

    CVemoDoc& m_doc;
    std::unordered_map<Layer*, int> m_refs;
    qint64 m_budget = kPictureBudget;
    bool m_rebuilding = false;
    friend class StepCommand;
};

// Takes the project's state now; commit() compares it with the state then
// and pushes one step when anything differs. A recorder that is never
// committed records nothing (the change, if any, is then not undoable).
class Recorder {
public:
    Recorder(CVemoDoc& doc, QString text);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // True when a step was pushed. When nothing changed, the project's
    // modified state is what it was before.
    bool commit();
    CVemoDoc& document() const { return m_doc; }

private:
    CVemoDoc& m_doc;
    QString m_text;
    std::shared_ptr<const TreeState> m_before;
    int32_t m_changedBefore;
};

// Runs change() as one step; returns what change() returned.
template <typename F> auto record(CVemoDoc& doc, const QString& text, F&& change)
{
    Recorder step(doc, text);
    if constexpr (std::is_void_v<decltype(change())>) {
        change();
        step.commit();
    } else {
        auto result = change();
        step.commit();
        return result;
    }
}

// Whether the layer is linked into the project's tree.
bool inTree(const CVemoDoc& doc, const Layer* layer);

} // namespace undo
