// SPDX-License-Identifier: GPL-3.0-or-later
// Transponders against the detection points they give, or why they are refused.
#include "editors/transponders/transponder_point.h"

#include <QTest>

namespace {

enum class Band { Ku, KuSingle, C };

BandSetup bandOf(Band b)
{
    BandSetup s;
    s.oscLow = 9750;
    s.oscHigh = b == Band::KuSingle ? 9750 : 10600;
    s.oscBandC = 5150;
    s.satBand = b == Band::C ? 170 : 0;
    return s;
}

Transponder tp(const char* system, std::uint32_t freq, const char* pol, std::optional<std::uint32_t> rate,
               const char* fec = "AUTO", const char* mod = "", const char* inv = "AUTO", const QString& name = QString())
{
    Transponder t;
    t.deliverySystem = QLatin1String(system);
    t.frequency = freq;
    t.polarization = Transponder::PolarizationFromText(QLatin1String(pol)).value_or(Transponder::Polarization::None);
    t.symbolRate = rate;
    t.innerFec = QLatin1String(fec);
    t.modulation = QLatin1String(mod);
    t.inversion = QLatin1String(inv);
    t.name = name;
    return t;
}

// Freq, VLNB, R22kHz, SymRate, CodeRate, SpecInv, Name, DVB, Const
DetPoint pt(std::uint32_t freq, int vlnb, int tone, int sym, int code, int inv, const QByteArray& name, int dvb, int constel)
{
    return DetPoint{freq, std::uint8_t(vlnb), std::uint8_t(tone), std::uint16_t(sym), std::uint8_t(code),
                    std::uint8_t(inv), name.leftJustified(8, ' '), std::uint8_t(dvb), std::uint8_t(constel)};
}

} // namespace

Q_DECLARE_METATYPE(Transponder)
Q_DECLARE_METATYPE(DetPoint)
Q_DECLARE_METATYPE(Band)

class TransponderPointTest : public QObject {
    Q_OBJECT
private slots:
    void map_data();
    void map();
    void names_data();
    void names();
    void fromPointIsTheInverse_data();
    void fromPointIsTheInverse();
    void roundTripNotes();
};

