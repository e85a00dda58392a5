// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile_defaults.h"

#include <array>

namespace {

constexpr std::array<DefaultMessage, MessageCount> kMessages{{
    {"KESTRALIN", 18, 2},
    {"CO: ACME LTD.", 18, 0},
    {"USER: JOHN SMITH", 18, 0},
    {"TERVIX", 18, 2},
    {"MAGNOVALTIS S.A.", 18, 2},
    {"SATELLITE ANALYSER", 18, 1},
    {DefaultYearNotice, 7, 2},
    {"1)DETECT", 10, 1},
    {"MAX POWER RATE:", 15, 1},
    {"POWER RATE:", 15, 1},
    {"LNB NOT DETECTED", 21, 1},
    {"2)IDENTIFY", 10, 1},
    {"NET:", 4, 1},
    {"SERVICE LIST:", 13, 1},
    {"3)ADJUST:", 10, 1},
    {"POWER:", 8, 1},
    {"MER:", 8, 1},
    {"CBER:", 8, 1},
    {"VBER:", 8, 1},
    {"LBER:", 8, 1},
    {"Li-Ion BATTERY", 18, 1},
    {"CHARGING:", 10, 1},
    {"ELAPSED TIME:", 18, 1},
    {"LOW BATTERY", 21, 1},
    {"VERY LOW BATTERY", 21, 1},
    {"LNB NOT DETECTED", 21, 1},
    {"LNB SHORT CIRCUIT", 21, 1},
    {"LNB OVER CURRENT", 21, 1},
    {"MANUAL POWER OFF", 21, 1},
    {"AUTO POWER OFF", 21, 1},
    {"BATTERY MODE", 21, 1},
    {"FULL BATTERY", 21, 1},
    {"UPDATE MODE", 21, 1},
    {"HIGH TEMPERATURE", 21, 1},
    {"MPEG-2 NOT DETECTED", 21, 1},
    {"LOADING NETWORK", 21, 1},
    {"LOADING SERVICES", 21, 1},
    {"NETWORK NOT FOUND", 21, 1},
    {"SERVICES NOT FOUND", 21, 1},
    {"SERVICES INFORMATION", 21, 1},
    {"NOT AVAILABLE IN DSS", 21, 1},
    {"SETUP", 10, 1},
    {"SOUND CONTROL", 15, 1},
    {"BACKLIGHT MODE", 15, 1},
    {"CONTRAST LCD", 15, 1},
    {"SELECT MEASURE", 15, 1},
    {"CONFIRM & EXIT", 15, 1},
    {"RESERVED", 17, 1},
    {"RESERVED", 17, 1},
    {"1)CANCEL", 10, 1},
    {"2)OPTION", 10, 1},
    {"3)SELECT", 10, 1},
}};

static_assert(sizeof(DefaultYearNotice) - 1 == 7, "the year notice has exactly seven characters");

} // namespace

const DefaultMessage& DefaultMessageAt(int i)
{
    return kMessages[std::size_t(i)];
}

ConfigRecord DefaultConfig()
{
    ConfigRecord c;
    c.PointIndex = 0;
    c.LastIndex = 1;
    c.VLNB = 1;
    c.R22kHz = 1;
    c.MinDetLev = 10;
    c.SNRHiQ = 50;
    c.LNBtask = 1;
    c.Sound = 1;
    c.OscLowLNB = 9750;
    c.OscHighLNB = 10600;
    c.FreqOption = 0;
    c.Units = 0;
    c.Reserved = 0;
    c.ContrastLCD = 3;
    c.ShowBER = 5;
    c.SatBand = 0x00;
    c.OscBandCLNB = 5150;
    return c;
}

DetPoint DefaultPoint(int k)
{
    DetPoint p;
    p.Freq = k == 1 ? 1158500 : 1178000;
    p.VLNB = k == 1 ? 2 : 1;
    p.R22kHz = 1;
    p.SymRate = 27500;
    p.CodeRate = 2; // 3/4
    p.SpecInv = 0;
    p.Name = QByteArray("TPOINT") + QByteArray::number(k + 1).rightJustified(2, '0');
    p.DVB = 0;
    p.Const = 1;
    return p;
}
