// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tdetpointsdlg.h"

#include "tools/ui/accessible_names.h"
#include "editors/ui/editor_messages.h"
#include "editors/ui/latin1_validator.h"
#include "editors/ui/tformerror.h"
#include "editors/ui/tradiogroup.h"
#include "editors/ui/tupdown.h"
#include "tools/ui/file_dialogs.h"
#include "editors/transponders/points_export.h"
#include "editors/transponders/points_import.h"
#include "editors/transponders/ui/timporttranspondersdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

constexpr const char* TypedLimit = "typedLimit";

// The length limit of a box holds for typing only: a computed value longer
// than it (a negative first IF, say) is shown whole, never cut.
void setText(QLineEdit* edit, const QString& text)
{
    if (edit->text() == text)
        return;
    const QVariant limit = edit->property(TypedLimit);
    if (limit.isValid())
        edit->setMaxLength(std::max(limit.toInt(), int(text.size())));
    edit->setText(text);
}

void keepTypedLimit(QLineEdit* edit)
{
    const int limit = edit->property(TypedLimit).toInt();
    if (edit->text().size() <= limit)
        edit->setMaxLength(limit);
}

} // namespace

TDetPointsDlg::TDetPointsDlg(QWidget* parent, TProfile& profile, const DetectedModelSource& models,
                             TFormError& formError, std::function<void()> markModified)
    : EditorDialog(parent, QStringLiteral("DetPointsDlg"), QStringLiteral("Detection points editor"))
    , m_logic(profile, models, std::move(markModified))
    , m_formError(formError)
{

    m_label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Select index to edit a test point: "));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_edMPIndex = AddBox(QStringLiteral("EdMPIndex"), 0);
    m_edMPIndex->setReadOnly(true);
    m_edMPIndex->setFixedWidth(40);
    m_edMPIndex->setText(QStringLiteral("1"));
    m_upDown1 = new TUpDown(this);
    m_upDown1->setObjectName(QStringLiteral("UpDown1"));
    m_label1->setBuddy(m_upDown1);
    m_upDown1->SetAssociate(m_edMPIndex);
    m_checkBtn = new QPushButton(QStringLiteral("Check"), this);
    m_checkBtn->setObjectName(QStringLiteral("CheckBtn"));
    m_checkBtn->setFont(bold);
    m_checkBtn->setStyleSheet(QStringLiteral("color: lime;"));
    m_checkBtn->setAutoDefault(false);

    m_vlnbGroup = new TRadioGroup(QStringLiteral("VLNBGroup"), QStringLiteral("Identify LNB voltage"),
                                  DetPointsLogic::VlnbItems(), 2, this);
    m_vlnbGroup->setToolTip(QStringLiteral("Vertical/Right (13V) or Horizontal/Left (18V) polarization"));
    m_r22kHzGroup = new TRadioGroup(QStringLiteral("R22kHzGroup"), QStringLiteral("Identify with 22 kHz"),
                                    DetPointsLogic::R22kHzItems(), 2, this);
    m_r22kHzGroup->setToolTip(QStringLiteral("Use (ON) or don't use (OFF) 22 KHz"));

    m_oscFreq = AddBox(QStringLiteral("OscFreq"), DetPointsLogic::OscBoxMaxLength);
    m_oscFreq->setEnabled(false);
    m_oscFreq->setText(QStringLiteral("1500,0"));
    m_edFreqMHz = AddBox(QStringLiteral("EdFreqMHz"), DetPointsLogic::FreqBoxMaxLength);
    m_edFreqMHz->setText(QStringLiteral("1500,0"));
    m_edFreqDLMHz = AddBox(QStringLiteral("EdFreqDLMHz"), DetPointsLogic::DownlinkBoxMaxLength);
    m_edFreqDLMHz->setText(QStringLiteral("1500,0"));
    m_edSymRate = AddBox(QStringLiteral("EdSymRate"), DetPointsLogic::SymRateBoxMaxLength);
    m_specInvCBox = new QCheckBox(QStringLiteral("Spectral inversion"), this);
    m_specInvCBox->setObjectName(QStringLiteral("SpecInvCBox"));
    m_specInvCBox->setToolTip(QStringLiteral("Autodetected, if not specified"));

    const QString autoHint = QStringLiteral("Usually, left as Auto");
    m_dvb = new QComboBox(this);
    m_dvb->setObjectName(QStringLiteral("DVB"));
    m_dvb->addItems(DetPointsLogic::DvbItems());
    m_dvb->setToolTip(autoHint);
    m_const = new QComboBox(this);
    m_const->setObjectName(QStringLiteral("Const"));
    m_const->addItems(DetPointsLogic::ConstItems());
    m_const->setToolTip(autoHint);
    m_codeRateCBox = new QComboBox(this);
    m_codeRateCBox->setObjectName(QStringLiteral("CodeRateCBox"));
    m_codeRateCBox->setToolTip(autoHint);
    m_edName = AddBox(QStringLiteral("EdName"), DetPointsLogic::NameMaxLength);
    m_edName->setValidator(new Latin1Validator(m_edName));

    auto* top = new QHBoxLayout;
    top->addWidget(m_label1);
    top->addWidget(m_edMPIndex);
    top->addWidget(m_upDown1);
    top->addStretch(1);
    top->addWidget(m_checkBtn);

    auto* groups = new QHBoxLayout;
    groups->addWidget(m_vlnbGroup);
    groups->addWidget(m_r22kHzGroup);

    auto* grid = new QGridLayout;
    int r = 0;
    auto addRow = [&](const QString& name, const QString& text, QWidget* box, const QString& unitName,
                      const QString& unit) {
        grid->addWidget(label(this, name, text, box->isEnabled() ? box : nullptr), r, 0);
        grid->addWidget(box, r, 1);
        if (!unit.isEmpty())
            grid->addWidget(label(this, unitName, unit), r, 2);
        ++r;
    };
    addRow(QStringLiteral("Label2"), QStringLiteral("Oscillator Frequency"), m_oscFreq, QStringLiteral("Label3"),
           QStringLiteral("MHz"));
    addRow(QStringLiteral("Label4"), QStringLiteral("Tuning frequency at first IF"), m_edFreqMHz,
           QStringLiteral("Label5"), QStringLiteral("MHz"));
    addRow(QStringLiteral("Label6"), QStringLiteral("DownLink Frequency (DL)"), m_edFreqDLMHz,
           QStringLiteral("Label7"), QStringLiteral("MHz"));
    addRow(QStringLiteral("Label8"), QStringLiteral("Symbol rate"), m_edSymRate, QStringLiteral("Label9"),
           QStringLiteral("KS"));
    grid->addWidget(m_specInvCBox, r++, 1, 1, 2);
    addRow(QStringLiteral("Label10"), QStringLiteral("DVB-S/S2"), m_dvb, QString(), QString());
    addRow(QStringLiteral("Label11"), QStringLiteral("Constellation"), m_const, QString(), QString());
    addRow(QStringLiteral("Label12"), QStringLiteral("Code rate"), m_codeRateCBox, QString(), QString());
    addRow(QStringLiteral("Label13"), QStringLiteral("Name (8 chars)"), m_edName, QString(), QString());
    for (QLineEdit* e : {m_oscFreq, m_edFreqMHz, m_edFreqDLMHz, m_edSymRate, m_edName})
        e->setFixedWidth(90);

    m_importBtn = new QPushButton(QStringLiteral("&Import transponders..."), this);
    m_importBtn->setObjectName(QStringLiteral("ImportBtn"));
    m_importBtn->setToolTip(QStringLiteral("Fill points from a satellite's transponder table or a channel file"));
    m_importBtn->setAutoDefault(false);
    m_exportBtn = new QPushButton(QStringLiteral("E&xport points..."), this);
    m_exportBtn->setObjectName(QStringLiteral("ExportBtn"));
    m_exportBtn->setToolTip(QStringLiteral("Write the sixteen points as a DVBv5 channel file"));
    m_exportBtn->setAutoDefault(false);
    auto* tables = new QHBoxLayout;
    tables->addWidget(m_importBtn);
    tables->addWidget(m_exportBtn);
    tables->addStretch(1);

    LayOut({top, groups, grid, tables});
    connect(m_importBtn, &QPushButton::clicked, this, &TDetPointsDlg::ImportTranspondersClick);
    connect(m_exportBtn, &QPushButton::clicked, this, &TDetPointsDlg::ExportPointsClick);

    connect(m_upDown1, &TUpDown::Stepped, this, &TDetPointsDlg::UpDown1Click);
    connect(m_checkBtn, &QPushButton::clicked, this, &TDetPointsDlg::CheckBtnClick);
    connect(m_r22kHzGroup, &TRadioGroup::Clicked, this, &TDetPointsDlg::R22kHzGroupClick);
    // A frequency box follows the other one while the user types; a half-typed
    // text waits, without a message, until the box is left.
    for (QLineEdit* e : {m_edFreqMHz, m_edFreqDLMHz, m_oscFreq})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_writing)
                TypedBoxEdited();
        });
    connect(m_dvb, &QComboBox::activated, this, &TDetPointsDlg::DVBChange);
    connect(m_const, &QComboBox::activated, this, &TDetPointsDlg::ConstChange);
    for (QLineEdit* e : {m_edFreqMHz, m_edFreqDLMHz, m_oscFreq, m_edSymRate})
        e->installEventFilter(this);
    // What a screen reader says for each control.
    m_edMPIndex->setAccessibleName(QStringLiteral("Test point index"));
    m_oscFreq->setAccessibleName(QStringLiteral("Oscillator Frequency"));
    NameControlsByLabels(*this);
}

