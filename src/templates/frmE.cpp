/*
 * Opens one template file in a modal text editor and writes it back on closing. EditTemplate puts
 * the chosen path into m.EditPath, and Load and Store both take it from there, so it must not
 * change while the window is open. The constructor loads the text, and loaded() tells EditTemplate
 * whether to show the window. Closing goes through done, which lets the dialog end only when Store
 * returns true.
 */
#include "templates/frmE.h"

#include "frame/Look.h"

#include "common/TextFile.h"
#include "common/Twips.h"
#include "common/WidgetText.h"
#include "frame/Reports.h"
#include "templates/Templates.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

namespace {
using look::kLightCyan;

const QString &pathOf(const Module1 &m, TemplateKind kind)
{
    switch (kind) {
    case TemplateKind::MH: return m.MHPath;
    case TemplateKind::TH: return m.THPath;
    case TemplateKind::TT: return m.TTPath;
    case TemplateKind::GH: return m.GHPath;
    case TemplateKind::GT: return m.GTPath;
    case TemplateKind::IH: return m.IHPath;
    case TemplateKind::IT: return m.ITPath;
    }
    // Reached only by a value outside the enumeration, since the switch returns for each of its
    // kinds.
    return m.MHPath;
}
} // namespace

QString TemplateCaptionPrefix(TemplateKind kind)
{
    switch (kind) {
    case TemplateKind::MH: return QStringLiteral("Mail Header = ");
    case TemplateKind::TH: return QStringLiteral("TH: ");
    case TemplateKind::TT: return QStringLiteral("Transcript Trailer = ");
    case TemplateKind::GH: return QStringLiteral("GG Header = ");
    case TemplateKind::GT: return QStringLiteral("GG Trailer = ");
    case TemplateKind::IH: return QStringLiteral("Index Header = ");
    case TemplateKind::IT: return QStringLiteral("Index Trailer = ");
    }
    return {};
}

void EditTemplate(Module1 &m, Platform &platform, TemplateKind kind, int thIndex, QWidget *parent)
{
    // THPath follows the selected entry, so it has to be worked out again before pathOf reads it.
    // The selection stays after the editor has closed.
    if (kind == TemplateKind::TH) {
        m.THIndex = thIndex;
        templates::SetTHPath(m);
    }
    m.EditPath = pathOf(m, kind);
    frmE window(m, platform, parent);
    if (!window.loaded())
        return;
    window.setWindowTitle(TemplateCaptionPrefix(kind) + m.EditPath);
    platform.showModal(window);
}

frmE::frmE(Module1 &m, Platform &platform, QWidget *parent) : QDialog(parent), m_(m), platform_(platform)
{
    setWindowTitle(QStringLiteral("Edit"));
    QPalette look = palette();
    look.setColor(QPalette::Window, kLightCyan);
    look.setColor(QPalette::Base, kLightCyan);
    setPalette(look);
    setAutoFillBackground(true);
    resize(twips(9000), twips(6000));

    txtE = new QPlainTextEdit(this);
    txtE->setObjectName(QStringLiteral("txtE"));
    txtE->setAccessibleName(QStringLiteral("Template text"));
    txtE->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtE->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txtE->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtE->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtE->setFont(look::fixedFont(9));
    txtE->setGeometry(0, 0, width(), height());

    // Filling the box in Load also emits textChanged. Without the loading_ test, opening a
    // template and closing it untouched would count as an edit and rewrite the file.
    connect(txtE, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            Changed = true;
    });
    Load();
}

void frmE::Load()
{
    Changed = false;
    // A missing template opens as an empty editor, and nothing is written for it unless the user
    // edits the text.
    if (!textfile::exists(m_.EditPath)) {
        loaded_ = true;
        return;
    }
    QByteArray bytes;
    try {
        bytes = textfile::readAll(m_.EditPath);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m_, platform_, QStringLiteral("When loading template: "), m_.EditPath, failure);
        return;
    }
    loading_ = true;
    txtE->setPlainText(widgettext::toWidget(bytes));
    loading_ = false;
    loaded_ = true;
}

bool frmE::Store()
{
    // An untouched template is not converted back from the widget, so its bytes stay exactly as
    // they were.
    if (!Changed)
        return true;
    // The raw text keeps no-break spaces, which the plain-text view turns into blanks.
    const QByteArray bytes = widgettext::fromWidget(txtE->document()->toRawText());
    try {
        textfile::replaceFile(m_.EditPath, bytes);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m_, platform_, QStringLiteral("When writing template: "), m_.EditPath, failure);
        // Answering Yes returns true although nothing was stored, which lets done close the
        // window; any other answer keeps it open with Changed still set, so the next close tries
        // again.
        const QString question = QStringLiteral("The template was not stored.\nClose the editor and lose the changes?");
        return platform_.messageBox(question, Platform::Icon::Question, Platform::Buttons::YesNo,
                                    Platform::Answer::No) == Platform::Answer::Yes;
    }
    Changed = false;
    return true;
}

void frmE::done(int result)
{
    // Returning without calling QDialog::done is what keeps the dialog open.
    if (!Store())
        return;
    QDialog::done(result);
}

void frmE::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QSize inner = event->size();
    if (inner.width() > 0 && inner.height() > 0)
        txtE->setGeometry(0, 0, inner.width(), inner.height());
}
