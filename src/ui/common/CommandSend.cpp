#include "ui/common/CommandSend.h"

#include "commands/SettingText.h"
#include "console/Log.h"
#include "link/PrinterLink.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace quorlin::ui {

void ShowRefusal(QWidget* dialog, const commands::Refusal& refusal)
{
    InfoBox(dialog, QString::fromStdString(refusal.message()));
    if (refusal.field.empty())
        return;
    if (auto* control = dialog->findChild<QWidget*>(QString::fromStdString(refusal.field)))
        control->setFocus();
}

bool SendBuilt(QWidget* dialog, const commands::Built& built, commands::SendReport report, commands::KeepSetting keep)
{
    if (!built.ok()) {
        ShowRefusal(dialog, built.refusal());
        return false;
    }
    LinkRunner* runner = LinkRunner::Current();
    if (!runner) {
        QUORLIN_LOG(logger::Level::err, "SendBuilt", "no link runner: nothing sent");
        return false;
    }
    const auto note = commands::TakeSettingTextNote(built);
    return runner->start(commands::SendBlocks(built.blocks(), report),
                         [dialog = QPointer<QWidget>(dialog), keep = std::move(keep), note](const LinkResult& result) {
                             if (note) {
                                 SetStatusText(StatusText() + "  " + *note);
                                 ShowStatus();
                             }
                             const auto kept = commands::KeepWhenReached(result.ok(), Link().Config(), keep);
                             QStringList messages;
                             for (const std::string& message : commands::KeptMessages(kept))
                                 messages << QString::fromStdString(message);
                             if (!messages.isEmpty())
                                 InfoBox(dialog, messages.join(QLatin1Char('\n')));
                         });
}

} // namespace quorlin::ui