void TransponderPointTest::map_data()
{
    QTest::addColumn<Transponder>("t");
    QTest::addColumn<Band>("band");
    QTest::addColumn<int>("model");
    QTest::addColumn<DetPoint>("point"); // Freq == 0: refused
    QTest::addColumn<QString>("reason");
    const int none = ModelUnknown;
    const DetPoint refused{};

    // Delivery systems and modulations.
    QTest::newRow("DVB-S, no modulation") << tp("DVBS", 10719000, "VERTICAL", 27500000, "3/4") << Band::Ku << none
                                          << pt(969000, 1, 0, 27500, 2, 0, "10719V", 0, 1) << QString();
    QTest::newRow("DVB-S QPSK") << tp("DVBS", 10723000, "HORIZONTAL", 29900000, "5/6", "QPSK") << Band::Ku << none
                                << pt(973000, 2, 0, 29900, 4, 0, "10723H", 0, 1) << QString();
    QTest::newRow("DVB-S with PSK/8") << tp("DVBS", 10723000, "HORIZONTAL", 29900000, "5/6", "PSK/8") << Band::Ku << none
                                      << refused << "contradicts";
    QTest::newRow("DVB-S2 PSK/8 2/3") << tp("DVBS2", 11362000, "HORIZONTAL", 22000000, "2/3", "PSK/8") << Band::Ku
                                      << none << pt(1612000, 2, 0, 22000, 1, 0, "11362H", 1, 3) << QString();
    QTest::newRow("DVB-S2 QPSK 1/4") << tp("DVBS2", 11362000, "VERTICAL", 22000000, "1/4", "QPSK") << Band::Ku << none
                                     << pt(1612000, 1, 0, 22000, 7, 0, "11362V", 1, 1) << QString();
    QTest::newRow("DVB-S2 without modulation") << tp("DVBS2", 11362000, "VERTICAL", 22000000, "2/3") << Band::Ku
                                               << none << refused << "without a modulation";
    QTest::newRow("APSK/16") << tp("DVBS2", 11362000, "VERTICAL", 22000000, "2/3", "APSK/16") << Band::Ku << none
                             << refused << "modulation APSK/16";
    QTest::newRow("APSK/32") << tp("DVBS2", 11362000, "VERTICAL", 22000000, "2/3", "APSK/32") << Band::Ku << none
                             << refused << "modulation APSK/32";
    QTest::newRow("QAM") << tp("DVBS2", 11362000, "VERTICAL", 22000000, "2/3", "QAM/16") << Band::Ku << none
                         << refused << "modulation QAM/16";
    // QAM/AUTO is libdvbv5's word for a modulation left to the tuner.
    QTest::newRow("DVB-S2 QAM/AUTO") << tp("DVBS2", 11362000, "VERTICAL", 22000000, "2/3", "QAM/AUTO") << Band::Ku
                                     << none << refused << "without a modulation";
    QTest::newRow("DVB-S QAM/AUTO") << tp("DVBS", 11362000, "VERTICAL", 22000000, "2/3", "QAM/AUTO") << Band::Ku
                                    << none << pt(1612000, 1, 0, 22000, 1, 0, "11362V", 0, 1) << QString();
    QTest::newRow("DVB-T") << tp("DVBT", 474000000, "", std::nullopt) << Band::Ku << none << refused
                           << "delivery system DVBT";
    QTest::newRow("DSS") << tp("DSS", 12224000, "LEFT", 20000000) << Band::Ku << none << refused
                         << "delivery system DSS";
    QTest::newRow("no delivery system") << tp("", 12224000, "LEFT", 20000000) << Band::Ku << none << refused
                                        << "no delivery system";

    // Polarisations.
    QTest::newRow("left is 18 V") << tp("DVBS", 12224000, "LEFT", 27500000) << Band::Ku << none
                                  << pt(1624000, 2, 1, 27500, 2, 0, "12224L", 0, 1) << QString();
    QTest::newRow("right is 13 V") << tp("DVBS", 12224000, "RIGHT", 27500000) << Band::Ku << none
                                   << pt(1624000, 1, 1, 27500, 2, 0, "12224R", 0, 1) << QString();
    QTest::newRow("no polarisation") << tp("DVBS", 12224000, "", 27500000) << Band::Ku << none << refused
                                     << "no polarisation";

    // The band edge, equal oscillators, C band.
    QTest::newRow("11,699,999 kHz: low band") << tp("DVBS", 11699999, "H", 27500000) << Band::Ku << none
                                              << pt(1949999, 2, 0, 27500, 2, 0, "11699H", 0, 1) << QString();
    QTest::newRow("11,700,000 kHz: high band") << tp("DVBS", 11700000, "H", 27500000) << Band::Ku << none
                                               << pt(1100000, 2, 1, 27500, 2, 0, "11700H", 0, 1) << QString();
    QTest::newRow("one oscillator: tone off") << tp("DVBS", 11700000, "H", 27500000) << Band::KuSingle << none
                                              << pt(1950000, 2, 0, 27500, 2, 0, "11700H", 0, 1) << QString();
    QTest::newRow("C band") << tp("DVBS", 3934000, "R", 5714000, "7/8") << Band::C << none
                            << pt(1216000, 1, 0, 5714, 6, 0, "3934R", 0, 1) << QString();
    QTest::newRow("C band, Ku downlink") << tp("DVBS", 11362000, "H", 22000000) << Band::C << none << refused
                                         << "first IF -6212 MHz";
    QTest::newRow("Ku band, C downlink") << tp("DVBS", 3934000, "R", 5714000) << Band::Ku << none << refused
                                         << "first IF -5816 MHz";

    // First IF limits.
    QTest::newRow("IF 950 MHz") << tp("DVBS", 10700000, "V", 27500000) << Band::Ku << none
                                << pt(950000, 1, 0, 27500, 2, 0, "10700V", 0, 1) << QString();
    QTest::newRow("IF 949.999 MHz") << tp("DVBS", 10699999, "V", 27500000) << Band::Ku << none << refused
                                    << "first IF 949.999 MHz outside 950 - 2150 MHz";
    QTest::newRow("IF 2150 MHz") << tp("DVBS", 12750000, "V", 27500000) << Band::Ku << none
                                 << pt(2150000, 1, 1, 27500, 2, 0, "12750V", 0, 1) << QString();
    QTest::newRow("IF 2150.001 MHz") << tp("DVBS", 12750001, "V", 27500000) << Band::Ku << none << refused
                                     << "first IF 2150.001 MHz";
    QTest::newRow("C band IF 2150 MHz") << tp("DVBS", 3000000, "V", 27500000) << Band::C << none
                                        << pt(2150000, 1, 0, 27500, 2, 0, "3000V", 0, 1) << QString();

    // Symbol rates: rounded to the nearest kS/s, then the model's limits.
    QTest::newRow("1,999,499 S/s") << tp("DVBS", 11000000, "V", 1999499) << Band::Ku << none << refused
                                   << "symbol rate 1999 kS/s outside 2000 - 45000 kS/s";
    QTest::newRow("1,999,500 S/s") << tp("DVBS", 11000000, "V", 1999500) << Band::Ku << none
                                   << pt(1250000, 1, 0, 2000, 2, 0, "11000V", 0, 1) << QString();
    QTest::newRow("45,000,499 S/s") << tp("DVBS", 11000000, "V", 45000499) << Band::Ku << none
                                    << pt(1250000, 1, 0, 45000, 2, 0, "11000V", 0, 1) << QString();
    QTest::newRow("45,000,500 S/s") << tp("DVBS", 11000000, "V", 45000500) << Band::Ku << none << refused
                                    << "symbol rate 45001 kS/s";
    QTest::newRow("no symbol rate") << tp("DVBS", 11000000, "V", std::nullopt) << Band::Ku << none << refused
                                    << "no symbol rate";
    QTest::newRow("KESTRALIN S2 8PSK 30000") << tp("DVBS2", 11000000, "V", 30000000, "3/5", "PSK/8") << Band::Ku
                                             << ModelKestralin << pt(1250000, 1, 0, 30000, 10, 0, "11000V", 1, 3)
                                             << QString();
    QTest::newRow("KESTRALIN S2 8PSK 30001") << tp("DVBS2", 11000000, "V", 30001000, "3/5", "PSK/8") << Band::Ku
                                             << ModelKestralin << refused << "outside 2000 - 30000 kS/s";
    QTest::newRow("KESTRALIN S2 QPSK 33000") << tp("DVBS2", 11000000, "V", 33000000, "9/10", "QPSK") << Band::Ku
                                             << ModelKestralin << pt(1250000, 1, 0, 33000, 12, 0, "11000V", 1, 1)
                                             << QString();
    QTest::newRow("KESTRALIN S2 QPSK 33001") << tp("DVBS2", 11000000, "V", 33001000, "9/10", "QPSK") << Band::Ku
                                             << ModelKestralin << refused << "outside 2000 - 33000 kS/s";
    QTest::newRow("KESTRALIN+ S2 8PSK 45000") << tp("DVBS2", 11000000, "V", 45000000, "8/9", "PSK/8") << Band::Ku
                                              << ModelKestralinPlus << pt(1250000, 1, 0, 45000, 11, 0, "11000V", 1, 3)
                                              << QString();
    QTest::newRow("no meter: S2 8PSK 45001") << tp("DVBS2", 11000000, "V", 45001000, "8/9", "PSK/8") << Band::Ku
                                             << none << refused << "outside 2000 - 45000 kS/s";

    // Code rates: AUTO, NONE and rates the list does not offer give 3/4.
    QTest::newRow("FEC AUTO") << tp("DVBS2", 11000000, "V", 27500000, "AUTO", "PSK/8") << Band::Ku << none
                              << pt(1250000, 1, 0, 27500, 2, 0, "11000V", 1, 3) << QString();
    QTest::newRow("FEC NONE") << tp("DVBS", 11000000, "V", 27500000, "NONE") << Band::Ku << none
                              << pt(1250000, 1, 0, 27500, 2, 0, "11000V", 0, 1) << QString();
    QTest::newRow("DVB-S 4/5 not offered") << tp("DVBS", 11000000, "V", 27500000, "4/5") << Band::Ku << none
                                           << pt(1250000, 1, 0, 27500, 2, 0, "11000V", 0, 1) << QString();
    QTest::newRow("S2 8PSK 1/2 not offered") << tp("DVBS2", 11000000, "V", 27500000, "1/2", "PSK/8") << Band::Ku
                                             << none << pt(1250000, 1, 0, 27500, 2, 0, "11000V", 1, 3) << QString();
    QTest::newRow("DVB-S 1/2") << tp("DVBS", 11000000, "V", 27500000, "1/2") << Band::Ku << none
                               << pt(1250000, 1, 0, 27500, 0, 0, "11000V", 0, 1) << QString();
    QTest::newRow("DVB-S 7/8") << tp("DVBS", 11000000, "V", 27500000, "7/8") << Band::Ku << none
                               << pt(1250000, 1, 0, 27500, 6, 0, "11000V", 0, 1) << QString();
    QTest::newRow("S2 QPSK 4/5") << tp("DVBS2", 11000000, "V", 27500000, "4/5", "QPSK") << Band::Ku << none
                                 << pt(1250000, 1, 0, 27500, 3, 0, "11000V", 1, 1) << QString();
    QTest::newRow("S2 QPSK 1/3") << tp("DVBS2", 11000000, "V", 27500000, "1/3", "QPSK") << Band::Ku << none
                                 << pt(1250000, 1, 0, 27500, 8, 0, "11000V", 1, 1) << QString();
    QTest::newRow("S2 QPSK 2/5") << tp("DVBS2", 11000000, "V", 27500000, "2/5", "QPSK") << Band::Ku << none
                                 << pt(1250000, 1, 0, 27500, 9, 0, "11000V", 1, 1) << QString();
    QTest::newRow("S2 QPSK 6/7 not offered") << tp("DVBS2", 11000000, "V", 27500000, "6/7", "QPSK") << Band::Ku
                                             << none << pt(1250000, 1, 0, 27500, 2, 0, "11000V", 1, 1) << QString();

    // Spectral inversion.
    QTest::newRow("inversion ON") << tp("DVBS", 11000000, "V", 27500000, "3/4", "", "ON") << Band::Ku << none
                                  << pt(1250000, 1, 0, 27500, 2, 1, "11000V", 0, 1) << QString();
    QTest::newRow("inversion OFF") << tp("DVBS", 11000000, "V", 27500000, "3/4", "", "OFF") << Band::Ku << none
                                   << pt(1250000, 1, 0, 27500, 2, 0, "11000V", 0, 1) << QString();
}

