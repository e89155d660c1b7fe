#pragma once
// Search button beside a code edit (TBtnPesquisa). A press runs OnBeforePesq,
// opens the set of its data source (a lookup query or a record set), shows its
// rows in the pick dialog titled Title (EmptyError instead when there are no
// rows) and, when the user picks a row, runs OnAfterPesq with the set standing
// on it. F9 in the associated control presses the button.
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"

#include <QPointer>
#include <QToolButton>

#include <functional>

namespace eventos::widgets {

class TBtnPesquisa : public QToolButton {
    Q_OBJECT
  public:
    explicit TBtnPesquisa(QWidget* parent = nullptr);
    ~TBtnPesquisa() override;

    void setAssociate(QWidget* control);
    QWidget* associate() const { return associate_; }
    void setDataSource(eventos::dataset::DataSource* source);
    eventos::dataset::DataSource* dataSource() const { return source_; }
    // The lookup query behind the data source: opened by the button when closed.
    void setQuery(eventos::client::TADOIBQuery* query) { query_ = query; }
    eventos::client::TADOIBQuery* query() const { return query_; }

    QString Title;
    QString EmptyError;
    // When set and the associated control holds a code, the dialog starts on it.
    QString FieldCodigo;
    std::function<void(TBtnPesquisa&)> OnBeforePesq;
    std::function<void(TBtnPesquisa&, eventos::dataset::DataSet&)> OnAfterPesq;

    // What a press does, without the guard (exceptions pass); true when a row
    // was picked.
    bool pesquisar();

  signals:
    void picked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> associate_;
    QPointer<eventos::dataset::DataSource> source_;
    eventos::client::TADOIBQuery* query_ = nullptr;
};

// Pesquisar over a lookup query: opens it when closed, then the pick dialog.
bool Pesquisar(eventos::client::TADOIBQuery& query, eventos::dataset::DataSource* source,
               const QString& title, bool flag1 = false, bool flag2 = true);
// Pesquisar over a data source whose set the caller opened.
bool Pesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1 = false,
               bool flag2 = true);
// PesquisaLista in the platform's form: list holds the current choice on entry
// and the user's choice on return (unchanged when the dialog is cancelled).
void PesquisaLista(eventos::dataset::DataSource* source, const QString& codeField,
                   const QString& title, bool flag, QString& list);
// Procura over a set (the find dialog moves its current record).
void Procura(eventos::dataset::DataSet* set);

} // namespace eventos::widgets
