#pragma once
// What the register tests share: sessions made up of a site, the device's
// numbers and its mode, and a register on either database (a SQLite file in a
// folder of the test's own, or a fresh database on the test's PostgreSQL
// server, started once for the test program).
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pg_server.h"
#include "register/register_entry.h"
#include "register/register_store.h"

namespace rzk::test {

// The settings-file text of a device with these numbers (ten digits each) and mode digit.
inline QString SettingsText(const QStringList& phones, const std::string& mode = "0")
{
    SettingsSnapshot snapshot;
    snapshot.program = "ПрогРЗК 1.14";
    snapshot.saved = "2026-12-13 10:00:00";
    SettingsGroup& modeGroup = snapshot.Group(SettingsGroupId::Mode);
    modeGroup.state = GroupState::Read;
    modeGroup.fields = {{"mode", mode}};
    SettingsGroup& phoneGroup = snapshot.Group(SettingsGroupId::Phones);
    phoneGroup.state = GroupState::Read;
    for (int slot = 1; slot <= 5; ++slot) {
        const std::string number = slot <= phones.size() ? phones[slot - 1].toStdString() : std::string();
        std::string line = number.empty() ? std::string("0000000000") : number;
        line = (number.empty() ? "0" : "8") + line + (slot <= 2 ? "11" : "");
        phoneGroup.fields.push_back({std::to_string(slot), line});
    }
    return QString::fromStdString(WriteSettingsFile(snapshot, RegisterCharset()));
}

inline RegisterEntry Session(const QString& site, const QStringList& phones, const QString& version,
                             const QString& time, const std::string& mode = "0")
{
    RegisterEntry entry = NewRegisterEntry();
    entry.time = RegisterTimeFromText(time);
    entry.engineer = QStringLiteral("Петров");
    entry.site = site;
    entry.port = QStringLiteral("/dev/ttyUSB0");
    entry.adapter = QStringLiteral("0403:6001 FTDI A50285BI");
    entry.version = version;
    entry.initialSettings = SettingsText(phones, mode);
    entry.writes = {{entry.time,
                     QStringLiteral("Режим работы"),
                     QStringLiteral("!RZSR1"),
                     QStringLiteral("confirmed"),
                     QStringLiteral("$RZSR"),
                     {}},
                    {entry.time, QStringLiteral("Номер телефона 3"), QStringLiteral("!RZSF3"),
                     QStringLiteral("refused"), QStringLiteral("$RZSFN"), QStringLiteral("отказ")}};
    entry.finalSettings = SettingsText(phones, mode);
    entry.checks = QStringLiteral("Уровень сигнала 17-21\nКлюч 1 включён: выполнено");
    entry.note = QStringLiteral("Насос заменён");
    return entry;
}

inline std::unique_ptr<PgServer>& PgServerSlot()
{
    static std::unique_ptr<PgServer> server;
    return server;
}

// Started on first use; stopped when the test program ends (PgServerEnvironment).
inline PgServer& SharedPgServer()
{
    if (!PgServerSlot())
        PgServerSlot() = std::make_unique<PgServer>();
    return *PgServerSlot();
}

class PgServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PgServerSlot().reset(); }
};

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A fresh register on the test's database; skips when PostgreSQL is missing.
class RegisterOnBoth : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Postgres) {
            PgServer& server = SharedPgServer();
            if (!server.Running() && !server.Start())
                GTEST_SKIP() << server.Why().toStdString();
            config_ = server.NewDatabase();
        } else {
            ASSERT_TRUE(dir_.isValid());
            config_ = SqliteRegisterConfig(dir_.filePath(QStringLiteral("sub/register.sqlite")));
        }
    }

    QTemporaryDir dir_;
    RegisterConfig config_;
};

}  // namespace rzk::test
