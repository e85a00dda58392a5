// Profile throughput: writing the 78 .pro lines, loading them back, and
// decoding one received block. Run: build/<preset>/bin/bench_profile
#include "profile/tprofile.h"

#include <QtTest>

class ProfileBench : public QObject {
    Q_OBJECT
private slots:
    void writeToList()
    {
        FileLines lines;
        TProfile profile(&lines);
        profile.SetDefaults();
        QBENCHMARK { profile.WriteToList(lines, QStringLiteral("bench.pro")); }
        QCOMPARE(lines.size(), 78);
    }

    void loadFromList()
    {
        FileLines lines;
        TProfile writer(&lines);
        writer.SetDefaults();
        writer.WriteToList(lines, QStringLiteral("bench.pro"));
        TProfile reader(&lines);
        QBENCHMARK { reader.LoadFromList(); }
        QVERIFY(reader.HasConfig());
    }

    void applyPointImage()
    {
        FileLines lines;
        TProfile profile(&lines);
        const QByteArray data = "90F9110001016C6B020054504F494E5430310001";
        QBENCHMARK { profile.ApplyMemoryImage(0x0800, data); }
        QCOMPARE(profile.GetPointFreq(0), 1178000u);
    }
};

QTEST_APPLESS_MAIN(ProfileBench)
#include "profile_bench.moc"
