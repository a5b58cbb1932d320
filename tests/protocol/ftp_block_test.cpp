/*
 * Checks that FtpWriteCommand builds the exact wire text and that ParseFtpReply reads the answer
 * the device gives back. Every FtpTexts field is optional, so a tag missing from the answer stays
 * distinct from an empty value. TransferModesCommand and TransferModeDigits are checked for the
 * mode digits, which are read only from the body ahead of the checksum.
 */
#include "protocol/ftp_block.h"

#include <gtest/gtest.h>

#include "protocol/frame.h"

namespace rzk {

void PrintTo(const FtpTexts& t, std::ostream* os)
{
    // Absent fields print as "-" and present ones in quotes, so a failure shows an absent field
    // apart from an empty one.
    for (const auto* v : {&t.enable, &t.period, &t.name, &t.folder, &t.host, &t.port, &t.profile, &t.user, &t.pass})
        *os << (*v ? "\"" + **v + "\"" : std::string("-")) << " ";
}

namespace {

std::string Framed(const std::string& body)
{
    return body + HexByte(Checksum(body));
}

FtpTexts Filled()
{
    FtpTexts t;
    t.enable = "1";
    // Values are not normalised, so the leading space and sign of period and the negative port
    // reach the wire unchanged.
    t.period = " +015";
    t.name = "\xCD\xC0\xD1\xCE\xD1-1";  // "НАСОС-1"
    t.folder = "";
    t.host = "ftp.example.org";
    t.port = "-1";
    t.profile = "access_point=internet;username=;password=";
    t.user = "rzk";
    t.pass = "p\xE0ss";
    return t;
}

TEST(FtpWriteCommand, FieldsInWireOrderEachValueAsGiven)
{
    EXPECT_EQ(FtpWriteCommand(Filled()), "!RZCF<ftp><enable>1\r<period> +015\r<name>\xCD\xC0\xD1\xCE\xD1-1\r<folder>\r"
                                         "<host>ftp.example.org\r<port>-1\r"
                                         "<profile>access_point=internet;username=;password=\r<user>rzk\r"
                                         "<pass>p\xE0ss\r</ftp>");
}

TEST(ParseFtpReply, WhatTheDeviceRepeatsOfAWriteReadsBackTheSame)
{
    const std::string command = FtpWriteCommand(Filled());
    // Dropping "!RZCF" and prefixing "$RZCf" turns the command into the device's read answer for
    // the same fields.
    EXPECT_EQ(ParseFtpReply(Framed("$RZCf" + command.substr(5))), Filled());
}

TEST(ParseFtpReply, AnAbsentTagIsNotAnEmptyValue)
{
    // Sets one member through a pointer to member on a copy of t, so calls nest to set several
    // fields.
    const auto with = [](std::optional<std::string> FtpTexts::*field, const char* value, FtpTexts t = {}) {
        t.*field = value;
        return t;
    };
    const struct {
        const char* name;
        std::string body;
        FtpTexts expected;
    } cases[] = {
        {"bare write answer", "$RZCFY", {}},
        {"empty folder, no name", "$RZCf<ftp><enable>0\r<folder>\r</ftp>",
         with(&FtpTexts::folder, "", with(&FtpTexts::enable, "0"))},
        {"first occurrence counts", "$RZCf<ftp><user>a\r<user>b\r</ftp>", with(&FtpTexts::user, "a")},
        {"<pass> is not found in <password>", "$RZCf<ftp><profile>password=x\r</ftp>",
         with(&FtpTexts::profile, "password=x")},
    };
    // Tags are searched with their brackets, so "password=" inside profile does not count as a
    // pass field.
    for (const auto& c : cases)
        EXPECT_EQ(ParseFtpReply(Framed(c.body)), c.expected) << c.name;

    // A value with no CR behind it runs to the end, checksum included.
    const std::string frame = Framed("$RZCf<ftp><name>AB");
    EXPECT_EQ(ParseFtpReply(frame).name, "AB" + frame.substr(frame.size() - 2));
}

TEST(TransferModes, CommandAndReplyDigits)
{
    EXPECT_EQ(TransferModesCommand({0, 1, 1, 0}), "!RZCR0110");

    const struct {
        std::string body;
        std::vector<int> digits;
    } cases[] = {
        {"$RZCr0119", {0, 1, 1, 9}},
        {"$RZCR0110", {0, 1, 1, 0}},
        {"$RZCr01x1", {0, 1}},
        {"$RZCrx011", {}},
        {"$RZCr01", {0, 1}},  // the checksum digits behind are no modes
        {"$RZCr", {}},        // checksum 85
        {"$RZCR", {}},        // checksum 65
        {"$RZCr01191", {0, 1, 1, 9}},
    };
    // Digits are read after the fifth character up to the first non-digit, at most four of them,
    // and never from the two checksum characters. "$RZCr" with checksum 85 therefore yields none,
    // and "01191" stops after four digits.
    for (const auto& c : cases)
        EXPECT_EQ(TransferModeDigits(Framed(c.body)), c.digits) << c.body;
    // Frames shorter than the prefix give an empty list.
    EXPECT_TRUE(TransferModeDigits("").empty());
    EXPECT_TRUE(TransferModeDigits("$").empty());
}

}  // namespace
}  // namespace rzk