QLineEdit* TDetPointsDlg::AddBox(const QString& name, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        edit->setProperty(TypedLimit, maxLength);
        connect(edit, &QLineEdit::textEdited, edit, [edit] { keepTypedLimit(edit); });
    }
    return edit;
}

void TDetPointsDlg::FormShow()
{
    const auto notices = m_logic.FormShow();
    WriteControls();
    if (m_upDown1->isEnabled())
        m_upDown1->setFocus(Qt::OtherFocusReason);
    else
        m_checkBtn->setFocus(Qt::OtherFocusReason);
    // The error window comes over the editor once it is on the screen.
    if (!notices.empty())
        QMetaObject::invokeMethod(this, [this, notices] { ShowNotices(notices); }, Qt::QueuedConnection);
    if (m_importOnOpening) {
        m_importOnOpening = false;
        QMetaObject::invokeMethod(this, &TDetPointsDlg::ImportTranspondersClick, Qt::QueuedConnection);
    }
}

void TDetPointsDlg::ReadControls()
{
    PointForm& f = m_logic.Form();
    f.vlnb = m_vlnbGroup->ItemIndex();
    f.r22kHz = m_r22kHzGroup->ItemIndex();
    f.oscFreq = m_oscFreq->text();
    f.freqMHz = m_edFreqMHz->text();
    f.freqDLMHz = m_edFreqDLMHz->text();
    f.symRate = m_edSymRate->text();
    f.specInv = m_specInvCBox->isChecked();
    f.dvb = m_dvb->currentIndex();
    f.constel = m_const->currentIndex();
    f.codeRate = m_codeRateCBox->currentIndex();
    f.name = m_edName->text();
}

