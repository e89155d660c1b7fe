#pragma once
// Building blocks of the screen's pages, shared by the parts that build them.
#include "platform/dataset/dataset.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/dbcontrols.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace eventos::screen::layout {

// The body of a page: the page's own layout when the base form gave it one.
QBoxLayout* pageBody(QWidget* page);
// A read-only box for the name that goes with a code; never takes the focus.
QLineEdit* nameBox(QWidget* parent, const char* name, int width);
widgets::TDBEdit* boundEdit(QWidget* parent, const char* name, dataset::DataSource* source,
                            const char* field, int width);
widgets::TBtnPesquisa* searchButton(QWidget* parent, const char* name, QWidget* associate,
                                    const QString& title, const QString& emptyError);
// A read-only money box of the totals panel, showing 0 to start with.
widgets::TNumberEdit* totalBox(QWidget* parent, const char* name);
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr);

} // namespace eventos::screen::layout
