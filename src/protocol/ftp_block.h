#pragma once
// The FTP block "ftp" and the transfer modes (window TNaFTP, active settings
// window number 1).
//
// "ftp" on the wire, in write order, each value followed by one CR:
//   <enable>  "0" no periodic state transfer to the FTP server, "1" allowed
//   <period>  transfer interval in minutes, as typed
//   <name>    device name, at most 10 bytes
//   <folder>  folder on the server, may be empty
//   <host>    server address
//   <port>    server port, as typed
//   <profile> the operator's GPRS connection settings
//   <user>    login
//   <pass>    password
// Texts are Windows-1251 bytes.
//
// The transfer modes are four digits after "!RZCR" (write) and after the
// code letter of the "r"/"R" answer: transfer on every change (0) or on
// alarms only (1); FTP transfer forbidden/allowed; CSD transfer to the alarm
// number forbidden/allowed; CSD as the reserve channel forbidden/allowed.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/field_rules.h"

namespace rzk {

// The block's texts. In a parsed reply an absent tag is nothing, which is
// not the same as an empty value: the window leaves that control as it is.
struct FtpTexts {
    std::optional<std::string> enable;
    std::optional<std::string> period;
    std::optional<std::string> name;
    std::optional<std::string> folder;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::optional<std::string> profile;
    std::optional<std::string> user;
    std::optional<std::string> pass;

    bool operator==(const FtpTexts&) const = default;
};

// The longest device name of at most 10 bytes the block takes.
inline constexpr std::size_t kFtpNameBytes = 10;

// One field of the block: its tag, the text that holds its value, and the
// rule its value must meet to be written.
struct FtpTag {
    std::string_view name;
    std::optional<std::string> FtpTexts::*text;
    FieldRule rule;
};

// The block's fields in write order: what the reply is read by, the write is
// built by, and the settings file and the field rules list for the block.
inline constexpr std::array<FtpTag, 9> kFtpTags{{
    {"enable", &FtpTexts::enable, kFlagRule},
    {"period", &FtpTexts::period, {kFieldNumberBytes, FieldForm::WholeNumber}},
    {"name", &FtpTexts::name, {kFtpNameBytes, FieldForm::RequiredText}},
    {"folder", &FtpTexts::folder, {kFieldTextBytes, FieldForm::Text}},
    {"host", &FtpTexts::host, {kFieldTextBytes, FieldForm::RequiredText}},
    {"port", &FtpTexts::port, {kFieldNumberBytes, FieldForm::WholeNumber}},
    {"profile", &FtpTexts::profile, {kFieldTextBytes, FieldForm::RequiredText}},
    {"user", &FtpTexts::user, {kFieldTextBytes, FieldForm::RequiredText}},
    {"pass", &FtpTexts::pass, {kFieldTextBytes, FieldForm::RequiredText}},
}};

// The texts of a reply frame (the whole frame text, "$" to the checksum):
// each tag's first occurrence anywhere in the frame, its value up to the
// next CR or the end of the frame.
FtpTexts ParseFtpReply(std::string_view frame);

// The write command "!RZCF<ftp><enable>…\r…<pass>…\r</ftp>" without
// checksum, every value exactly as given (an absent one written empty).
std::string FtpWriteCommand(const FtpTexts& texts);

// "!RZCr": read the transfer modes.
inline constexpr std::string_view kTransferModesRead = "!RZCr";
// "!RZCR" followed by the four mode digits (item indexes 0-9).
std::string TransferModesCommand(const std::array<int, 4>& modes);

// The mode digits of an "r"/"R" answer: positions 6-9 of the frame without
// its checksum, read in order up to the first position that is missing or
// not a decimal digit. A short or malformed answer gives fewer than four.
std::vector<int> TransferModeDigits(std::string_view frame);

}  // namespace rzk
