// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tmesseditdlg.h"

#include "tools/ui/accessible_names.h"
#include "editors/ui/latin1_validator.h"
#include "editors/ui/tpassworddlg.h"
#include "editors/ui/tupdown.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QIcon>
#include <QPixmap>
#include <QPainter>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {

// A key, drawn here: the style's tick of "Apply" read as an OK button.
QIcon KeyIcon()
{
    QIcon icon;
    for (const int side : {16, 24, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(side / 16.0, side / 16.0);
        const QColor gold(0xC8, 0x96, 0x1E);
        painter.setPen(QPen(QColor(0x5A, 0x3C, 0x00), 1.0));
        painter.setBrush(gold);
        painter.drawEllipse(QRectF(1.5, 4.5, 7, 7));              // the bow
        painter.drawRect(QRectF(7.5, 7, 7.5, 2));                 // the shaft
        painter.drawRect(QRectF(11, 9, 1.5, 2.5));                // the bit
        painter.drawRect(QRectF(13.5, 9, 1.5, 3));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(3.5, 6.5, 3, 3));              // the hole
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TMessEditDlg::TMessEditDlg(QWidget* parent, TProfile& profile, TPasswordDlg& passwordDlg,
                           std::function<void()> markModified)
    : EditorDialog(parent, QStringLiteral("MessEditDlg"), QStringLiteral("Text messages editor"))
    , m_logic(profile, std::move(markModified))
    , m_passwordDlg(passwordDlg)
{

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    m_label1 = new QLabel(QStringLiteral("Select the message to edit:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_edit1 = new QLineEdit(QStringLiteral("0"), this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setValidator(new QIntValidator(MessEditLogic::IndexMin, MessEditLogic::IndexMax, m_edit1));
    m_edit1->setFixedWidth(40);
    m_upDown1 = new TUpDown(this);
    m_upDown1->setObjectName(QStringLiteral("UpDown1"));
    m_label1->setBuddy(m_edit1);
    m_upDown1->SetAssociate(m_edit1);

    m_label2 = new QLabel(QStringLiteral("current:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_messageNoEdit = new QLineEdit(this);
    m_messageNoEdit->setObjectName(QStringLiteral("MessageNoEdit"));
    m_messageNoEdit->setEnabled(false);
    m_messageNoEdit->setFont(fixed);
    // Disabled, yet its text must read clearly on the silver.
    m_messageNoEdit->setStyleSheet(QStringLiteral("QLineEdit { background: silver; color: black; }"));
    m_messageNoEdit->setToolTip(QStringLiteral("current message"));

    m_staticText1 = new QLabel(QString::fromLatin1(MessEditLogic::InitialRuler), this);
    m_staticText1->setObjectName(QStringLiteral("StaticText1"));
    m_staticText1->setFont(fixed);
    m_staticText1->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_staticText1->setLineWidth(1);
    m_staticText1->setToolTip(QStringLiteral("hex index"));

    m_label3 = new QLabel(QStringLiteral("edited:"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_messageEdit = new QLineEdit(this);
    m_messageEdit->setObjectName(QStringLiteral("MessageEdit"));
    m_messageEdit->setFont(fixed);
    m_messageEdit->setToolTip(QStringLiteral("editable window"));
    m_messageEdit->setValidator(new Latin1Validator(m_messageEdit));
    m_label3->setBuddy(m_messageEdit);
    const int boxWidth = QFontMetrics(fixed).horizontalAdvance(QString(24, u'W')) + 12;
    m_messageNoEdit->setFixedWidth(boxWidth);
    m_messageEdit->setFixedWidth(boxWidth);
    AlignRuler();

    m_restoreButton = new QToolButton(this);
    m_restoreButton->setObjectName(QStringLiteral("RestoreButton"));
    m_restoreButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_restoreButton->setToolTip(QStringLiteral("restore text"));
    m_restoreButton->setAccessibleName(QStringLiteral("restore text"));
    m_speedButton1 = new QToolButton(this);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speedButton1->setIcon(KeyIcon());
    m_speedButton1->setToolTip(QStringLiteral("enter password"));
    m_speedButton1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P)); // reachable without the mouse
    m_speedButton1->setAccessibleName(QStringLiteral("enter password"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_label1);
    top->addWidget(m_edit1);
    top->addWidget(m_upDown1);
    top->addStretch(1);
    top->addWidget(m_speedButton1);

    auto* grid = new QGridLayout;
    grid->addWidget(m_label2, 0, 0);
    grid->addWidget(m_messageNoEdit, 0, 1);
    grid->addWidget(m_staticText1, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_label3, 2, 0);
    grid->addWidget(m_messageEdit, 2, 1);
    grid->addWidget(m_restoreButton, 2, 2);

    LayOut({top, grid});

    connect(m_upDown1, &TUpDown::Stepped, this, &TMessEditDlg::UpDown1Click);
    connect(m_edit1, &QLineEdit::editingFinished, this, &TMessEditDlg::Edit1Finished);
    m_edit1->installEventFilter(this);
    connect(m_messageEdit, &QLineEdit::textEdited, this, [this](const QString& text) { m_logic.SetEditedText(text); });
    connect(m_restoreButton, &QToolButton::clicked, this, &TMessEditDlg::RestoreButtonClick);
    connect(m_speedButton1, &QToolButton::clicked, this, &TMessEditDlg::SpeedButton1Click);
    connect(&m_passwordDlg, &TPasswordDlg::AccessLevelChecked, this, &TMessEditDlg::SetAccessLevel);
    // What a screen reader says for each control.
    m_upDown1->setAccessibleName(QStringLiteral("Select the message to edit"));
    NameControlsByLabels(*this);
}

void TMessEditDlg::AlignRuler()
{
    // The ruler sits at the boxes' left edge; its text starts where theirs
    // does, so each character stands over one column.
    QStyleOptionFrame option;
    option.initFrom(m_messageEdit);
    option.rect = QRect(QPoint(0, 0), m_messageEdit->sizeHint());
    option.lineWidth = m_messageEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_messageEdit);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = m_messageEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_messageEdit);
    constexpr int LineEditTextGap = 2;  // a line edit's own gap before its text
    const int textLeft = contents.left() + m_messageEdit->textMargins().left() + LineEditTextGap;
    m_staticText1->setIndent(std::max(0, textLeft - m_staticText1->frameWidth()));
}

void TMessEditDlg::FormShow()
{
    m_logic.FormShow();
    WriteControls();
    m_upDown1->setFocus(Qt::OtherFocusReason);
}

void TMessEditDlg::WriteControls()
{
    const QString index = QString::number(m_logic.CurrentIndex());
    if (m_edit1->text() != index)
        m_edit1->setText(index);
    m_messageNoEdit->setText(m_logic.StoredText());
    m_messageEdit->setReadOnly(!m_logic.Editable());
    m_messageEdit->setEnabled(m_logic.Editable());
    m_messageEdit->setMaxLength(std::max(1, m_logic.MaxLength()));
    m_messageEdit->setText(m_logic.EditedText());
    m_staticText1->setText(m_logic.RulerText());
}

void TMessEditDlg::UpDown1Click(int step)
{
    m_logic.SetEditedText(m_messageEdit->text());
    m_logic.UpDown1Click(step);
    WriteControls();
}

void TMessEditDlg::Edit1Finished()
{
    // A typed index moves there as the arrows would.
    bool ok = false;
    const int index = m_edit1->text().toInt(&ok);
    if (ok && index != m_logic.CurrentIndex()) {
        m_logic.SetEditedText(m_messageEdit->text());
        m_logic.GoTo(index);
    }
    WriteControls();
}

bool TMessEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the index box goes to the typed message; it does not press OK.
    if (watched == m_edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1Finished();
            return true;
        }
    }
    return EditorDialog::eventFilter(watched, event);
}

// A click on the dialog's surface, a label or a disabled box (a locked
// message) takes no focus, yet the user has left the index box: the typed
// index is shown, as on Tab.
void TMessEditDlg::mousePressEvent(QMouseEvent* event)
{
    if (m_edit1->hasFocus())
        Edit1Finished();
    EditorDialog::mousePressEvent(event);
}

void TMessEditDlg::RestoreButtonClick()
{
    m_logic.RestoreButtonClick();
    WriteControls();
}

void TMessEditDlg::SpeedButton1Click()
{
    // The button takes no focus: a typed index counts as left here.
    if (m_edit1->hasFocus())
        Edit1Finished();
    m_passwordDlg.exec();
}

void TMessEditDlg::SetAccessLevel(int level)
{
    m_logic.SetAccessLevel(level);
    WriteControls();
}

void TMessEditDlg::OKBtnClick()
{
    m_logic.SetEditedText(m_messageEdit->text());
    m_logic.OKBtnClick();
    accept();
}

void TMessEditDlg::CancelBtnClick()
{
    m_logic.CancelBtnClick();
}
