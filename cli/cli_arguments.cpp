#include "cli/cli_arguments.h"

CliArguments ParseCliArguments(const QStringList& args, int fileCount, bool allowJson)
{
    CliArguments parsed;
    bool optionsEnded = false;
    for (const QString& a : args) {
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            parsed.help = true;
        } else if (!optionsEnded && allowJson && a == QLatin1String("--json")) {
            parsed.json = true;
        } else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            parsed.error = QStringLiteral("unknown option '%1'").arg(a);
            return parsed;
        } else {
            parsed.files << a;
        }
    }
    if (parsed.help)
        return parsed;
    if (parsed.files.contains(QString()))
        parsed.error = QStringLiteral("FILE is empty");
    else if (parsed.files.size() < fileCount)
        parsed.error = QStringLiteral("missing FILE");
    else if (parsed.files.size() > fileCount)
        parsed.error = fileCount == 0 ? QStringLiteral("unexpected argument '%1'").arg(parsed.files.first())
                                      : QStringLiteral("one FILE only, got %1").arg(parsed.files.size());
    return parsed;
}
