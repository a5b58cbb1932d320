#pragma once
// TForm3: the about window, shown modally by the main window's "?".
#include <QDialog>

class QLabel;
class QPushButton;

namespace rzk {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* sLabel1 = nullptr;        // what the program is for
    QLabel* sLabel2 = nullptr;        // credits
    QPushButton* sButton1 = nullptr;  // "Закрыть"
};

}  // namespace rzk
