// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/backup_chooser.h"

#include "base/time_stamp.h"

#include "app/backup_store.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int TimeRole = Qt::UserRole + 1;

// Sorts the Taken column by the time itself, not by its text in the
// user's date format.
class BackupItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == BackupChooser::TakenColumn)
            return data(column, TimeRole).toDateTime() < other.data(column, TimeRole).toDateTime();
        return QTreeWidgetItem::operator<(other);
    }
};

QString TakenText(const QDateTime& time)
{
    return TimeStamp(time);
}

QString BlocksText(ProfileBlocks blocks)
{
    if (blocks.IsAll())
        return QStringLiteral("All");
    if (blocks.IsEmpty())
        return QStringLiteral("None (no profile data)");
    QStringList names;
    for (ProfileBlock b : {ProfileBlock::Config, ProfileBlock::Points, ProfileBlock::Messages}) {
        if (blocks.Has(b))
            names << ProfileBlockTitle(b).toLower();
    }
    return QStringLiteral("Partial: %1").arg(names.join(QLatin1String(", ")));
}

} // namespace

BackupChooser::BackupChooser(const QString& folder, QWidget* parent)
    : QDialog(parent),
      m_folder(folder)
{
    setObjectName(QStringLiteral("BackupChooser"));
    setWindowTitle(QStringLiteral("Open backup"));
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Backups taken before sending, in %1:").arg(QDir::toNativeSeparators(folder)),
                             this);
    label->setObjectName(QStringLiteral("BackupFolderLabel"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("BackupList"));
    m_list->setAccessibleName(QStringLiteral("Backups"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Taken"), QStringLiteral("Meter"), QStringLiteral("Port"),
                             QStringLiteral("Blocks"), QStringLiteral("File")});
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->setSortingEnabled(true);
    label->setBuddy(m_list);
    layout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("OpenBtn"));
    m_open->setDefault(true);
    m_other = buttons->addButton(QStringLiteral("Other &file..."), QDialogButtonBox::ActionRole);
    m_other->setObjectName(QStringLiteral("OtherFileBtn"));
    m_other->setToolTip(QStringLiteral("Choose any .pro file, starting in the backup folder"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BackupChooser::Choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_other, &QPushButton::clicked, this, [this] {
        m_otherWanted = true;
        reject();
    });
    connect(m_list, &QTreeWidget::itemActivated, this, &BackupChooser::Choose);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &BackupChooser::UpdateButtons);
    layout->addWidget(buttons);

    Reload();
}

void BackupChooser::Reload()
{
    m_chosen.clear();
    m_otherWanted = false;
    m_list->setSortingEnabled(false);
    m_list->clear();
    for (const BackupEntry& entry : BackupStore(m_folder).List()) {
        auto* item = new BackupItem(m_list);
        item->setText(TakenColumn, TakenText(entry.time));
        item->setData(TakenColumn, TimeRole, entry.time);
        item->setText(ModelColumn, entry.model);
        item->setText(PortColumn, entry.port);
        QString error;
        const std::optional<ProfileBlocks> blocks = BackupStore::BlocksIn(entry.path, &error);
        item->setText(BlocksColumn, blocks ? BlocksText(*blocks) : QStringLiteral("Unreadable"));
        item->setToolTip(BlocksColumn, blocks ? (blocks->IsAll() ? QStringLiteral("Configuration, detection points and text messages")
                                                                 : QStringLiteral("Only what could be read from the meter; "
                                                                                  "the other blocks open as defaults"))
                                              : error);
        item->setText(FileColumn, QFileInfo(entry.path).fileName());
        item->setToolTip(FileColumn, QDir::toNativeSeparators(entry.path));
        item->setData(FileColumn, Qt::UserRole, entry.path);
    }
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(TakenColumn, Qt::DescendingOrder);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    FitToContents();
    UpdateButtons();
}

void BackupChooser::FitToContents()
{
    // Every column as wide as its widest text and header, sort arrow
    // included, and the window wide enough to show them all.
    int total = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        m_list->resizeColumnToContents(c);
        const int header = m_list->header()->sectionSizeHint(c);
        m_list->setColumnWidth(c, std::max(m_list->columnWidth(c), header) + 8);
        total += m_list->columnWidth(c);
    }
    const QRect room = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const int frame = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width()
        + layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const int width = std::min(total + frame, room.width() * 9 / 10);
    resize(std::max(width, sizeHint().width()), std::min(std::max(height(), 320), room.height() * 9 / 10));
}

void BackupChooser::UpdateButtons()
{
    m_open->setEnabled(m_list->currentItem() != nullptr);
}

void BackupChooser::Choose()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_chosen = item->data(FileColumn, Qt::UserRole).toString();
    accept();
}
