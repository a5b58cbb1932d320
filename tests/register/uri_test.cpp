// Connection URIs as PostgreSQL's tools write them, read into the settings
// the driver takes; a URI this reading does not take is refused in Russian.
#include <gtest/gtest.h>

#include "register/register_commands.h"
#include "register/register_config.h"

namespace rzk::test {
namespace {

TEST(RegisterUri, ReadsWhatPostgresToolsWrite)
{
    struct Case {
        const char* uri;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* database;
        const char* options;
    };
    const Case cases[] = {
        {"postgresql://rzk@db.example/register", "db.example", 0, "rzk", "", "register", "connect_timeout=5"},
        {"postgresql://rzk@/register?host=/run/postgresql", "/run/postgresql", 0, "rzk", "", "register",
         "connect_timeout=5"},
        {"postgres://ivan:p%40ss%3Aw@10.0.0.5:6543/reg?sslmode=require&connect_timeout=3", "10.0.0.5", 6543, "ivan",
         "p@ss:w", "reg", "sslmode=require;connect_timeout=3"},
        {"postgresql://[::1]:5433/reg", "::1", 5433, "", "", "reg", "connect_timeout=5"},
        {"postgresql://%D0%B8%D0%B2%D0%B0%D0%BD@host/%D0%B6%D1%83%D1%80%D0%BD%D0%B0%D0%BB", "host", 0, "иван", "",
         "журнал", "connect_timeout=5"},
        {"postgresql:///reg?host=%2Ftmp%2Fsock&port=5499&user=u&dbname=other", "/tmp/sock", 5499, "u", "", "other",
         "connect_timeout=5"},
    };
    for (const Case& c : cases) {
        const RegisterUriResult result = ParseRegisterUri(QString::fromUtf8(c.uri));
        ASSERT_TRUE(result.ok) << c.uri << ": " << result.error.toStdString();
        EXPECT_EQ(result.config.kind, RegisterConfig::Kind::Postgres) << c.uri;
        EXPECT_EQ(result.config.host, QString::fromUtf8(c.host)) << c.uri;
        EXPECT_EQ(result.config.port, c.port) << c.uri;
        EXPECT_EQ(result.config.user, QString::fromUtf8(c.user)) << c.uri;
        EXPECT_EQ(result.config.password, QString::fromUtf8(c.password)) << c.uri;
        EXPECT_EQ(result.config.database, QString::fromUtf8(c.database)) << c.uri;
        EXPECT_EQ(result.config.options, QString::fromUtf8(c.options)) << c.uri;
    }
}

TEST(RegisterUri, RefusesWhatItDoesNotTake)
{
    const char* bad[] = {
        "mysql://u@h/db",
        "postgresql://u@h:99999/db",
        "postgresql://u@h:port/db",
        "postgresql://u@h1,h2/db",
        "postgresql://u@h/db?sslmode=require;drop",
        "postgresql://u@h/db?options=-c%20x%3Dy",
        "postgresql://u@h/db?host",
        "postgresql://u%ZZ@h/db",
        "postgresql://u%00@h/db",
        "postgresql://u@h/db two",
        "postgresql://u@[::1/db",
        "postgresql://u@h/a/b",
    };
    for (const char* uri : bad) {
        const RegisterUriResult result = ParseRegisterUri(QString::fromUtf8(uri));
        EXPECT_FALSE(result.ok) << uri;
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("Адрес журнала не принят: "))) << uri;
    }
    EXPECT_FALSE(ParseRegisterUri(QString(5000, QLatin1Char('a'))).ok);
}

TEST(RegisterUri, CommandLineTakesAFileOrAUri)
{
    EXPECT_EQ(RegisterConfigFromArgument(QString()).config, DefaultRegisterConfig());
    EXPECT_EQ(RegisterConfigFromArgument(QStringLiteral("/tmp/r.sqlite")).config,
              SqliteRegisterConfig(QStringLiteral("/tmp/r.sqlite")));
    EXPECT_EQ(RegisterConfigFromArgument(QStringLiteral("postgresql://u@h/db")).config.kind,
              RegisterConfig::Kind::Postgres);
    EXPECT_FALSE(RegisterConfigFromArgument(QStringLiteral("http://h/db")).ok);
}

}  // namespace
}  // namespace rzk::test
