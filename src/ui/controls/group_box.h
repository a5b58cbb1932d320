#pragma once
// Group box whose title is drawn in bold; the controls inside keep the
// group's ordinary font.
#include <QGroupBox>

namespace rzk {

class TsGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TsGroupBox(QWidget* parent = nullptr);
    explicit TsGroupBox(const QString& title, QWidget* parent = nullptr);

    // The font of the title (the group's font, bold).
    QFont TitleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace rzk
