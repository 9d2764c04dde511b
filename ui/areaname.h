#pragma once
// Asks for the name of a new layer (dialog 148). The caller shows it
// modally and takes `layerName` after OK; cancel aborts the caller's work.

#include <QDialog>
#include <QString>

class QLineEdit;

class CAreaName : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 148;
    static constexpr int kNameEdit = 1003;

    explicit CAreaName(QWidget* parent = nullptr);

    // Shown in the field when the dialog opens; holds the typed name after OK.
    QString layerName = QStringLiteral("新图层");

    QLineEdit* nameEdit() const { return m_edit; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit;
};
