// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/ui/timporttranspondersdlg.h"

#include "profile/number_format.h"
#include "profile/tprofile.h"
#include "editors/transponders/channel_file.h"
#include "tools/ui/file_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int NumberRole = Qt::UserRole + 1;

QString standardText(const QString& system)
{
    if (system == QLatin1String("DVBS"))
        return QStringLiteral("DVB-S");
    if (system == QLatin1String("DVBS2"))
        return QStringLiteral("DVB-S2");
    return system.isEmpty() ? QStringLiteral("-") : system;
}

QString modulationText(const QString& modulation)
{
    if (modulation == QLatin1String("PSK/8"))
        return QStringLiteral("8PSK");
    return modulation.isEmpty() ? QStringLiteral("-") : modulation;
}

// An item that shows text and sorts by number.
class NumberItem : public QTableWidgetItem {
public:
    NumberItem(double value, const QString& text) : QTableWidgetItem(text)
    {
        setData(Qt::UserRole, value);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

QTableWidgetItem* numberItem(double value, const QString& text)
{
    return new NumberItem(value, text);
}

} // namespace

TImportTranspondersDlg::TImportTranspondersDlg(QWidget* parent, const BandSetup& band, int model,
                                               const QString& startFolder)
    : QDialog(parent), m_band(band), m_model(model), m_startFolder(startFolder)
{
    setObjectName(QStringLiteral("ImportTranspondersDlg"));
    setWindowTitle(QStringLiteral("Import transponders"));

    auto* searchLabel = new QLabel(QStringLiteral("&Satellite (name or position):"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EdSearch"));
    m_search->setPlaceholderText(QStringLiteral("Hotbird, 13E, 30W"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search satellites"));
    searchLabel->setBuddy(m_search);
    m_openFile = new QPushButton(QStringLiteral("Open channel &file..."), this);
    m_openFile->setObjectName(QStringLiteral("OpenFileBtn"));
    m_openFile->setToolTip(QStringLiteral("A DVBv5 channel file (with libdvbv5 also the legacy scan and zap formats)"));
    m_openFile->setAutoDefault(false);

    m_satellites = new QListWidget(this);
    m_satellites->setObjectName(QStringLiteral("SatelliteList"));
    m_satellites->setAccessibleName(QStringLiteral("Satellites"));
    m_satellites->setMinimumWidth(180);
    m_satellites->setMaximumWidth(220);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("TransponderTable"));
    m_table->setAccessibleName(QStringLiteral("Transponders"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Frequency (MHz)"), QStringLiteral("Pol."),
                                        QStringLiteral("Symbol rate (kS/s)"), QStringLiteral("Standard"),
                                        QStringLiteral("Modulation"), QStringLiteral("Code rate"),
                                        QStringLiteral("Point, or why not")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < ColPoint; ++c)
        m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_table->setWordWrap(false);
    m_table->setMinimumSize(860, 340);
    auto* tableLabel = new QLabel(QStringLiteral("&Transponders (Space checks one):"), this);
    tableLabel->setBuddy(m_table);

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("SourceLabel"));
    m_source->setWordWrap(true);

    auto* startLabel = new QLabel(QStringLiteral("First &point to fill:"), this);
    m_start = new QSpinBox(this);
    m_start->setObjectName(QStringLiteral("StartPoint"));
    m_start->setRange(1, PointCount);
    m_start->setAccessibleName(QStringLiteral("First point to fill"));
    startLabel->setBuddy(m_start);
    m_checkAll = new QPushButton(QStringLiteral("Check &importable"), this);
    m_checkAll->setObjectName(QStringLiteral("CheckAllBtn"));
    m_checkAll->setToolTip(QStringLiteral("Check the importable transponders, in the table's order, as many as points remain"));
    m_checkAll->setAutoDefault(false);
    m_checkNone = new QPushButton(QStringLiteral("Check &none"), this);
    m_checkNone->setObjectName(QStringLiteral("CheckNoneBtn"));
    m_checkNone->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("CountLabel"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okBtn = buttons->button(QDialogButtonBox::Ok);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setText(QStringLiteral("OK"));
    m_cancelBtn = buttons->button(QDialogButtonBox::Cancel);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    m_cancelBtn->setText(QStringLiteral("Cancel"));

    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    top->addWidget(m_openFile);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_satellites);
    auto* right = new QVBoxLayout;
    right->addWidget(tableLabel);
    right->addWidget(m_table, 1);
    right->addWidget(m_source);
    middle->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(startLabel);
    bottom->addWidget(m_start);
    bottom->addSpacing(12);
    bottom->addWidget(m_checkAll);
    bottom->addWidget(m_checkNone);
    bottom->addSpacing(12);
    bottom->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    layout->addWidget(buttons);
    setTabOrder(m_search, m_satellites);
    setTabOrder(m_satellites, m_table);
    setTabOrder(m_table, m_start);

    connect(m_search, &QLineEdit::textChanged, this, &TImportTranspondersDlg::SetSearch);
    m_search->installEventFilter(this);
    connect(m_openFile, &QPushButton::clicked, this, &TImportTranspondersDlg::OpenFileClick);
    connect(m_satellites, &QListWidget::currentRowChanged, this, &TImportTranspondersDlg::SatelliteChosen);
    connect(m_satellites, &QListWidget::itemActivated, this, [this] { m_table->setFocus(Qt::OtherFocusReason); });
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            UpdateCount();
    });
    connect(m_start, &QSpinBox::valueChanged, this, &TImportTranspondersDlg::UpdateCount);
    connect(m_checkAll, &QPushButton::clicked, this, [this] {
        m_filling = true;
        int room = PointCount - m_start->value() + 1;
        for (int r = 0; r < m_table->rowCount(); ++r) {
            QTableWidgetItem* item = m_table->item(r, ColNumber);
            if (item->flags() & Qt::ItemIsUserCheckable) {
                item->setCheckState(room > 0 ? Qt::Checked : Qt::Unchecked);
                --room;
            }
        }
        m_filling = false;
        UpdateCount();
    });
    connect(m_checkNone, &QPushButton::clicked, this, [this] {
        m_filling = true;
        for (int r = 0; r < m_table->rowCount(); ++r) {
            QTableWidgetItem* item = m_table->item(r, ColNumber);
            if (item->flags() & Qt::ItemIsUserCheckable)
                item->setCheckState(Qt::Unchecked);
        }
        m_filling = false;
        UpdateCount();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_allSatellites = SatelliteTables::List();
    SetSearch(QString());
    if (m_allSatellites.isEmpty())
        m_source->setText(QStringLiteral("No satellite tables in %1 (Debian: dtv-scan-tables). Open a channel file instead.")
                              .arg(SatelliteTables::Folders().join(QLatin1String(", "))));
    else
        m_source->setText(QStringLiteral("Choose a satellite, or open a channel file."));
    UpdateCount();
}

void TImportTranspondersDlg::SetSearch(const QString& text)
{
    if (m_search->text() != text)
        m_search->setText(text); // comes back here through textChanged
    const QString current = m_satellites->currentItem() ? m_satellites->currentItem()->text() : QString();
    const QSignalBlocker block(m_satellites);
    m_satellites->clear();
    for (const SatelliteTables::Satellite& s : m_allSatellites) {
        if (!SatelliteTables::Matches(s, text))
            continue;
        auto* item = new QListWidgetItem(s.name, m_satellites);
        item->setToolTip(s.path);
        if (s.name == current)
            m_satellites->setCurrentItem(item);
    }
}

// Enter in the search box takes the first satellite found to the table,
// rather than pressing OK.
bool TImportTranspondersDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_satellites->count() > 0) {
            m_satellites->setCurrentRow(0);
            m_table->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TImportTranspondersDlg::SatelliteChosen()
{
    if (QListWidgetItem* item = m_satellites->currentItem())
        LoadSatellite(item->text());
}

bool TImportTranspondersDlg::LoadSatellite(const QString& name)
{
    const SatelliteTables::Satellite s = SatelliteTables::Find(name);
    if (s.path.isEmpty()) {
        m_source->setText(QStringLiteral("No satellite named %1.").arg(name));
        return false;
    }
    m_tableName = s.name;
    const ChannelFileResult read = ReadChannelFile(s.path);
    Fill(s.name + (s.position.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(s.position)), read);
    return read.ok;
}

bool TImportTranspondersDlg::LoadFile(const QString& path)
{
    m_tableName = QFileInfo(path).fileName();
    const ChannelFileResult read = ReadChannelFile(path);
    Fill(QDir::toNativeSeparators(path), read);
    return read.ok;
}

QString TImportTranspondersDlg::AskChannelFile()
{
    QFileDialog dialog(this, QStringLiteral("Open channel file"));
    SetUpFileDialog(dialog);
    dialog.setObjectName(QStringLiteral("OpenChannelDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Channel files (*.conf *.dvbv5 *.zap *.txt)"), QStringLiteral("All files (*)")});
    dialog.selectNameFilter(QStringLiteral("All files (*)"));
    dialog.setDirectory(m_startFolder.isEmpty() ? StartFolder(FileKind::Channel) : m_startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().first();
    RememberFolder(FileKind::Channel, chosen);
    return chosen;
}

void TImportTranspondersDlg::OpenFileClick()
{
    const QString path = AskChannelFile();
    if (path.isEmpty())
        return;
    m_startFolder = QFileInfo(path).absolutePath();
    {
        const QSignalBlocker block(m_satellites);
        m_satellites->setCurrentItem(nullptr);
        m_satellites->clearSelection();
    }
    if (LoadFile(path))
        m_table->setFocus(Qt::OtherFocusReason);
}

void TImportTranspondersDlg::Fill(const QString& shown, const ChannelFileResult& read)
{
    m_filling = true;
    m_table->setSortingEnabled(false);
    m_table->setRowCount(0);
    m_rows.clear();
    if (!read.ok) {
        m_source->setText(QStringLiteral("Unable to read %1").arg(read.error));
        m_filling = false;
        UpdateCount();
        return;
    }
    m_rows = PointsImport::Rows(read.transponders, m_band, m_model);
    const QBrush grey = palette().brush(QPalette::Disabled, QPalette::Text);
    m_table->setRowCount(int(m_rows.size()));
    int importable = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        const PointsImport::Row& row = m_rows[r];
        const Transponder& t = row.transponder;
        const bool ok = row.mapping.Importable();
        importable += ok ? 1 : 0;
        auto* number = numberItem(row.number, QString::number(row.number));
        number->setData(NumberRole, row.number);
        auto* freq = numberItem(t.frequency / 1000.0, LocaleDecimal(t.frequency, 3));
        auto* pol = new QTableWidgetItem(QString(Transponder::PolarizationLetter(t.polarization)));
        const double kss = t.symbolRate ? double((qint64(*t.symbolRate) + 500) / 1000) : -1;
        auto* rate = numberItem(kss, t.symbolRate ? QString::number(kss) : QStringLiteral("-"));
        auto* standard = new QTableWidgetItem(standardText(t.deliverySystem));
        auto* modulation = new QTableWidgetItem(modulationText(t.modulation));
        auto* fec = new QTableWidgetItem(t.innerFec);
        QString pointText;
        if (ok) {
            const DetPoint& p = *row.mapping.point;
            pointText = QStringLiteral("%1  IF %2 MHz, 22 kHz %3")
                            .arg(QString::fromLatin1(p.Name).trimmed())
                            .arg(LocaleDecimal(p.Freq, 3))
                            .arg(p.R22kHz ? QStringLiteral("ON") : QStringLiteral("OFF"));
        } else {
            pointText = row.mapping.reason;
        }
        auto* point = new QTableWidgetItem(pointText);
        point->setToolTip(t.name.isEmpty() ? pointText : t.name + QStringLiteral(": ") + pointText);
        const QList<QTableWidgetItem*> items{number, freq, pol, rate, standard, modulation, fec, point};
        for (int c = 0; c < items.size(); ++c) {
            QTableWidgetItem* item = items[c];
            // The transponders that cannot be imported stay in sight, greyed
            // and without a check box, but the keyboard still reaches them
            // (a disabled row would stop the cursor).
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (c == ColNumber && ok)
                flags |= Qt::ItemIsUserCheckable;
            item->setFlags(flags);
            if (!ok)
                item->setForeground(grey);
            m_table->setItem(r, c, item);
        }
        if (ok)
            number->setCheckState(Qt::Unchecked);
    }
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(ColNumber, Qt::AscendingOrder);
    m_source->setText(QStringLiteral("%1: %2 transponders, %3 importable (%4 format, read by %5)")
                          .arg(shown)
                          .arg(m_rows.size())
                          .arg(importable)
                          .arg(read.format, ChannelFileReaderName()));
    // The cursor starts on the first transponder that can be imported.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->item(r, ColNumber)->flags() & Qt::ItemIsUserCheckable) {
            m_table->setCurrentCell(r, ColNumber);
            break;
        }
    }
    m_filling = false;
    UpdateCount();
}

QList<int> TImportTranspondersDlg::Checked() const
{
    QList<int> numbers;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem* item = m_table->item(r, ColNumber);
        if (item && item->checkState() == Qt::Checked)
            numbers << item->data(NumberRole).toInt();
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void TImportTranspondersDlg::SetChecked(int number, bool checked)
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QTableWidgetItem* item = m_table->item(r, ColNumber);
        if (item && item->data(NumberRole).toInt() == number && (item->flags() & Qt::ItemIsUserCheckable))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

int TImportTranspondersDlg::StartPoint() const
{
    return m_start->value();
}

void TImportTranspondersDlg::SetStartPoint(int point)
{
    m_start->setValue(point);
}

void TImportTranspondersDlg::UpdateCount()
{
    const int checked = int(Checked().size());
    const int start = m_start->value();
    const int room = PointCount - start + 1;
    QString text;
    bool ok = checked > 0 && checked <= room;
    if (checked == 0)
        text = QStringLiteral("Check the transponders to import.");
    else if (checked > room)
        text = QStringLiteral("%1 checked, but points %2 to %3 are only %4.").arg(checked).arg(start).arg(PointCount).arg(room);
    else
        text = checked == 1 ? QStringLiteral("1 checked: point %1.").arg(start)
                            : QStringLiteral("%1 checked: points %2 to %3.").arg(checked).arg(start).arg(start + checked - 1);
    m_status->setText(text);
    m_status->setStyleSheet(checked > room ? QStringLiteral("color: #b00000;") : QString());
    m_okBtn->setEnabled(ok);
}
