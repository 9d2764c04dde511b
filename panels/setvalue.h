#pragma once
// The layer value panel: depth, position and size of the selected layer,
// in the grating panel's unit. It edits nothing itself; a field that loses
// the focus tells the layer bar, which applies the values.

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;

class CSetValue : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 132;
    static constexpr int kHeightEdit = 1003;
    static constexpr int kWidthEdit = 1004;
    static constexpr int kDepthEdit = 1005;
    static constexpr int kXEdit = 1010;
    static constexpr int kYEdit = 1011;
    static constexpr int kNearEdit = 1020;   // the depth map's depths, shown only for a layer with a map
    static constexpr int kFarEdit = 1021;

    explicit CSetValue(QWidget* parent = nullptr);

    int32_t depth = 0;
    float x = 0, y = 0;
    float width = 0, height = 0;
    QString widthText, heightText, xText, yText;
    bool hasDepthMap = false;
    int32_t nearDepth = 0, farDepth = 0;
    int32_t unit = 0;   // the grating panel's unit, which the lengths are in

    // Writes the fields into the edits: positions and sizes with four decimals.
    void showValues();
    // Takes the edits into the fields, each checked against its limits.
    // When any is refused nothing is taken: the refused fields are marked
    // with the reason and keep their text.
    bool readValues();
    // How far the layer moves under the lenses, beside its depth; a
    // warning (shown in red, with the reason as its tool tip) when too far.
    void setBudget(const QString& text, const QString& warning);

    QLineEdit* edit(int id) const;

Q_SIGNALS:
    // (1, 0): the values were committed.
    void panelChanged(int which, int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Presses the controls leave (a right press on the drop-down) end here,
    // as in a dialog, instead of reaching the bar and its context menu.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void commit();
    // Whether the field's text is allowed; marks it with the reason if not.
    bool fieldAccepted(QLineEdit* edit);

    QLineEdit* m_depth;
    QLineEdit* m_x;
    QLineEdit* m_y;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLineEdit* m_near;
    QLineEdit* m_far;
    QWidget* m_nearLabel;
    QWidget* m_farLabel;
    QLabel* m_budget;
    bool m_committing = false;
};
