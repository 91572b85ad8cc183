/*
 * Builds the language dialog from the shared dialog pieces: three buttons under a list with one
 * row per gaSprachen entry, each row carrying its language code as user data. The constructor
 * registers the button commands, applies the current language's texts, then fills the list and
 * selects the running language. CHOOSEWEITER compares the chosen row with that remembered row to
 * decide the result.
 */
#include "ui/shell/languagedialog.h"

#include "appkit/winfunc.h"
#include "settings/globals.h"
#include "ui/uimessages.h"

#include <QListWidget>
#include <QPushButton>

DLGSPRACHE::DLGSPRACHE(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGSPRACHE", 202, 128)
{
    button("CHOOSEHILFE", "Hilfe", units(4, 111, 62, 15));
    button("CHOOSEABBRECHEN", "Abbrechen", units(70, 111, 62, 15));
    // Return accepts the chosen row.
    button("CHOOSEWEITER", "Übernehmen", units(136, 111, 64, 15))->setDefault(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("COMCHOOSE"));
    list_->setGeometry(units(0, 0, 202, 110));
    list_->setFont(arial(8, false));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    controls_.push_back(list_);
    registerCommand("CHOOSEHILFE", [this] { CHOOSEHILFE(); });
    registerCommand("CHOOSEABBRECHEN", [this] { CHOOSEABBRECHEN(); });
    registerCommand("CHOOSEWEITER", [this] { CHOOSEWEITER(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { CHOOSEWEITER(); });
    // SPRACHE runs after every control exists, since it pairs the language file's texts with
    // controls_ by position.
    SPRACHE();
    EINTRAGSPRACHEN();
    list_->setFocus();
    FENAUFFENZENTRIEREN(this);
}

void DLGSPRACHE::EINTRAGSPRACHEN()
{
    // nSpracheAlt_ counts from 1; when no row's code equals gcSprache it stays 1, so the first row
    // is selected and counts as the current language.
    nSpracheAlt_ = 1;
    list_->clear();
    for (std::size_t i = 0; i < gaSprachen.size(); ++i) {
        auto* item = new QListWidgetItem(q(gaSprachen[i].name), list_);
        item->setData(Qt::UserRole, q(gaSprachen[i].code));
        if (gcSprache == gaSprachen[i].code)
            nSpracheAlt_ = static_cast<int>(i) + 1;
    }
    list_->setCurrentRow(nSpracheAlt_ - 1);
}

std::string DLGSPRACHE::CSPRACHE() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

void DLGSPRACHE::CHOOSEWEITER()
{
    int result = 0;
    // Rows are counted from 1 here; with no current row, currentRow() is -1, the row is 0 and the
    // dialog ends with 0.
    const int row = list_->currentRow() + 1;
    if (row > 0 && row != nSpracheAlt_) {
        result = 1;
        const LanguageRow& chosen = gaSprachen[static_cast<std::size_t>(row - 1)];
        if (chosen.codePageWarning) {
            std::string question = text(kMsgCodePageQuestion);
            // The advice is added only when the language being left is not "eng"; e.g. leaving
            // "ger" for a warned row adds it.
            if (gaSprachen[static_cast<std::size_t>(nSpracheAlt_ - 1)].code != "eng")
                question += "\n\n" + text(kMsgCodePageAdvice);
            if (!services_.askYesNo(this, text(kMsgDialogTitle), question))
                result = 0;
        }
    }
    done(result);
}
