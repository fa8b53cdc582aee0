/*
 * Lets the user pick the face, style and character set for the main window's text box in use. The
 * constructor builds the controls and fills them from that box's current font, with the face names
 * coming through screenFaces. Nothing is written back until cmdOK_Click, which reads the controls
 * again, turns the charset text into a number with leadingNumber and hands the results to the box
 * and the main window.
 */
#include "editor/frmFont.h"

#include "frame/Look.h"

#include "common/Twips.h"
#include "editor/frmMain.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {
// In twips: the height of the style list and the top edge of the font list, so the two meet
// without a gap.
constexpr int kListTop = 840;

} // namespace

frmFont::frmFont(frmMain &main, Platform &platform) : QDialog(&main), main_(main), platform_(platform)
{
    setWindowTitle(QStringLiteral("Set Font"));
    QPalette window = palette();
    window.setColor(QPalette::Window, look::kLightPeach);
    setPalette(window);
    setAutoFillBackground(true);

    lstBi = new QListWidget(this);
    // The row number is a bit pattern, 1 for italic and 2 for bold, so Bold Italic is row 3.
    // Reordering the rows would break both the preselection below and cmdOK_Click.
    lstBi->addItems(
        {QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"), QStringLiteral("Bold Italic")});
    lstBi->setGeometry(0, 0, twips(1100), twips(kListTop));
    lstBi->setAccessibleName(QStringLiteral("Style"));
    lstBi->setUniformItemSizes(true);
    // The four styles fit above the font list without scrolling.
    lstBi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstBi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont small = lstBi->font();
    // Each of the four rows gets a quarter of the list's height; the letters are 3 pixels smaller
    // to leave room around them.
    small.setPixelSize(twips(kListTop) / 4 - 3);
    lstBi->setFont(small);
    look::setBackColor(lstBi, look::kYellow);

    Image1 = new QToolButton(this);
    Image1->setIcon(QIcon(QStringLiteral(":/main/help.svg")));
    Image1->setAutoRaise(true);
    Image1->setGeometry(twips(1140), twips(30), twips(384), twips(384));
    Image1->setIconSize(QSize(twips(384) - 2, twips(384) - 2));
    Image1->setToolTip(QStringLiteral("Help"));
    Image1->setAccessibleName(QStringLiteral("Help"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    QFont bold = cmdOK->font();
    bold.setBold(true);
    cmdOK->setFont(bold);
    cmdOK->setGeometry(twips(1600), 0, twips(760), twips(300));
    look::setBackColor(cmdOK, look::kLightGreen);

    Label1 = new QLabel(QStringLiteral("Charset"), this);
    Label1->setGeometry(twips(1600), twips(300), twips(760), twips(240));
    look::setBackColor(Label1, look::kLightRed);

    txtCharset = new QLineEdit(this);
    txtCharset->setGeometry(twips(1600), twips(540), twips(760), twips(300));
    txtCharset->setAccessibleName(QStringLiteral("Charset"));
    Label1->setBuddy(txtCharset);
    look::setBackColor(txtCharset, look::kLightRed);

    lstA = new QListWidget(this);
    lstA->setGeometry(0, twips(kListTop), twips(2436), twips(6420 - kListTop));
    lstA->setAccessibleName(QStringLiteral("Font name"));
    lstA->setUniformItemSizes(true);
    look::setBackColor(lstA, look::kLightYellow);

    resize(twips(2436), twips(6420));

    connect(cmdOK, &QPushButton::clicked, this, &frmFont::cmdOK_Click);
    connect(Image1, &QToolButton::clicked, this, &frmFont::Image1_Click);

    // Filling the font list can take a while: the hidden picture says so.
    main_.imgFont->hide();
    // repaint() draws at once; update() would wait for the event loop, which does not run while
    // this constructor works.
    main_.repaint();
    const QFont font = main_.txtA[main_.CST]->font();
    lstBi->setCurrentRow((font.italic() ? 1 : 0) + (font.bold() ? 2 : 0));
    // QFont carries no character set number, so the main window keeps it beside the font of each
    // box.
    txtCharset->setText(QString::number(main_.fontCharset(main_.CST)));
    lstA->addItems(screenFaces(QFontDatabase::families()));
    for (int i = 0; i < lstA->count(); ++i) {
        if (lstA->item(i)->text() == font.family())
            lstA->setCurrentRow(i);
    }
    main_.imgFont->show();
}

QStringList frmFont::screenFaces(const QStringList &families)
{
    static const QRegularExpression foundryTag(QStringLiteral(" \\[[^\\]]*\\]$"));
    QStringList faces;
    QSet<QString> seen;
    for (QString family : families) {
        family.remove(foundryTag);
        // With the tags gone, the same family from two foundries gives equal names, and the second
        // is dropped here. This comparison minds letter case, unlike the sort below.
        if (!seen.contains(family)) {
            seen.insert(family);
            faces.append(family);
        }
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return faces;
}

double frmFont::leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    // isDigit() also accepts the digits of other scripts, so the scan is limited to ASCII ones.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    bool ok = false;
    // "238 PL" yields 238; an empty text, a lone sign or a lone point fails the conversion and
    // yields 0. A fraction is still in the result and is rounded by cmdOK_Click.
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

void frmFont::cmdOK_Click()
{
    QPlainTextEdit *box = main_.txtA[main_.CST];
    // Changing a copy of the box's font keeps what the dialog does not offer, such as the size.
    QFont font = box->font();
    // With no current row the list reports -1, which is taken as Regular.
    const int style = std::max(0, lstBi->currentRow());
    font.setItalic((style & 1) != 0);
    font.setBold((style & 2) != 0);
    // 237.5 becomes 238. An empty box gives 0, which lies in the accepted range and is stored; 256
    // or -1 is ignored.
    const double charset = std::round(leadingNumber(txtCharset->text()));
    // A number that is no character set leaves the one in use.
    if (charset >= 0 && charset <= 255)
        main_.setFontCharset(main_.CST, int(charset));
    // No face selected keeps the face in use.
    if (QListWidgetItem *face = lstA->currentItem(); face && face->isSelected())
        font.setFamily(face->text());
    box->setFont(font);
    accept();
}

void frmFont::Image1_Click()
{
    platform_.messageBox(QStringLiteral("Select: Regular, Bold and/or Italic\nSelect font name.\nEnter a number for "
                                        "Charset\n(use 238 for Polish)\nClik OK to accept changes\nor close the "
                                        "form to Cancel."),
                         Platform::Icon::Information, Platform::Buttons::Ok);
}

void frmFont::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    lstA->resize(width(), lstA->height());
    // The room below the list's top edge. When the dialog is too low to leave any, the list keeps
    // its last height instead of getting a zero or negative one.
    const int h = height() - lstA->y();
    if (h > 0)
        lstA->resize(lstA->width(), h);
}
