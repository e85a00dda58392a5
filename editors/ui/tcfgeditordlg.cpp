// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tcfgeditordlg.h"

#include "tools/ui/accessible_names.h"
#include "editors/ui/editor_messages.h"
#include "editors/ui/tradiogroup.h"
#include "editors/ui/tupdown.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets)
        l->addWidget(x);
    l->addStretch(1);
    return w;
}

int listPosition(const QComboBox* list)
{
    // A typed text that is not one of the items counts as no selection.
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void setText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

TCfgEditorDlg::TCfgEditorDlg(QWidget* parent, TProfile& profile, std::function<void()> markModified)
    : EditorDialog(parent, QStringLiteral("CfgEditorDlg"), QStringLiteral("Configuration editor"))
    , m_logic(profile, std::move(markModified))
{

    m_label1 = AddLabel(QStringLiteral("Label1"), QStringLiteral("Initial detection point index: "));
    m_edPointIndex = AddBox(QStringLiteral("EdPointIndex"), QString(), 0);
    m_edPointIndex->setReadOnly(true);
    m_upDown1 = new TUpDown(this);
    m_upDown1->setObjectName(QStringLiteral("UpDown1"));
    m_label2 = AddLabel(QStringLiteral("Label2"), QStringLiteral("Last detection point index: "));
    m_edLastIndex = AddBox(QStringLiteral("EdLastIndex"), QString(), 0);
    m_edLastIndex->setReadOnly(true);
    m_upDown2 = new TUpDown(this);
    m_upDown2->setObjectName(QStringLiteral("UpDown2"));
    m_label1->setBuddy(m_upDown1);
    m_label2->setBuddy(m_upDown2);
    m_upDown1->SetAssociate(m_edPointIndex);
    m_upDown2->SetAssociate(m_edLastIndex);
    for (QLineEdit* e : {m_edPointIndex, m_edLastIndex})
        e->setFixedWidth(40);

    m_vlnbGroup = new TRadioGroup(QStringLiteral("VLNBGroup"), QStringLiteral("Detection LNB voltage"),
                                  CfgEditorLogic::VlnbItems(), 2, this);
    m_vlnbGroup->setToolTip(QStringLiteral("Vertical/Right (13V) or Horizontal/Left (18V) polarization"));
    m_r22kHzGroup = new TRadioGroup(QStringLiteral("R22kHzGroup"), QStringLiteral("Detect with 22 kHz"),
                                    CfgEditorLogic::R22kHzItems(), 2, this);
    m_r22kHzGroup->setToolTip(QStringLiteral("Use (ON) or don't use (OFF) 22 KHz"));

    auto* label3 = AddLabel(QStringLiteral("Label3"), QStringLiteral("Minimum noise level to detect LNB: "));
    m_edMinDetLev = AddBox(QStringLiteral("EdMinDetLev"), QStringLiteral("noise voltage measured"), 0);
    auto* label5 = AddLabel(QStringLiteral("Label5"), QStringLiteral("%"));
    auto* label4 = AddLabel(QStringLiteral("Label4"), QStringLiteral("MER threshold for high quality signal: "));
    m_edSNRHiQ = AddBox(QStringLiteral("EdSNRHiQ"), QStringLiteral("reference value for PASS installation"), 0);
    auto* label14 = AddLabel(QStringLiteral("Label14"), QStringLiteral("dB"));
    label3->setBuddy(m_edMinDetLev);
    label4->setBuddy(m_edSNRHiQ);
    for (QLineEdit* e : {m_edMinDetLev, m_edSNRHiQ})
        e->setFixedWidth(70);

    m_satBand = new TRadioGroup(QStringLiteral("SatBand"), QStringLiteral("SAT BAND"),
                                CfgEditorLogic::SatBandItems(), 2, this);
    m_satBand->setToolTip(QStringLiteral("SAT BAND: C-Band & Ku-Band"));
    auto* label15 = AddLabel(QStringLiteral("Label15"), QStringLiteral("LNB Osc"));
    m_oscBandCLNB = AddBox(QStringLiteral("OscBandCLNB"), QString(), CfgEditorLogic::OscBoxMaxLength);
    auto* label17 = AddLabel(QStringLiteral("Label17"), QStringLiteral("MHz"));
    auto* label10 = AddLabel(QStringLiteral("Label10"), QStringLiteral("LNB Osc Low"));
    m_oscLowLNB = AddBox(QStringLiteral("OscLowLNB"), QString(), CfgEditorLogic::OscBoxMaxLength);
    auto* label7 = AddLabel(QStringLiteral("Label7"), QStringLiteral("MHz"));
    auto* label9 = AddLabel(QStringLiteral("Label9"), QStringLiteral("LNB Osc High"));
    m_oscHighLNB = AddBox(QStringLiteral("OscHighLNB"), QString(), CfgEditorLogic::OscBoxMaxLength);
    auto* label8 = AddLabel(QStringLiteral("Label8"), QStringLiteral("MHz"));
    label15->setBuddy(m_oscBandCLNB);
    label10->setBuddy(m_oscLowLNB);
    label9->setBuddy(m_oscHighLNB);
    for (QLineEdit* e : {m_oscBandCLNB, m_oscLowLNB, m_oscHighLNB})
        e->setFixedWidth(70);
    // The oscillator boxes sit inside the band frame, each on its band's side.
    auto* bandGrid = static_cast<QGridLayout*>(m_satBand->layout());
    bandGrid->addWidget(row(m_satBand, {label15, m_oscBandCLNB, label17}), 1, 0, Qt::AlignTop);
    auto* kuSide = new QWidget(m_satBand);
    auto* kuLayout = new QVBoxLayout(kuSide);
    kuLayout->setContentsMargins(0, 0, 0, 0);
    kuLayout->addWidget(row(kuSide, {label10, m_oscLowLNB, label7}));
    kuLayout->addWidget(row(kuSide, {label9, m_oscHighLNB, label8}));
    bandGrid->addWidget(kuSide, 1, 1);

    m_lnbTask = new TRadioGroup(QStringLiteral("LNBtask"), QStringLiteral("LNB manager"),
                                CfgEditorLogic::LnbTaskItems(), 2, this);
    m_lnbTask->setToolTip(QStringLiteral("ON (LNB On) or OFF (LNB Off)"));
    m_dl = new TRadioGroup(QStringLiteral("DL"), QStringLiteral("Freq Option"), CfgEditorLogic::FreqOptionItems(), 2,
                           this);
    m_dl->setToolTip(QStringLiteral("DL or IF"));

    auto* label11 = AddLabel(QStringLiteral("Label11"), QStringLiteral("Units Selection"));
    m_units = AddList(QStringLiteral("Units"), CfgEditorLogic::UnitsItems(), QStringLiteral("Units Selection"));
    auto* label6 = AddLabel(QStringLiteral("Label6"), QStringLiteral("Sound Selection"));
    m_sound = AddList(QStringLiteral("Sound"), CfgEditorLogic::SoundItems(), QString());
    auto* label12 = AddLabel(QStringLiteral("Label12"), QStringLiteral("BER selection DVB-S"));
    m_showBER = AddList(QStringLiteral("ShowBER"), CfgEditorLogic::ShowBerItems(), QString());
    auto* label13 = AddLabel(QStringLiteral("Label13"), QStringLiteral("Display Contrast (Min  -  Max)"));
    m_contrastLCD = new QSlider(Qt::Horizontal, this);
    m_contrastLCD->setObjectName(QStringLiteral("ContrastLCD"));
    m_contrastLCD->setRange(0, CfgEditorLogic::ContrastMax);
    m_contrastLCD->setTickPosition(QSlider::TicksBelow);
    m_contrastLCD->setTickInterval(1);
    m_contrastLCD->setPageStep(1);
    auto* label16 = AddLabel(QStringLiteral("Label16"), QStringLiteral("BER selection DVB-S2"));
    m_showBER2 = AddList(QStringLiteral("ShowBER2"), CfgEditorLogic::ShowBer2Items(), QString());
    label11->setBuddy(m_units);
    label6->setBuddy(m_sound);
    label12->setBuddy(m_showBER);
    label13->setBuddy(m_contrastLCD);
    label16->setBuddy(m_showBER2);

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(m_label1, r, 0);
    grid->addWidget(row(this, {m_edPointIndex, m_upDown1}), r++, 1);
    grid->addWidget(m_label2, r, 0);
    grid->addWidget(row(this, {m_edLastIndex, m_upDown2}), r++, 1);
    grid->addWidget(m_vlnbGroup, r++, 0, 1, 2);
    grid->addWidget(m_r22kHzGroup, r++, 0, 1, 2);
    grid->addWidget(label3, r, 0);
    grid->addWidget(row(this, {m_edMinDetLev, label5}), r++, 1);
    grid->addWidget(label4, r, 0);
    grid->addWidget(row(this, {m_edSNRHiQ, label14}), r++, 1);
    grid->addWidget(m_satBand, r++, 0, 1, 2);
    grid->addWidget(m_lnbTask, r++, 0, 1, 2);
    grid->addWidget(m_dl, r++, 0, 1, 2);
    grid->addWidget(label11, r, 0);
    grid->addWidget(m_units, r++, 1);
    grid->addWidget(label6, r, 0);
    grid->addWidget(m_sound, r++, 1);
    grid->addWidget(label12, r, 0);
    grid->addWidget(m_showBER, r++, 1);
    grid->addWidget(label13, r, 0);
    grid->addWidget(m_contrastLCD, r++, 1);
    grid->addWidget(label16, r, 0);
    grid->addWidget(m_showBER2, r++, 1);

    LayOut({grid});

    connect(m_upDown1, &TUpDown::Stepped, this, &TCfgEditorDlg::UpDown1Click);
    connect(m_upDown2, &TUpDown::Stepped, this, &TCfgEditorDlg::UpDown2Click);
    connect(m_satBand, &TRadioGroup::Clicked, this, &TCfgEditorDlg::SatBandClick);
    for (QLineEdit* e : {m_edMinDetLev, m_edSNRHiQ, m_oscBandCLNB, m_oscLowLNB, m_oscHighLNB})
        e->installEventFilter(this);
    // What a screen reader says for each control: the boxes beside the
    // arrows name the value they show.
    m_edPointIndex->setAccessibleName(QStringLiteral("Initial detection point index"));
    m_edLastIndex->setAccessibleName(QStringLiteral("Last detection point index"));
    NameControlsByLabels(*this);
}

QLabel* TCfgEditorDlg::AddLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    return label;
}

