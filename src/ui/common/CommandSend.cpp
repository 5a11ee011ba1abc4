#include "ui/common/CommandSend.h"

#include "console/Log.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"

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

bool SendBuilt(QWidget* dialog, const commands::Built& built, commands::SendReport report,
               std::function<void(const LinkResult&)> done)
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
    return runner->start(commands::SendBlocks(built.blocks(), report), std::move(done));
}

} // namespace quorlin::ui