void TransponderPointTest::map()
{
    QFETCH(Transponder, t);
    QFETCH(Band, band);
    QFETCH(int, model);
    QFETCH(DetPoint, point);
    QFETCH(QString, reason);
    const TransponderPoint::Mapping m = TransponderPoint::Map(t, bandOf(band), model);
    if (point.Freq == 0) {
        QVERIFY2(!m.Importable(), "imported where it must be refused");
        QVERIFY2(m.reason.contains(reason), qPrintable(m.reason));
        return;
    }
    QVERIFY2(m.Importable(), qPrintable(m.reason));
    QCOMPARE(m.point->Freq, point.Freq);
    QCOMPARE(m.point->VLNB, point.VLNB);
    QCOMPARE(m.point->R22kHz, point.R22kHz);
    QCOMPARE(m.point->SymRate, point.SymRate);
    QCOMPARE(m.point->CodeRate, point.CodeRate);
    QCOMPARE(m.point->SpecInv, point.SpecInv);
    QCOMPARE(m.point->Name, point.Name);
    QCOMPARE(m.point->DVB, point.DVB);
    QCOMPARE(m.point->Const, point.Const);
}

void TransponderPointTest::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none") << QString() << QByteArray("11362H  ");
    QTest::newRow("CHANNEL") << QStringLiteral("CHANNEL") << QByteArray("11362H  ");
    QTest::newRow("channel3") << QStringLiteral("channel3") << QByteArray("11362H  ");
    QTest::newRow("Channel 12") << QStringLiteral("Channel 12") << QByteArray("11362H  ");
    QTest::newRow("Channel 4 News is a name") << QStringLiteral("Channel 4 News") << QByteArray("Channel ");
    QTest::newRow("exactly 8") << QStringLiteral("Dish USA") << QByteArray("Dish USA");
    QTest::newRow("cut to 8") << QStringLiteral("Eutelsat Hot Bird") << QByteArray("Eutelsat");
    QTest::newRow("blanks around") << QStringLiteral("  Sky UK ") << QByteArray("Sky UK  ");
    QTest::newRow("Latin-1 kept") << QStringLiteral("México") << QByteArray("M\xE9xico  ");
    QTest::newRow("mark dropped") << QStringLiteral("Atyra\u00FD\u0151") << QByteArray("Atyra\xFDo ");
    QTest::newRow("Cyrillic: the frequency instead") << QStringLiteral("\u041F\u0435\u0440\u0432\u044B\u0439") << QByteArray("11362H  ");
    QTest::newRow("some Cyrillic") << QStringLiteral("TV \u041F") << QByteArray("TV ?    ");
}

