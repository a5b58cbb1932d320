#pragma once
// The whole program against the simulated device on a pseudo-terminal, as
// start-up creates it (the other windows made when first opened), buttons clicked, the device's replies
// travelling through the real port, event thread, quiet timer and dispatch.
// Controls are found by their designer names, as the user knows them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/rzk_link.h"
#include "register/register_settings.h"
#include "rzk-sim/simulator.h"
#include "serial/bcport.h"
#include "ui/controls/alerts.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/status_lamp.h"
#include "ui/main/device_table_panel.h"
#include "ui/main/main_window.h"

#include "ui/controls/qstring_print.h"  // the tests' own printer

namespace rzk {
inline void PrintTo(LinkState state, std::ostream* os)
{
    static const char* const names[] = {"Closed", "Idle", "Waiting", "Lost"};
    *os << names[static_cast<int>(state)];
}
}  // namespace rzk

namespace rzk::e2e {

struct LogEntry {
    QString text;
    QColor color;
};

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 128, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kLampGreen = qRgb(0, 255, 0);  // the status lamp of an open port

// The buttons that send a request of their own and follow the exchange.
inline const char* const kSendingButtons[] = {"sButton2", "sButton5", "sButton6", "sButton16", "sButton7"};
// The number edits 1-5.
inline const char* const kNumberEdits[] = {"sMaskEdit3", "sMaskEdit4", "sMaskEdit5", "sMaskEdit6", "sMaskEdit7"};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device is reached through a link of a fixed name, as a user
        // keeps the port's name when the device is plugged in again.
        ASSERT_TRUE(dir_.isValid());
        sim::Options options;
        options.probeIntervalMs = 0;  // the test probes when it wants the handshake
        options.link = LinkPath().toStdString();
        sim_ = std::make_unique<sim::Simulator>(options);
        sim_->Start();
        Start();
        form_->show();
    }

    void TearDown() override
    {
        program_.reset();
        sim_->Stop();
    }

    // The program started (again: the one before goes first).
    void Start()
    {
        program_.reset();
        program_ = std::make_unique<TProgram>();
        form_ = &program_->Form1();
        // The register has tests of its own (register_e2e_test.cpp); here the
        // program records no session, so the figures of the link (descriptors,
        // threads, CPU after a loss) are the link's alone.
        const QString quiet = dir_.filePath(QStringLiteral("no-register.conf"));
        RegisterSettings off;
        off.record = false;
        ASSERT_TRUE(SaveRegisterSettings(off, quiet));
        program_->SetSettingsPath(quiet);
    }

    // A control of a window by its designer name (the settings windows reuse
    // names of the main window's controls: look inside the window meant).
    template <typename T> static T* FindIn(const QObject* window, const char* name)
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            throw std::runtime_error(std::string("no control ") + name);
        return w;
    }
    // A control of the program by its designer name.
    template <typename T> T* Find(const char* name) const { return FindIn<T>(form_, name); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    TsMaskEdit* Edit(const char* name) const { return Find<TsMaskEdit>(name); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
    QTableWidget* Grid() const { return Find<QTableWidget>("StringGrid1"); }
    void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }

    // The device's name through its link.
    QString LinkPath() const { return dir_.filePath(QStringLiteral("ttyRZK")); }

    // "Пуск" on the simulated device (its terminal unless a port is given).
    void Open(const QString& port = QString())
    {
        Find<QComboBox>("sComboBox1")->setEditText(port.isEmpty() ? QString::fromStdString(sim_->SlavePath()) : port);
        Click("sButton1");
        ASSERT_TRUE(form_->Link().IsOpen());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    }

    // The handshake and the initial reads, up to the sensor unit's answer.
    void Connect(const QString& port = QString())
    {
        Open(port);
        if (HasFatalFailure())
            return;
        sim_->SendProbe();
        ASSERT_TRUE(WaitForCommand("!#MRN000u1", 8000)) << Commands();
        ASSERT_TRUE(WaitUntilIdle());  // the sensor unit's answer has been dispatched
    }

    // The exchange has ended: the link waits for no answer.
    bool WaitUntilIdle(int ms = 8000)
    {
        return QTest::qWaitFor([&] { return form_->Link().State() == LinkState::Idle; }, ms);
    }

    std::vector<LogEntry> Log() const
    {
        std::vector<LogEntry> out;
        for (QTextBlock b = Find<QTextEdit>("sRichEdit1")->document()->begin(); b.isValid(); b = b.next()) {
            QColor color;
            if (auto it = b.begin(); !it.atEnd())
                color = it.fragment().charFormat().foreground().color();
            if (!b.text().isEmpty())
                out.push_back({b.text(), color});
        }
        return out;
    }

    int LogLineCount(const QString& text, QRgb color) const
    {
        int n = 0;
        for (const auto& e : Log())
            n += e.text == text && e.color.rgb() == color;
        return n;
    }
    bool HasLogLine(const QString& text, QRgb color) const { return LogLineCount(text, color) > 0; }

    bool WaitForLogLine(const QString& text, QRgb color, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return HasLogLine(text, color); }, ms);
    }

    std::string LogText() const
    {
        std::string all;
        for (const auto& e : Log())
            all += "[" + e.text.toStdString() + "] ";
        return all;
    }

    // True once a command line beginning with prefix has reached the device.
    bool WaitForCommand(const std::string& prefix, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return CommandCount(prefix) > 0; }, ms);
    }

    int CommandCount(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& line : sim_->CommandLog())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // The command lines without their checksum and LF.
    std::vector<std::string> CommandTexts() const
    {
        std::vector<std::string> out;
        for (const auto& line : sim_->CommandLog())
            out.push_back(line.size() >= 3 ? line.substr(0, line.size() - 3) : line);
        return out;
    }

    std::string Commands() const
    {
        std::string all;
        for (const auto& c : CommandTexts())
            all += "[" + c + "] ";
        return all;
    }

    // A cell of device row 1-32 (the grid's header is not a row).
    QString Cell(int deviceRow, int col) const
    {
        const auto* item = Grid()->item(deviceRow - 1, col);
        return item ? item->text() : QString();
    }
    bool CellMarked(int deviceRow, int col) const
    {
        const auto* item = Grid()->item(deviceRow - 1, col);
        return item && item->data(Qt::UserRole).toBool();
    }
    int LastDeviceRow() { return form_->DeviceTablePanel().LastDeviceRow(); }

    // The editor's "Добавить" ... "OK" for one device.
    void AddDevice(int type, int speed, const QString& number)
    {
        Click("sButton10");  // "Добавить"
        Find<QComboBox>("sComboBox3")->setCurrentIndex(type);
        Find<QComboBox>("sComboBox4")->setCurrentIndex(speed);
        Edit("sMaskEdit8")->SetText(number);
        Click("sButton11");  // "OK"
    }

    QString StatusText() const { return Find<QLabel>("sStatusBar1Panel1")->text(); }
    QRgb LampColor() const { return Find<TStatusLamp>("StatusLamp")->Color().rgb(); }

    // The names of the sending buttons that are enabled (or not).
    std::string SendingButtons(bool enabled) const
    {
        std::string names;
        for (const char* name : kSendingButtons)
            if (Button(name)->isEnabled() == enabled)
                names += std::string(name) + " ";
        return names;
    }

    QTemporaryDir dir_;
    AlertRecorder alerts_;
    std::unique_ptr<sim::Simulator> sim_;
    std::unique_ptr<TProgram> program_;
    TForm1* form_ = nullptr;  // the program's main window
};

}  // namespace rzk::e2e
