#include "cli/cli_frontend.h"

#include "cli/cli_command.h"

void CliFrontEnd::AppendLog(const QString& entry)
{
    CliOut(entry); // an entry holding a line break prints as two lines
}

MessageReply CliFrontEnd::ShowMessage(const QString& text, const QString& caption,
                                      MessageButtons buttons, MessageIcon)
{
    m_captions << caption;
    CliErr(caption + QLatin1String(": ") + text);
    // A question here could only be about unsaved changes, and the command
    // line holds none: go on without saving.
    return buttons == MessageButtons::YesNoCancel ? MessageReply::No : MessageReply::Ok;
}
