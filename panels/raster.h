#pragma once
// The grating panel: the project's grating pitch (LPI), canvas size and
// display unit, and the view's zoom. A field counts only when it is left
// with Tab or Enter; the layer bar applies it.

#include <QWidget>

#include <cstdint>

class QComboBox;
class QLineEdit;

class CRaster : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 134;
    static constexpr int kUnitList = 1001;
    static constexpr int kLpiEdit = 1003;
    static constexpr int kWidthEdit = 1004;
    static constexpr int kHeightEdit = 1005;
    static constexpr int kScaleEdit = 1006;

    explicit CRaster(QWidget* parent = nullptr);

    float lpi = 0;
    float width = 0, height = 0;
    int32_t scale = 100;   // percent
    int32_t unit = 0;      // 0 inch, 1 cm, 2 mm

    // Writes the fields into the controls, numbers with six significant digits.
    void showValues();
    // Takes the controls into the fields (LPI, width, height, scale, unit),
    // each checked against its limits; a refused one keeps its value, its
    // field is marked with the reason. False when any was refused.
    bool readValues();

    QLineEdit* edit(int id) const;
    QComboBox* unitList() const { return m_unit; }

Q_SIGNALS:
    // (0, 0..3): LPI, width, height or scale committed; (2, 0): another unit.
    void panelChanged(int which, int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Presses the controls leave (a right press on the drop-down) end here,
    // as in a dialog, instead of reaching the bar and its context menu.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onUnitChosen();

    QLineEdit* m_lpi;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLineEdit* m_scale;
    QComboBox* m_unit;
    bool m_keepRefused = false;
};
