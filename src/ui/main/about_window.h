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

// The colour of the descriptive labels of the main and about windows.
inline constexpr int kDescriptiveRgb[3] = {2, 48, 68};

}  // namespace rzk