void TransponderPointTest::names()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    const auto m = TransponderPoint::Map(tp("DVBS2", 11362000, "H", 22000000, "2/3", "PSK/8", "AUTO", name),
                                         bandOf(Band::Ku), ModelUnknown);
    QVERIFY(m.Importable());
    QCOMPARE(m.point->Name, expected);
}

void TransponderPointTest::fromPointIsTheInverse_data()
{
    QTest::addColumn<DetPoint>("point");
    QTest::addColumn<Band>("band");
    QTest::newRow("default point 1") << pt(1178000, 1, 1, 27500, 2, 0, "TPOINT01", 0, 1) << Band::Ku;
    QTest::newRow("default point 2") << pt(1158500, 2, 1, 27500, 2, 0, "TPOINT02", 0, 1) << Band::Ku;
    QTest::newRow("low band S2 8PSK") << pt(1362000, 2, 0, 22000, 1, 1, "HOTBIRD", 1, 3) << Band::Ku;
    QTest::newRow("S2 QPSK 1/4") << pt(1362000, 1, 0, 2000, 7, 0, "A", 1, 1) << Band::Ku;
    QTest::newRow("C band") << pt(1216000, 1, 0, 5714, 6, 0, "C", 0, 1) << Band::C;
    QTest::newRow("Latin-1 name") << pt(1216000, 2, 0, 5714, 6, 0, "M\xE9xico", 0, 1) << Band::C;
}

