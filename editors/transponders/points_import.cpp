// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/points_import.h"

#include "profile/tprofile.h"

QList<PointsImport::Row> PointsImport::Rows(const QList<Transponder>& transponders, const BandSetup& band, int model)
{
    QList<Row> rows;
    rows.reserve(transponders.size());
    for (qsizetype i = 0; i < transponders.size(); ++i)
        rows.append(Row{int(i + 1), transponders[i], TransponderPoint::Map(transponders[i], band, model)});
    return rows;
}

std::optional<QList<int>> PointsImport::ParseSelection(const QString& text, QString* error)
{
    QList<int> numbers;
    constexpr int MaxNumber = 1'000'000;
    for (const QString& rawPart : text.split(QLatin1Char(','))) {
        const QString part = rawPart.trimmed();
        bool ok1 = false;
        bool ok2 = false;
        int from = 0;
        int to = 0;
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        if (dash > 0) {
            from = part.left(dash).trimmed().toInt(&ok1);
            to = part.mid(dash + 1).trimmed().toInt(&ok2);
        } else {
            from = to = part.toInt(&ok1);
            ok2 = ok1;
        }
        if (!ok1 || !ok2 || from < 1 || to < from || to > MaxNumber) {
            *error = QStringLiteral("'%1' is not a transponder number or range (as 1,4,7 or 3-6)").arg(part);
            return std::nullopt;
        }
        for (int n = from; n <= to; ++n) {
            if (numbers.size() > MaxNumber) {
                *error = QStringLiteral("too many transponders selected");
                return std::nullopt;
            }
            numbers << n;
        }
    }
    return numbers;
}

void PointsImport::StorePoint(TProfile& profile, int index, const DetPoint& p)
{
    profile.SetPointFreq(index, p.Freq);
    profile.SetPointVLNB(index, p.VLNB);
    profile.SetPointR22kHz(index, p.R22kHz);
    profile.SetPointSymRate(index, p.SymRate);
    profile.SetPointCodeRate(index, p.CodeRate);
    profile.SetPointSpecInv(index, p.SpecInv);
    profile.SetPointName(index, p.Name);
    profile.SetPointDVB(index, p.DVB);
    profile.SetPointConst(index, p.Const);
}

PointsImport::Result PointsImport::Apply(TProfile& profile, const QList<Row>& rows, const QList<int>& selection, int start)
{
    Result r;
    if (start < 1 || start > PointCount) {
        r.error = QStringLiteral("the first point to fill must be 1 to %1, not %2").arg(PointCount).arg(start);
        return r;
    }
    const int room = PointCount - start + 1;
    QList<int> chosen;
    if (selection.isEmpty()) {
        for (const Row& row : rows) {
            if (!row.mapping.Importable())
                continue;
            if (chosen.size() < room)
                chosen << row.number;
            else
                ++r.leftOut;
        }
        if (chosen.isEmpty()) {
            r.error = rows.isEmpty() ? QStringLiteral("the table holds no transponders")
                                     : QStringLiteral("none of the table's %1 transponders can be imported").arg(rows.size());
            return r;
        }
    } else {
        for (int n : selection) {
            if (n < 1 || n > rows.size()) {
                r.error = QStringLiteral("transponder %1: the table has %2").arg(n).arg(rows.size());
                return r;
            }
            if (chosen.contains(n)) {
                r.error = QStringLiteral("transponder %1 is selected twice").arg(n);
                return r;
            }
            const Row& row = rows[n - 1];
            if (!row.mapping.Importable()) {
                r.error = QStringLiteral("transponder %1 cannot be imported: %2").arg(n).arg(row.mapping.reason);
                return r;
            }
            chosen << n;
        }
        if (chosen.size() > room) {
            r.error = QStringLiteral("%1 transponders selected, but points %2 to %3 are only %4")
                          .arg(chosen.size())
                          .arg(start)
                          .arg(PointCount)
                          .arg(room);
            return r;
        }
    }
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const int index = start - 1 + int(i);
        StorePoint(profile, index, *rows[chosen[i] - 1].mapping.point);
        r.filled << index;
    }
    r.numbers = chosen;
    r.ok = true;
    return r;
}
