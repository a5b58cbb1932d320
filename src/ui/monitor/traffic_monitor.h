#pragma once
// The traffic monitor window ("Монитор обмена"), opened from the main
// window's "Сервис" menu and not modal: every exchange both ways as it
// happens, with its time, the time since the line above, the direction, what
// the line is, the checksum verdict of received frames and the text with its
// control bytes made visible. Lines can be filtered by reply letter and
// direction, copied, and the whole session saved to a text file.
//
// The window is a view of the link's ring (TrafficRing), which records from
// the program's start whether the window is open or not: opened after an
// error, it shows what came before; closed, it only hides, and the session
// stays. The ring keeps the latest 100,000 lines and 16 MB of their text; the
// window shows how many were dropped. The session is saved line by line,
// never as one text.
//
// The window follows the ring only while it is shown: hidden, it costs the
// link one pointer check, and it catches up when it is shown again.
//
// Recording a line costs microseconds; showing lines (the rows, the layout,
// the painting) costs milliseconds, so the window shows them when that holds
// nothing back: when the quiet timer has handled a reply, just after the
// program sent something, and, for text that never goes quiet, once a second.
// It never wakes the program while a reply is being received, which would
// make the quiet timer late.
#include <QPointer>
#include <QWidget>

#include "link/traffic_ring.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace rzk {

class RzkLink;
class TrafficModel;

class TTrafficMonitor : public QWidget, public LinkTap {
    Q_OBJECT
public:
    // A view of the link's ring: the link outlives the window.
    explicit TTrafficMonitor(RzkLink& link, QWidget* parent = nullptr);
    ~TTrafficMonitor() override;

    TrafficRing& Record() { return ring_; }
    TrafficModel& Model() { return *model_; }

    // LinkTap, as the ring's follower while the window is shown: the line is
    // in the ring; the window is brought up to date when that costs the
    // exchange nothing.
    void TapSent(std::string_view wire, SentKind kind) override;
    void TapReceived(std::string_view chunk) override;
    void TapQuiet(std::string_view buffer, BufferKind kind, bool checksumOk) override;
    void TapQuietDone() override;

    // Shows every line recorded so far, laid out and painted now.
    void UpdateLines();

    // The selected rows to the clipboard, one line each.
    void CopySelection();
    // Asks for a file and saves the whole session there.
    void SaveSession();
    bool SaveSessionTo(const QString& path);
    // Forgets every line.
    void ClearLines();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Brings the rows and the counts up to date with the ring; false when
    // there was nothing new.
    bool CatchUp();
    void ApplyFilter();
    void FillLetters();
    void ShowCounts();

    QPointer<RzkLink> link_;
    TrafficRing& ring_;
    TrafficModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* directionBox_ = nullptr;
    QComboBox* letterBox_ = nullptr;
    QCheckBox* chunksBox_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QTimer* streamTimer_ = nullptr;  // text that never goes quiet is shown once a second
    bool updatePosted_ = false;
    std::uint64_t shownTotal_ = 0;  // the ring's line count when the window last caught up
};

// Adds the entry "Монитор обмена" to the "Сервис" menu; what it opens is
// joined by the composition root.
QAction* AddTrafficMonitorAction(QMenu* menu);

}  // namespace rzk
