// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/compare_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Keeps the profile order (configuration, points, messages) when the block
// column is sorted, not the alphabet's.
class OrderedItem : public QTableWidgetItem {
public:
    OrderedItem(const QString& text, int order)
        : QTableWidgetItem(text)
    {
        setData(Qt::UserRole, order);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(Qt::UserRole).toInt() < other.data(Qt::UserRole).toInt();
    }
};

} // namespace

CompareDialog::CompareDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QStringLiteral("Compare"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("DifferenceTable"));
    m_table->setAccessibleName(QStringLiteral("Differences"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Block"), QStringLiteral("Record"), QStringLiteral("Field"), QStringLiteral("This value"),
         QStringLiteral("Other value")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    layout->addWidget(m_table, 1);
    layout->addStretch(0); // takes the room of a hidden table: the summary stays at the top
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("CloseBtn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 360);
}

void CompareDialog::ShowDifferences(const QString& otherName, const QList<ProfileDifference>& differences,
                                  ProfileBlocks compared)
{
    setWindowTitle(QStringLiteral("Compare with %1").arg(otherName));
    QString summary = differences.isEmpty()
        ? QStringLiteral("No differences")
        : QStringLiteral("%1 between this profile and %2.").arg(DifferenceCountText(differences.size()), otherName);
    QStringList skipped;
    for (ProfileBlock b : {ProfileBlock::Config, ProfileBlock::Points, ProfileBlock::Messages}) {
        if (!compared.Has(b))
            skipped << ProfileBlockTitle(b).toLower();
    }
    if (!skipped.isEmpty())
        summary += QStringLiteral("\nNot compared (only one side holds them): %1.").arg(skipped.join(QLatin1String(", ")));
    m_summary->setText(summary);

    m_table->setSortingEnabled(false);
    m_table->clearContents();
    m_table->setRowCount(int(differences.size()));
    for (int row = 0; row < int(differences.size()); ++row) {
        const ProfileDifference& d = differences[row];
        m_table->setItem(row, BlockColumn, new OrderedItem(ProfileBlockTitle(d.block), int(d.block)));
        auto* record = new QTableWidgetItem;
        if (d.block != ProfileBlock::Config)
            record->setData(Qt::DisplayRole, d.record); // sorts as a number
        m_table->setItem(row, RecordColumn, record);
        m_table->setItem(row, FieldColumn, new QTableWidgetItem(d.field));
        m_table->setItem(row, ThisColumn, new QTableWidgetItem(d.a));
        m_table->setItem(row, OtherColumn, new QTableWidgetItem(d.b));
    }
    m_table->setVisible(!differences.isEmpty());
    resize(differences.isEmpty() ? QSize(440, 130) : QSize(760, 360));
    // First in the profile's order: by block, the sort keeping the order within.
    m_table->horizontalHeader()->setSortIndicator(BlockColumn, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    // Sized with the sort arrow shown, which would otherwise cut a short
    // column's caption ("Recor").
    m_table->resizeColumnsToContents();
}
