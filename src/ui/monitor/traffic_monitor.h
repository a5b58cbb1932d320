#pragma once
// The traffic monitor window ("Монитор обмена"), opened from the main
// window's "Сервис" menu and not modal: every exchange both ways as it
// happens, with its time, the time since the line above, the direction, what
// the line is, the checksum verdict of received frames and the text with its
// control bytes made visible. Lines can be filtered by reply letter and
// direction, copied, and the whole session saved to a text file.
//
// The window exists only while it is open: it attaches its record to the
// link when it is created and detaches it when it goes, so a closed monitor
// costs the link one pointer check. The record is a ring of the latest
// 100,000 lines; the window shows how many were dropped.
#include <QPointer>
#include <QWidget>

#include "ui/monitor/traffic_log.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace rzk {

class RzkLink;
class TrafficModel;

class TTrafficMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TTrafficMonitor(RzkLink& link, QWidget* parent = nullptr,
                             std::size_t capacity = TrafficLog::kDefaultCapacity);
    ~TTrafficMonitor() override;

    TrafficLog& Record() { return log_; }
    TrafficModel& Model() { return *model_; }

    // Shows what arrived since the last update now (the window otherwise
    // gathers lines for a tenth of a second before it shows them).
    void UpdateLines();

    // The selected rows to the clipboard, one line each.
    void CopySelection();
    // Asks for a file and saves the whole session there.
    void SaveSession();
    bool SaveSessionTo(const QString& path);
    // Forgets every line.
    void ClearLines();

private:
    void ApplyFilter();
    void FillLetters();
    void ShowCounts();

    QPointer<RzkLink> link_;
    TrafficLog log_;
    TrafficModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* directionBox_ = nullptr;
    QComboBox* letterBox_ = nullptr;
    QCheckBox* chunksBox_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QTimer* updateTimer_ = nullptr;
};

}  // namespace rzk
