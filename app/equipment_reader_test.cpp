// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the equipment's records back over the real serial code against the
// emulator: the Receive reads, what a read-back compares, and what it cannot.

#include "app/equipment_reader.h"
#include "app/send_line.h"
#include "sim/emulated_line.h"

#include <QtTest>

class EquipmentReaderTest : public QObject {
    Q_OBJECT

    static TProfile sentProfile()
    {
        TProfile p(nullptr);
        p.SetDefaults();
        p.SetMessageText(0, "KESTRALIN+");
        p.SetPointName(2, "HOTBIRD");
        p.SetMinDetLev(40);
        return p;
    }

    // Writes the data lines of `p` as Send does.
    static bool write(SerialPort& port, TProfile& p)
    {
        FileLines lines;
        p.WriteToList(lines, QStringLiteral("x.pro"));
        for (const QByteArray& line : lines) {
            const SendLine parsed = ClassifySendLine(line);
            if (parsed.kind == SendLine::Kind::Command && !port.SendCommand(parsed.command))
                return false;
        }
        return true;
    }

private slots:
    void reads_areThoseOfAReceive()
    {
        const std::vector<MemoryRead> all = ProfileReads(ProfileBlocks::All());
        QCOMPARE(int(all.size()), 69);
        QCOMPARE(all[0].address, std::uint16_t(0x1F00));
        QCOMPARE(all[0].count, 22);
        QCOMPARE(all[16].address, std::uint16_t(0x092C));
        QCOMPARE(all[17].address, std::uint16_t(0x000D));
        QCOMPARE(all[17].count, 19);
        QCOMPARE(all[18].address, std::uint16_t(0x0020));
        QCOMPARE(all[68].address, std::uint16_t(0x0370));
        QCOMPARE(int(ProfileReads(ProfileBlocks {false, false, true}).size()), 52);
        QCOMPARE(int(ProfileReads(ProfileBlocks {true, true, false}).size()), 17);
    }

    void readBack_ofAGoodWrite_passes_andOfAWeakCell_namesTheField()
    {
        for (const int corrupt : {-1, 4}) {
            EmulatorOptions options;
            options.faults.corruptWrite = corrupt; // the 4th write: point 3
            EmulatedLine line(options);
            QVERIFY(line.Ready());
            TProfile sent = sentProfile();
            QVERIFY(write(line.port, sent));
            int steps = 0;
            const EquipmentReadResult read = ReadEquipment(line.port, ProfileBlocks::All(),
                                                           [&](int done, int total, const QByteArray&) {
                                                               QCOMPARE(done, ++steps);
                                                               QCOMPARE(total, 69);
                                                           });
            QVERIFY(read.complete);
            QCOMPARE(steps, 69);
            const VerifyResult verify = CompareReadBack(sent, read);
            QVERIFY(verify.unverified.isEmpty());
            if (corrupt < 0) {
                QVERIFY(verify.Passed());
                continue;
            }
            QCOMPARE(verify.differences.size(), 1);
            QCOMPARE(DifferenceLine(verify.differences[0], "sent", "read"),
                     QStringLiteral("point 3 \"Tuning frequency at first IF\": sent 1178.000 MHz, read 1178.001 MHz"));
        }
    }

    // A block whose reads stop answering is not read from there on, and is
    // never taken for what was sent.
    void silentEquipment_leavesTheRestUnverified()
    {
        EmulatorOptions options;
        options.faults.silentAfter = 3; // answers three reads: config, points 1 and 2
        EmulatedLine line(options);
        QVERIFY(line.Ready());
        const TProfile sent = sentProfile();
        const EquipmentReadResult read = ReadEquipment(line.port, ProfileBlocks {true, true, false});
        QVERIFY(!read.complete);
        QVERIFY(read.read.config);
        QVERIFY(read.read.points[0] && read.read.points[1] && !read.read.points[2]);
        QCOMPARE(read.problems,
                 QStringList {"Detection points 3 to 16 not read: no answer to *?E2P0828014"});
        const VerifyResult verify = CompareReadBack(sent, read);
        QVERIFY(!verify.Passed());
        // The point the equipment did not give back is not compared: its
        // default name would otherwise read as a difference.
        QCOMPARE(verify.differences.size(), 1);
        QCOMPARE(verify.differences[0].field, QStringLiteral("Minimum noise level to detect LNB"));
    }
};

QTEST_APPLESS_MAIN(EquipmentReaderTest)
#include "equipment_reader_test.moc"