QLineEdit* TCfgEditorDlg::AddBox(const QString& name, const QString& hint, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (!hint.isEmpty())
        edit->setToolTip(hint);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QComboBox* TCfgEditorDlg::AddList(const QString& name, const QStringList& items, const QString& hint)
{
    auto* list = new QComboBox(this);
    list->setObjectName(name);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    // Suggest, never complete in place: typing "dBm" must stay "dBm", not
    // turn into "dBmV" on leaving the box.
    list->completer()->setCompletionMode(QCompleter::PopupCompletion);
    list->completer()->setCaseSensitivity(Qt::CaseSensitive);
    if (!hint.isEmpty())
        list->setToolTip(hint);
    return list;
}

void TCfgEditorDlg::FormShow()
{
    m_logic.FormShow();
    WriteControls();
    m_upDown1->setFocus(Qt::OtherFocusReason);
}

void TCfgEditorDlg::ReadControls()
{
    CfgForm& f = m_logic.Form();
    f.vlnb = m_vlnbGroup->ItemIndex();
    f.r22kHz = m_r22kHzGroup->ItemIndex();
    f.minDetLev = m_edMinDetLev->text();
    f.snrHiQ = m_edSNRHiQ->text();
    f.satBand = m_satBand->ItemIndex();
    f.oscBandC = m_oscBandCLNB->text();
    f.oscLow = m_oscLowLNB->text();
    f.oscHigh = m_oscHighLNB->text();
    f.lnbTask = m_lnbTask->ItemIndex();
    f.freqOption = m_dl->ItemIndex();
    f.units = listPosition(m_units);
    f.sound = listPosition(m_sound);
    f.showBer = listPosition(m_showBER);
    f.showBer2 = listPosition(m_showBER2);
    f.contrast = m_contrastLCD->value();
}

void TCfgEditorDlg::WriteControls()
{
    const CfgForm& f = m_logic.Form();
    setText(m_edPointIndex, QString::number(f.pointIndex));
    setText(m_edLastIndex, QString::number(f.lastIndex));
    m_vlnbGroup->SetItemIndex(f.vlnb);
    m_r22kHzGroup->SetItemIndex(f.r22kHz);
    setText(m_edMinDetLev, f.minDetLev);
    setText(m_edSNRHiQ, f.snrHiQ);
    m_satBand->SetItemIndex(f.satBand);
    setText(m_oscBandCLNB, f.oscBandC);
    setText(m_oscLowLNB, f.oscLow);
    setText(m_oscHighLNB, f.oscHigh);
    m_lnbTask->SetItemIndex(f.lnbTask);
    m_dl->SetItemIndex(f.freqOption);
    m_units->setCurrentIndex(f.units);
    m_sound->setCurrentIndex(f.sound);
    m_showBER->setCurrentIndex(f.showBer);
    m_showBER2->setCurrentIndex(f.showBer2);
    m_contrastLCD->setValue(f.contrast);
    ShowBandBoxes();
}

void TCfgEditorDlg::ShowBandBoxes()
{
    m_oscLowLNB->setEnabled(m_logic.OscLowHighEnabled());
    m_oscHighLNB->setEnabled(m_logic.OscLowHighEnabled());
    m_oscBandCLNB->setEnabled(m_logic.OscBandCEnabled());
}

void TCfgEditorDlg::UpDown1Click(int step)
{
    m_logic.Form().pointIndex = CfgEditorLogic::UpDownStep(m_logic.Form().pointIndex, step);
    setText(m_edPointIndex, QString::number(m_logic.Form().pointIndex));
}

void TCfgEditorDlg::UpDown2Click(int step)
{
    m_logic.Form().lastIndex = CfgEditorLogic::UpDownStep(m_logic.Form().lastIndex, step);
    setText(m_edLastIndex, QString::number(m_logic.Form().lastIndex));
}

void TCfgEditorDlg::SatBandClick()
{
    m_logic.Form().satBand = m_satBand->ItemIndex();
    ShowBandBoxes();
}

bool TCfgEditorDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a menu is not leaving the box; neither
        // is going to Cancel, which throws every change away, nor to OK,
        // which applies every box's rule itself (one message, not two), nor
        // the focus given back to a box whose text is not a number.
        const QWidget* next = QApplication::focusWidget();
        const bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
                             && next != m_cancelBtn && next != m_okBtn && !m_keepingFocus;
        if (leaving) {
            const std::pair<QLineEdit*, void (TCfgEditorDlg::*)()> exits[] = {
                {m_edMinDetLev, &TCfgEditorDlg::EdMinDetLevExit},
                {m_edSNRHiQ, &TCfgEditorDlg::EdSNRHiQExit},
                {m_oscLowLNB, &TCfgEditorDlg::EdOscLowLNBExit},
                {m_oscHighLNB, &TCfgEditorDlg::EdOscHighLNBExit},
                {m_oscBandCLNB, &TCfgEditorDlg::OscBandCLNBExit}};
            for (const auto& [edit, handler] : exits) {
                if (watched == edit)
                    (this->*handler)();
            }
        }
    }
    return EditorDialog::eventFilter(watched, event);
}