void TransponderPointTest::fromPointIsTheInverse()
{
    QFETCH(DetPoint, point);
    QFETCH(Band, band);
    const Transponder t = TransponderPoint::FromPoint(point, bandOf(band));
    const auto back = TransponderPoint::Map(t, bandOf(band), ModelUnknown);
    QVERIFY2(back.Importable(), qPrintable(back.reason));
    QCOMPARE(*back.point, point);
    QVERIFY(TransponderPoint::RoundTripNote(point, bandOf(band)).isEmpty());
}

void TransponderPointTest::roundTripNotes()
{
    const BandSetup ku = bandOf(Band::Ku);
    // The tone on below 11,700 MHz: the downlink comes back in the low band.
    QVERIFY(TransponderPoint::RoundTripNote(pt(1000000, 1, 1, 27500, 2, 0, "X", 0, 1), ku).contains("22 kHz ON"));
    QVERIFY(TransponderPoint::RoundTripNote(pt(1000000, 1, 0, 20000, 5, 0, "X", 2, 1), ku).contains("DSS"));
    QVERIFY(TransponderPoint::RoundTripNote(pt(1178000, 1, 1, 27500, 2, 0, "CHANNEL", 0, 1), ku).contains("name"));
    QVERIFY(TransponderPoint::RoundTripNote(pt(1178000, 1, 1, 27500, 3, 0, "X", 0, 1), ku).contains("4/5"));
    // DVB-S stored with 8PSK is written as QPSK, as the editor shows it.
    QCOMPARE(TransponderPoint::FromPoint(pt(1178000, 1, 1, 27500, 2, 0, "X", 0, 3), ku).modulation, QStringLiteral("QPSK"));
}

QTEST_APPLESS_MAIN(TransponderPointTest)
#include "transponder_point_test.moc"