void TDetPointsDlg::WriteControls()
{
    m_writing = true;
    const PointForm& f = m_logic.Form();
    setText(m_edMPIndex, QString::number(f.position));
    m_upDown1->setEnabled(!f.selectorLocked);
    m_vlnbGroup->SetItemIndex(f.vlnb);
    m_r22kHzGroup->SetItemIndex(f.r22kHz);
    setText(m_oscFreq, f.oscFreq);
    setText(m_edFreqMHz, f.freqMHz);
    setText(m_edFreqDLMHz, f.freqDLMHz);
    m_edFreqMHz->setEnabled(f.freqEnabled);
    m_edFreqDLMHz->setEnabled(f.freqDLEnabled);
    setText(m_edSymRate, f.symRate);
    m_edSymRate->setEnabled(f.symRateEnabled);
    m_specInvCBox->setChecked(f.specInv);
    m_dvb->setCurrentIndex(f.dvb);
    m_const->setCurrentIndex(f.constel);
    m_const->setEnabled(f.constEnabled);
    QStringList shown;
    for (int i = 0; i < m_codeRateCBox->count(); ++i)
        shown << m_codeRateCBox->itemText(i);
    if (shown != f.codeRates) {
        m_codeRateCBox->clear();
        m_codeRateCBox->addItems(f.codeRates);
    }
    m_codeRateCBox->setCurrentIndex(f.codeRate);
    setText(m_edName, f.name);
    m_writing = false;
}

void TDetPointsDlg::ShowNotices(const DetPointsLogic::Notices& notices)
{
    for (const auto& n : notices) {
        QLineEdit* target = n.focus == DetPointsLogic::Field::SymRate      ? m_edSymRate
                            : n.focus == DetPointsLogic::Field::FreqDLMHz ? m_edFreqDLMHz
                                                                          : m_edFreqMHz;
        if (n.kind == DetPointsLogic::Notice::ConversionError) {
            EditorMessages::ConversionError(this, n.message);
            KeepFocus(target);
            return;
        }
        m_formError.exec();
        target->setFocus(Qt::OtherFocusReason);
    }
}

// The box whose text is not a number keeps the focus, its text selected, so
// it can be put right; given back once the focus change under way has ended.
void TDetPointsDlg::KeepFocus(QLineEdit* edit)
{
    QTimer::singleShot(0, edit, [this, edit] {
        if (!isVisible() || !edit->isEnabled())
            return;
        m_keepingFocus = true;
        edit->setFocus(Qt::OtherFocusReason);
        m_keepingFocus = false;
        edit->selectAll();
    });
}

void TDetPointsDlg::TypedBoxEdited()
{
    ReadControls();
    m_logic.TypedBoxEdited();
    WriteControls();
}