void TCfgEditorDlg::EdMinDetLevExit()
{
    BoxExit(CfgEditorLogic::Box::MinDetLev, m_edMinDetLev);
}

void TCfgEditorDlg::EdSNRHiQExit()
{
    BoxExit(CfgEditorLogic::Box::SNRHiQ, m_edSNRHiQ);
}

void TCfgEditorDlg::EdOscLowLNBExit()
{
    BoxExit(CfgEditorLogic::Box::OscLowLNB, m_oscLowLNB);
}

void TCfgEditorDlg::EdOscHighLNBExit()
{
    BoxExit(CfgEditorLogic::Box::OscHighLNB, m_oscHighLNB);
}

void TCfgEditorDlg::OscBandCLNBExit()
{
    BoxExit(CfgEditorLogic::Box::OscBandCLNB, m_oscBandCLNB);
}

void TCfgEditorDlg::BoxExit(CfgEditorLogic::Box box, QLineEdit* edit)
{
    QString error;
    const auto normalised = CfgEditorLogic::NormaliseBox(box, edit->text(), &error);
    if (!normalised) {
        EditorMessages::ConversionError(this, error);
        // The box keeps the focus, its text selected, so it can be put right;
        // given back once the focus change under way has ended.
        QTimer::singleShot(0, edit, [this, edit] {
            if (!isVisible())
                return;
            m_keepingFocus = true;
            edit->setFocus(Qt::OtherFocusReason);
            m_keepingFocus = false;
            edit->selectAll();
        });
        return;
    }
    setText(edit, *normalised);
}

void TCfgEditorDlg::OKBtnClick()
{
    ReadControls();
    // The notice has no owner window and OK waits until it is closed.
    const auto result = m_logic.OKBtnClick([] { EditorMessages::CBandNotice(); });
    if (!result.accepted) {
        EditorMessages::ConversionError(this, result.error);
        return;
    }
    WriteControls();
    accept();
}

void TCfgEditorDlg::CancelBtnClick()
{
    m_logic.CancelBtnClick();
}
