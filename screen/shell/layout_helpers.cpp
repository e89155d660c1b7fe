// Building blocks of the screen's pages.
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace eventos::screen::layout {

// The body of a page: the page's own layout when the base form gave it one.
QBoxLayout* pageBody(QWidget* page) {
    // A page without a layout and a page whose layout is not a box, such as a grid, both fail this
    // cast and go on to the holder below.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        return box;
    auto* holder = new QWidget(page);
    // A widget can have only one layout, so an existing one stays in place and takes the holder as
    // one more widget; a new one is installed only on a page that has none.
    if (page->layout())
        page->layout()->addWidget(holder);
    else
        (new QVBoxLayout(page))->addWidget(holder);
    return new QVBoxLayout(holder);
}

// As with the other builders here, the widget belongs to its parent, which deletes it; callers
// keep the returned pointer only to reach it.
QLineEdit* nameBox(QWidget* parent, const char* name, int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMinimumWidth(width);
    return box;
}

widgets::TDBEdit* boundEdit(QWidget* parent, const char* name, dataset::DataSource* source,
                            const char* field, int width) {
    auto* edit = new widgets::TDBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDataSource(source);
    edit->setDataField(QString::fromLatin1(field));
    edit->setFixedWidth(width);
    return edit;
}

widgets::TBtnPesquisa* searchButton(QWidget* parent, const char* name, QWidget* associate,
                                    const QString& title, const QString& emptyError) {
    auto* button = new widgets::TBtnPesquisa(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAssociate(associate);
    button->Title = title;
    button->EmptyError = emptyError;
    button->setToolTip(QStringLiteral("Pesquisar"));
    // Without a focus policy, a click on the button leaves the focus in the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

widgets::TNumberEdit* totalBox(QWidget* parent, const char* name) {
    auto* edit = new widgets::TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDecimals(2);
    edit->setThousands(false);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(100);
    edit->SetNumber(0);
    return edit;
}

QLabel* label(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    // A label built without a name keeps an empty object name, so findChild cannot reach it by
    // name.
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace eventos::screen::layout
