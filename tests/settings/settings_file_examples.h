#pragma once
// The example settings file of the tests, as values to write, as bytes and as values read.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace lw {

// Readable failure output for the parsed values.
inline void PrintTo(const SettingsFileValues& v, std::ostream* os) {
    *os << "{ip=\"" << v.ip << "\" port=\"" << v.port << "\" user=\"" << v.user << "\" pw=\""
        << v.passwordInFile << "\" autostart=" << v.autostart << " minimized=" << v.minimized
        << " save=" << v.save << " filters=" << v.zvei << v.fms << v.pocsag << " id=\""
        << v.remoteControlId << "\"}";
}

namespace test {

// The file as it is saved for C:\Alarm, server 127.0.0.1:9333, user wache1, autostart on,
// minimized off, logging on, ZVEI and FMS on, POCSAG off, remote control 6512.
inline const std::string kExampleFile =
    "C:\\Alarm\\TELNET.INI 12.03.2011/18:05:12\r\n"
    "127.0.0.1           //IP-Adr. Server\r\n"
    "9333                //Port FUNKWART\r\n"
    "wache1              //User\r\n"
    "                    //Passwort\r\n"
    "1                   //autom. Start (0=nein)\r\n"
    "0                   //minimiert (0=nein)\r\n"
    "1                   //speichern (0=nein)\r\n"
    "110                 //ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)\r\n"
    "6512                //Fernsteuerung FMS-Kennung\r\n";

inline SettingsToWrite exampleSettings() {
    SettingsToWrite s;
    s.appDir = "C:\\Alarm";
    s.stamp = "12.03.2011/18:05:12";
    s.ip = "127.0.0.1";
    s.port = "9333";
    s.user = "wache1";
    s.autostartChecked = true;
    s.minimizedChecked = false;
    s.saveFlag = 1;
    s.zveiFilter = 1;
    s.fmsFilter = 1;
    s.pocsagFilter = 0;
    s.remoteControlId = "6512";
    return s;
}

inline SettingsFileValues exampleValues() {
    SettingsFileValues v;
    v.ip = "127.0.0.1";
    v.port = "9333";
    v.user = "wache1";
    v.autostart = true;
    v.save = 1;
    v.zvei = 1;
    v.fms = 1;
    v.remoteControlId = "6512";
    return v;
}

inline std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

inline const std::size_t kTenMegabytes = 10u * 1024u * 1024u;

}  // namespace test
}  // namespace lw