void TDetPointsDlg::TypedBoxExit(QLineEdit* edit)
{
    ReadControls();
    const auto error = m_logic.TypedBoxExit();
    WriteControls();
    if (error) {
        EditorMessages::ConversionError(this, *error);
        KeepFocus(edit);
    }
}

void TDetPointsDlg::UpDown1Click(int step)
{
    ReadControls();
    const auto notices = m_logic.UpDown1Click(step);
    WriteControls();
    ShowNotices(notices);
}

void TDetPointsDlg::R22kHzGroupClick()
{
    ReadControls();
    const auto error = m_logic.R22kHzGroupClick();
    WriteControls();
    if (error)
        EditorMessages::ConversionError(this, *error);
}

void TDetPointsDlg::DisableCheck()
{
    m_logic.DisableCheck();
    m_upDown1->setEnabled(false);
}

void TDetPointsDlg::DVBChange()
{
    ReadControls();
    m_logic.DVBChange(true);
    WriteControls();
}

void TDetPointsDlg::ConstChange()
{
    ReadControls();
    m_logic.ConstChange();
    WriteControls();
}

void TDetPointsDlg::CheckBtnClick()
{
    ReadControls();
    const auto notices = m_logic.CheckEntorn();
    WriteControls();
    ShowNotices(notices);
}

void TDetPointsDlg::OKBtnClick()
{
    ReadControls();
    const auto result = m_logic.OKBtnClick();
    WriteControls();
    ShowNotices(result.notices);
    if (result.accepted)
        accept();
}

void TDetPointsDlg::ImportTranspondersClick()
{
    ReadControls();
    if (const auto error = m_logic.StorePoint()) {
        EditorMessages::ConversionError(this, *error);
        return;
    }
    TImportTranspondersDlg import(this, BandSetup::FromProfile(m_logic.Profile()), m_logic.DetectedModel());
    if (import.exec() != QDialog::Accepted)
        return;
    const PointsImport::Result result =
        PointsImport::Apply(m_logic.Profile(), import.Rows(), import.Checked(), import.StartPoint());
    if (!result.ok) {
        QMessageBox::critical(this, QLatin1String(EditorMessages::ErrorCaption),
                              QStringLiteral("Unable to import from %1: %2").arg(import.TableName(), result.error));
        return;
    }
    const auto notices = m_logic.ShowPoint(result.filled.first());
    WriteControls();
    ShowNotices(notices);
}

void TDetPointsDlg::ExportPointsClick()
{
    ReadControls();
    if (const auto error = m_logic.StorePoint()) {
        EditorMessages::ConversionError(this, *error);
        return;
    }
    const QString suggested = QDir(StartFolder(FileKind::Channel)).filePath(QStringLiteral("points.conf"));
    QString path;
    if (askExportFile) {
        path = askExportFile(suggested);
    } else {
        QFileDialog dialog(this, QStringLiteral("Export points"));
        SetUpFileDialog(dialog);
        dialog.setObjectName(QStringLiteral("ExportPointsDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Channel files (*.conf)"), QStringLiteral("All files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("conf"));
        dialog.setDirectory(QFileInfo(suggested).absolutePath());
        dialog.selectFile(QFileInfo(suggested).fileName());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    RememberFolder(FileKind::Channel, path);
    const TProfile& profile = m_logic.Profile();
    if (const auto error = PointsExport::Write(path, PointsExport::Text(profile))) {
        QMessageBox::critical(this, QLatin1String(EditorMessages::ErrorCaption), *error);
        return;
    }
    const QStringList notes = PointsExport::Notes(profile);
    if (!notes.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Export points"),
                             QStringLiteral("%1 was written. Imported again, these points would differ:\n%2")
                                 .arg(QDir::toNativeSeparators(path), notes.join(QLatin1Char('\n'))));
}

void TDetPointsDlg::CancelBtnClick()
{
    m_logic.CancelBtnClick();
}

bool TDetPointsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible()
        && (watched == m_edFreqMHz || watched == m_edFreqDLMHz)
        && static_cast<QLineEdit*>(watched)->isEnabled()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a menu is not leaving the box; neither
        // is going to Cancel (every change is thrown away) nor to OK or Check,
        // which apply the box's rule themselves (one message, not two).
        const QWidget* next = QApplication::focusWidget();
        const bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
                             && next != m_cancelBtn && next != m_okBtn && next != m_checkBtn
                             && !m_keepingFocus;
        if (leaving)
            TypedBoxExit(static_cast<QLineEdit*>(watched));
    }
    if (event->type() == QEvent::MouseButtonPress) {
        DisableCheck();
    } else if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back to the window is not entering the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DisableCheck();
    }
    return EditorDialog::eventFilter(watched, event);
}
